#!/usr/bin/env bash
# Holds the layer graph: each folder includes only its own files and the folders its row allows
# (a lower layer never includes a higher one), and CMake links each folder of src/ to exactly the
# layers its files include (PUBLIC where a header includes it). Prints file:line of every wrong include
# and exits 1 if there is one.
#   scripts/check-includes.sh           checks
#   scripts/check-includes.sh --edges   prints the edges the includes need, for the CMake lines
#   scripts/check-includes.sh --map     prints the folder map (a Markdown table, the README's): each
#                                       folder, lowest first, what it holds, the folders it may include and
#                                       those that may include it
set -euo pipefail
cd "$(dirname "$0")/.."

# folder, then the folders its files may include besides their own. A new layer adds its row.
rules='
src/foundation
src/datastore     foundation
src/itemlists     foundation
src/broker        foundation kiwoom kyobo windows
src/sessions      foundation datastore itemlists
src/uikit         foundation
src/gridkit       foundation datastore itemlists sessions uikit
src/listscreens   foundation datastore itemlists sessions uikit gridkit
src/messenger     foundation itemlists sessions uikit
src/webview       foundation datastore itemlists sessions uikit
src/charts        foundation datastore itemlists sessions uikit gridkit listscreens webview
src/trading       foundation datastore itemlists sessions broker uikit gridkit listscreens webview charts
src/msgforms      foundation datastore itemlists sessions uikit gridkit messenger webview
src/shell         foundation datastore itemlists sessions broker uikit gridkit listscreens messenger msgforms webview charts trading
app               foundation datastore itemlists sessions broker uikit gridkit listscreens messenger webview shell trading
platform/exchange
platform/windows
platform/kiwoom   exchange windows
platform/kyobo    exchange windows
platform/vuzizu   exchange
'

# What each folder holds, for the map (--map).
about='
src/foundation|settings, log, clock, JSON reader/writer, message hubs, item stores, process context
src/datastore|the market data sets: stocks, day series, candles, logic and ranking data by data id
src/itemlists|the server-fed lists: plain records (key, array form) and their announcing stores
src/broker|the broker-neutral trading core and the Kiwoom, Kyobo and Vuzizu sessions under it
src/sessions|the maker'"'"'s servers: data server and account server links, MQTT, the dispatch tables
src/uikit|what every window uses: window catalogue and holders, message boxes, toasts, number box, whether a window is in sight (shown, not minimised nor wholly covered), a native window'"'"'s fill before its first paint
src/gridkit|the grid kit: tree model and view, painting kit, stock-row grid, list feed, screen frame, stock-code box and picker
src/listscreens|the list windows (signals, rankings, themes, partners, picks) and company grids
src/messenger|the messenger client, its records and what its chat publishes do (no windows)
src/webview|the page host over QtWebEngine, the chart pages'"'"' payloads and feeds
src/charts|stock chart window and pool, treemaps, boards, index and sector windows
src/trading|order screens and their grids, broker connect, watch list, notices, keyword search
src/msgforms|the chat windows and the picture viewer
src/shell|main bar, menus, saved window set, login, my page, push lists, update check, start-up
app|the program'"'"'s main and its debug windows
platform/exchange|the simulated exchange every broker stand-in trades on (no Qt)
platform/windows|the desktop of broker windows (logins, notices) the stand-ins show and the login fillers drive
platform/kiwoom|the Kiwoom control'"'"'s stand-in, linked into the program
platform/kyobo|the Kyobo control'"'"'s stand-in, linked into the program
platform/vuzizu|the Vuzizu library'"'"'s stand-in, built as Vuzizu/libVuzizuAPI.so
'

mode=check
case "${1:-}" in
  "") ;;
  --edges) mode=edges ;;
  --map) mode=map ;;
  *) echo "usage: $0 [--edges|--map]" >&2; exit 2 ;;
esac

if [ "$mode" = map ]; then
  # A Markdown table, the README's folder map.
  { printf '%s\n' "$about" | awk -F'|' 'NF { printf "ABOUT\t%s\t%s\n", $1, $2 }'
    printf '%s\n' "$rules" | awk 'NF { printf "RULE"; for (i = 1; i <= NF; ++i) printf "\t%s", $i; print "" }'
  } | awk '
    BEGIN { FS = "\t" }
    $1 == "ABOUT" { about[$2] = $3; next }
    {
      order[++n] = $2; k = split($2, parts, "/"); name[n] = parts[k]; uses[n] = ""
      for (i = 3; i <= NF; ++i) { uses[n] = uses[n] ", " $i; users[$i] = users[$i] ", " parts[k] }
    }
    END {
      print "| folder | holds | includes | included by |"
      print "| --- | --- | --- | --- |"
      for (i = 1; i <= n; ++i)
        printf "| `%s` | %s | %s | %s |\n", order[i], about[order[i]], uses[i] == "" ? "-" : substr(uses[i], 3),
               users[name[i]] == "" ? "-" : substr(users[name[i]], 3)
    }'
  exit 0
fi

folders=$(printf '%s\n' "$rules" | awk 'NF { print $1 }')
existing=()
for f in $folders; do [ -d "$f" ] && existing+=("$f"); done

# The CMake lines of the layers, each call on one line: "varnok_layer(name a b PRIVATE c)".
layers=$(tr '\n' ' ' < CMakeLists.txt | grep -oE 'varnok_layer\([^)]*\)' || true)

{
  printf '%s\n' "$rules" | awk 'NF { printf "RULE"; for (i = 1; i <= NF; ++i) printf "\t%s", $i; print "" }'
  printf '%s\n' "$layers" | sed -E 's/^varnok_layer\(//; s/\)$//' | awk 'NF { printf "LINK"; for (i = 1; i <= NF; ++i) printf "\t%s", $i; print "" }'
  grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "${existing[@]}" || true
} | awk -v mode="$mode" '
  BEGIN { FS = "\t"; bad = 0 }
  $1 == "RULE" {
    folder = $2; n = split(folder, parts, "/"); own[folder] = parts[n]
    known[parts[n]] = 1; order[++nfolders] = folder
    allowed[folder, parts[n]] = 1; list[folder] = ""
    for (i = 3; i <= NF; ++i) { allowed[folder, $i] = 1; list[folder] = list[folder] " " $i }
    next
  }
  $1 == "LINK" {
    layer = $2; linked[layer] = 1; section = "PUBLIC"
    for (i = 3; i <= NF; ++i) {
      if ($i == "PUBLIC" || $i == "PRIVATE") { section = $i; continue }
      links[layer, $i] = section
    }
    next
  }
  {
    # path:line:#include "x/y.h"
    colon1 = index($0, ":"); path = substr($0, 1, colon1 - 1); rest = substr($0, colon1 + 1)
    colon2 = index(rest, ":"); line = substr(rest, 1, colon2 - 1); text = substr(rest, colon2 + 1)
    if (!match(text, /[<"][^>"]+[>"]/)) next
    quoted = substr(text, RSTART, 1) == "\""
    target = substr(text, RSTART + 1, RLENGTH - 2)
    slash = index(target, "/")
    if (slash == 0) next  # the folder'\''s own neighbour, a generated file or a system header
    prefix = substr(target, 1, slash - 1)
    if (!quoted && !(prefix in known)) next  # a system or library header
    folder = ""
    for (i = 1; i <= nfolders; ++i)
      if (index(path, order[i] "/") == 1 && length(order[i]) > length(folder)) folder = order[i]
    if (folder == "") next
    if (!((folder, prefix) in allowed)) {
      printf "%s:%s: includes \"%s\"; %s may include only %s%s\n", path, line, target, folder, own[folder], list[folder]
      bad = 1
      next
    }
    if (folder ~ /^src\// && prefix != own[folder] && (prefix in known)) {
      header = path ~ /\.(h|hpp)$/
      if (header) need[own[folder], prefix] = "PUBLIC"
      else if (!((own[folder], prefix) in need)) need[own[folder], prefix] = "PRIVATE"
      if (!((own[folder], prefix) in where) || header) where[own[folder], prefix] = path ":" line
    }
  }
  END {
    for (i = 1; i <= nfolders; ++i) {
      folder = order[i]
      if (folder !~ /^src\//) continue
      layer = own[folder]
      if (mode == "edges") {
        pub = ""; priv = ""
        for (j = 1; j <= nfolders; ++j) {
          other = own[order[j]]
          if (order[j] !~ /^src\// || !((layer, other) in need)) continue
          if (need[layer, other] == "PUBLIC") pub = pub " " other; else priv = priv " " other
        }
        printf "%s:%s%s\n", layer, pub, priv == "" ? "" : " PRIVATE" priv
        continue
      }
      if (!(layer in linked)) continue  # a folder that CMake does not build yet
      for (j = 1; j <= nfolders; ++j) {
        if (order[j] !~ /^src\//) continue
        other = own[order[j]]
        if (other == layer) continue
        has = (layer, other) in links; needs = (layer, other) in need
        if (needs && !has) {
          printf "%s: includes %s; CMakeLists.txt does not link %s to it\n", where[layer, other], other, layer
          bad = 1
        } else if (needs && need[layer, other] == "PUBLIC" && links[layer, other] != "PUBLIC") {
          printf "%s: a header includes %s; CMakeLists.txt links %s to it PRIVATE, not PUBLIC\n", where[layer, other], other, layer
          bad = 1
        } else if (has && !needs) {
          printf "CMakeLists.txt: links %s to %s, which nothing in %s includes\n", layer, other, folder
          bad = 1
        }
      }
    }
    exit bad
  }'
