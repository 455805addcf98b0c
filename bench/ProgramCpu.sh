#!/usr/bin/env bash
# The whole program's CPU while the broker pushes frames at a set rate: starts the local stack (its
# simulated market included), the program (headless session, as scripts/run.sh runs it) and a publisher
# of extra item changes (command 196 on "CD", PushPathBench --publish), and reads the program's CPU
# clocks (user and sys apart) from /proc over the publishing window. Measures the market alone first,
# then the market plus the extra frames.
#
# Then one list window (the part "list-window", below): the program with windows under Xvfb, logged in,
# with the "수급포착" window open, against a stack of its own whose market runs at --market-rate events
# a second (2000: about 80 to 90 signals a second enter the window's supply/demand list, and as many
# leave); its CPU and its grids' paint passes a second at that market rate and with the extra frames.
# With --baseline it first measures the program with the main bar alone at the same market.
#
# Then every window type open at once (the part "windows"): memory, browser-engine processes and CPU.
#
#   bench/ProgramCpu.sh [--rate 20000] [--seconds 20] [--goal 50] [--parts headless,list-window,windows]
#                       [--market-rate 2000] [--baseline] [--windows-only] [--screenshot FILE]
# --windows-only is --parts windows. --screenshot FILE keeps a picture of the screen with the list window
# (list-window) or with every window open (windows).
# Builds varnok, PushPathBench and the paint counter in Release in $BUILD_DIR (default build-rel;
# NO_BUILD=1 takes them as they are); PROGRAM names another build of the program to measure. Everything
# it starts it stops again; its files go to a temporary folder that is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
RATE=20000
SECONDS_RUN=20
GOAL=50
PARTS=headless,list-window,windows
MARKET_RATE=2000
BASELINE=
SCREENSHOT=
while [ $# -gt 0 ]; do
    case "$1" in
        --rate) RATE=$2; shift 2 ;;
        --seconds) SECONDS_RUN=$2; shift 2 ;;
        --goal) GOAL=$2; shift 2 ;;
        --parts) PARTS=$2; shift 2 ;;
        --market-rate) MARKET_RATE=$2; shift 2 ;;
        --baseline) BASELINE=1; shift ;;
        --windows-only) PARTS=windows; shift ;;
        --screenshot) SCREENSHOT=$(realpath -m "$2"); shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done

BUILD_DIR=${BUILD_DIR:-build-rel}
if [ -z "${NO_BUILD:-}" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOK_SANITIZE=OFF -DVARNOK_BENCH=ON >/dev/null
    cmake --build "$BUILD_DIR" -j3 --target varnok PushPathBench PaintCount >/dev/null
fi
PROGRAM=${PROGRAM:-$BUILD_DIR/app/varnok}

# ==== Every window type open ============================================================================
# A run of its own with windows, under an Xvfb screen large enough to lay them side by side: the saved
# window set opens a list (수급포착), the complex order screen (토르브종합주문), board A, the KOSPI index
# chart and the market-conditions chat window after the log-in, and the stock chart (005930) opens from
# the main bar's stock box. Once the pages have had time to draw it reads the program's resident size,
# the proportional set size (PSS) of the program and every process under it, the number of the browser
# engine's processes and the CPU of them all over W_SECONDS (30) seconds, and names the threads that
# took most of it. Needs Xvfb and xdotool (openbox when installed; ImageMagick's import for
# --screenshot). W_DISPLAY picks the display (default: the first free from :90; one already running
# is used as it is).
W_SCREEN=${W_SCREEN:-3840x2160x24}
W_SECONDS=${W_SECONDS:-30}
W_SETTLE=${W_SETTLE:-45}  # seconds from the last window's opening to the measurement
W_RUN_DIR=
W_PIDS=()
w_cleanup() {
    local i
    for ((i = ${#W_PIDS[@]} - 1; i >= 0; i--)); do
        kill -INT "${W_PIDS[i]}" 2>/dev/null || true
        for _ in $(seq 1 50); do kill -0 "${W_PIDS[i]}" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "${W_PIDS[i]}" 2>/dev/null || true
        wait "${W_PIDS[i]}" 2>/dev/null || true
    done
    W_PIDS=()
    [ -z "$W_RUN_DIR" ] || rm -rf "$W_RUN_DIR"
}
# The process and every process under it, one pid a line.
w_tree() {
    ps -e -o pid=,ppid= | awk -v root="$1" '
        { kids[$2] = kids[$2] " " $1 }
        END {
            n = split(root, queue, " ")
            for (i = 1; i <= n; i++) {
                print queue[i]
                m = split(kids[queue[i]], more, " ")
                for (j = 1; j <= m; j++) queue[++n] = more[j]
            }
        }'
}
# "pid ticks name" of every thread of the tree (utime + stime; the name without its number).
w_thread_ticks() {
    local pid stat
    for pid in $(w_tree "$1"); do
        for stat in /proc/"$pid"/task/*/stat; do
            cat "$stat" 2>/dev/null || true  # a thread that ended meanwhile
        done
    done | awk '{
        name = $0; sub(/^[0-9]+ \(/, "", name); sub(/\) .*$/, "", name); gsub(/[0-9]+$/, "", name)
        rest = $0; sub(/^.*\) /, "", rest); split(rest, f, " ")
        print $1, f[12] + f[13], name
    }'
}
w_pss_kb() {
    local pid
    for pid in $(w_tree "$1"); do cat /proc/"$pid"/smaps_rollup 2>/dev/null || true; done |
        awk '$1 == "Pss:" { s += $2 } END { print s + 0 }'
}
w_engine_count() {
    local pid n=0
    for pid in $(w_tree "$1"); do
        [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = "QtWebEngineProc" ] && n=$((n + 1))
    done
    echo "$n"
}
w_window() {  # NAME-REGEX SECONDS: the id of the program's first visible window whose name matches
    local id
    for _ in $(seq 1 $(($2 * 5))); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
    done
    return 1
}
w_goal() {  # VALUE GOAL TEXT
    if awk -v v="$1" -v g="$2" 'BEGIN { exit !(v <= g) }'; then echo "  goal: $3: met"; else echo "  goal: $3: NOT met"; fi
}
# Lays the windows side by side at the sizes they open with, so that each shows all of itself (and a
# screenshot shows every chart). The window manager adds a title bar of about 20 pixels above each.
w_place() {  # NAME-REGEX X Y
    local id
    for id in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
        xdotool windowmove "$id" "$2" "$3" 2>/dev/null || true
    done
}
w_arrange() {
    w_place '^증시전광판A' 0 0
    w_place '^코스피 차트$' 1260 0
    w_place '^수급포착' 2650 0
    w_place '브리핑' 3260 0
    w_place '^[^-]+\(005930\)$' 0 930
    w_place '^토르브종합주문' 1420 930
    w_place '^Varnok $' 2650 800
}
every_window_type() {
    for tool in Xvfb xdotool; do
        command -v "$tool" >/dev/null || { echo "every window type: $tool is missing (apt-get install xvfb xdotool)" >&2; return 1; }
    done
    W_RUN_DIR=$(mktemp -d)
    trap 'w_cleanup; declare -F cleanup >/dev/null && cleanup' EXIT
    local display=${W_DISPLAY:-}
    if [ -z "$display" ]; then
        for n in $(seq 90 140); do [ -e "/tmp/.X11-unix/X$n" ] || { display=":$n"; break; }; done
    fi
    export DISPLAY=$display
    if [ ! -e "/tmp/.X11-unix/X${display#:}" ]; then  # a display already running is used as it is
        Xvfb "$display" -screen 0 "$W_SCREEN" -nolisten tcp >"$W_RUN_DIR/xvfb.log" 2>&1 &
        W_PIDS+=($!)
        for _ in $(seq 1 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
        if command -v openbox >/dev/null; then openbox >/dev/null 2>&1 & W_PIDS+=($!); fi
    fi

    # The saved window set (no broker: its log-in window would wait for the user).
    printf '%s\n' '{"OpenApiType": 0, "OpenForms": ["SPLogicForm", "TorvTradingForm_0", "TreeMapChartsForm_A",' \
        '"CompIndexChartForm2_1", "MsgForm_0"]}' >"$W_RUN_DIR/varnok.settings.json"
    /usr/bin/python3 localstack/stack.py --base-port 0 --settings-out "$W_RUN_DIR/varnok.settings.json" \
        >"$W_RUN_DIR/stack.log" 2>&1 &
    W_PIDS+=($!)
    for _ in $(seq 1 300); do grep -q '^READY' "$W_RUN_DIR/stack.log" 2>/dev/null && break; sleep 0.1; done
    grep -q '^READY' "$W_RUN_DIR/stack.log" || { echo "the local stack did not start" >&2; cat "$W_RUN_DIR/stack.log" >&2; return 1; }
    [ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
    VARNOK_BASE_DIR="$W_RUN_DIR" "$PROGRAM" >"$W_RUN_DIR/program.log" 2>&1 &
    local program=$!
    W_PIDS+=($program)

    local login bar chart
    login=$(w_window ' 로그인$' 60) || { echo "no log-in window" >&2; cat "$W_RUN_DIR/program.log" >&2; return 1; }
    xdotool windowactivate --sync "$login" 2>/dev/null || xdotool windowfocus --sync "$login"
    sleep 1
    xdotool key Return
    bar=$(w_window '^Varnok $' 60) || { echo "no main bar after the log-in" >&2; return 1; }
    sleep 5  # the saved window set opens 3 s after the bar
    xdotool windowactivate --sync "$bar" 2>/dev/null || xdotool windowfocus --sync "$bar"
    xdotool type --delay 50 005930
    xdotool key Return
    chart=$(w_window '^[^-]+\(005930\)$' 30) || echo "the stock chart did not open" >&2
    sleep 10  # the index window opens 10 s after the others
    w_window '^코스피 차트$' 20 >/dev/null || echo "the index chart did not open" >&2
    w_arrange
    sleep "$W_SETTLE"
    kill -0 "$program" 2>/dev/null || { echo "the program ended:" >&2; tail -20 "$W_RUN_DIR/program.log" >&2; return 1; }
    [ -z "$SCREENSHOT" ] || import -window root "$SCREENSHOT"

    local rss pss engines ticks=$(getconf CLK_TCK) t0 t1
    declare -A before=()
    local pid n name
    while read -r pid n name; do before[$pid]=$n; done < <(w_thread_ticks "$program")
    t0=$(date +%s.%N)
    sleep "$W_SECONDS"
    t1=$(date +%s.%N)
    w_thread_ticks "$program" | while read -r pid n name; do echo "$((n - ${before[$pid]:-0})) $name"; done \
        >"$W_RUN_DIR/threads"
    rss=$(awk '$1 == "VmRSS:" { print int($2 / 1024) }' /proc/"$program"/status)
    pss=$(( $(w_pss_kb "$program") / 1024 ))
    engines=$(w_engine_count "$program")
    local cpu load
    cpu=$(awk -v hz="$ticks" -v d="$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" \
        '{ s += $1 } END { printf "%.1f", 100 * s / hz / d }' "$W_RUN_DIR/threads")
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    echo "every window type open (list, stock chart, 토르브종합주문, board A, KOSPI index chart, chat), load $load:"
    printf '  program RSS:                              %5d MB\n' "$rss"
    printf '  process tree PSS:                         %5d MB\n' "$pss"
    w_goal "$pss" 350 "process tree at most 350 MB PSS"
    printf '  browser-engine processes:                 %5d\n' "$engines"
    w_goal "$engines" 5 "at most 5 browser-engine processes"
    printf '  CPU of the process tree over %d s:         %5.1f %% of one core\n' "$W_SECONDS" "$cpu"
    w_goal "$cpu" 50 "at most 50 % of one core at the market rate, without GPU"
    echo "  threads that took most of it (% of one core):"
    awk -v hz="$ticks" -v d="$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" \
        '{ s[$2] += $1 } END { for (k in s) printf "    %5.1f  %s\n", 100 * s[k] / hz / d, k }' \
        "$W_RUN_DIR/threads" | sort -rn | head -8
    w_cleanup
}
if [ "$PARTS" = windows ]; then
    every_window_type
    exit
fi
# ==== end of every window type open =====================================================================

RUN_DIR=$(mktemp -d)
STACK_PID=
LIST_STACK_PID=
PROGRAM_PID=
stop() {  # PID SIGNAL
    if [ -n "$1" ] && kill -0 "$1" 2>/dev/null; then
        kill "-$2" "$1" 2>/dev/null || true
        wait "$1" 2>/dev/null || true
    fi
}
cleanup() {
    stop "$PROGRAM_PID" INT  # the program ends on Ctrl+C
    stop "$STACK_PID" TERM
    stop "$LIST_STACK_PID" TERM
    rm -rf "$RUN_DIR"
}
trap cleanup EXIT

# start_stack DIR PID_VARIABLE BROKER_VARIABLE [stack options]: a local stack on free ports writing its
# settings file and log into DIR; sets the two variables to its process and its broker's "host:port".
start_stack() {
    local dir=$1 pid_var=$2 broker_var=$3 pid broker
    shift 3
    /usr/bin/python3 localstack/stack.py --base-port 0 --settings-out "$dir/varnok.settings.json" "$@" \
        >"$dir/stack.log" 2>&1 &
    pid=$!
    printf -v "$pid_var" '%s' "$pid"
    for _ in $(seq 1 300); do
        grep -q '^READY' "$dir/stack.log" 2>/dev/null && break
        kill -0 "$pid" 2>/dev/null || { cat "$dir/stack.log" >&2; exit 1; }
        sleep 0.1
    done
    broker=$(awk '$1 == "ENDPOINT" && $2 == "MessageBroker" { print $3 }' "$dir/stack.log")
    [ -n "$broker" ] || { echo "the local stack did not start" >&2; cat "$dir/stack.log" >&2; exit 1; }
    printf -v "$broker_var" '%s' "$broker"
}
start_stack "$RUN_DIR" STACK_PID BROKER

TICKS=$(getconf CLK_TCK)
# utime and stime of the program, in clock ticks (fields 14 and 15 of /proc/PID/stat; the command name
# in field 2 holds no blank here).
cpu_ticks() { awk '{ print $14, $15 }' "/proc/$PROGRAM_PID/stat"; }

# Percent of one core over AWINDOW seconds: "total user sys".
measure() {
    local window=$1 u0 s0 u1 s1 t0 t1
    read -r u0 s0 < <(cpu_ticks)
    t0=$(date +%s.%N)
    sleep "$window"
    read -r u1 s1 < <(cpu_ticks)
    t1=$(date +%s.%N)
    awk -v u="$((u1 - u0))" -v s="$((s1 - s0))" -v hz="$TICKS" -v t="$t0" -v e="$t1" \
        'BEGIN { d = (e - t) * hz; printf "%.1f %.1f %.1f\n", 100 * (u + s) / d, 100 * u / d, 100 * s / d }'
}

WINDOW=$((SECONDS_RUN - 4))
[ "$WINDOW" -ge 2 ] || { echo "--seconds must be at least 6" >&2; exit 2; }
has_part() { case ",$PARTS," in *",$1,"*) return 0 ;; *) return 1 ;; esac; }
# The extra frames of the publisher, SECONDS_RUN long; "wait_publisher" ends them and tells their fate.
PUBLISHER_PID=
start_publisher() {  # [BROKER]
    "$BUILD_DIR/bench/PushPathBench" --publish "${1:-$BROKER}" --rate "$RATE" --seconds "$SECONDS_RUN" \
        >"$RUN_DIR/publisher.log" 2>&1 &
    PUBLISHER_PID=$!
}
wait_publisher() {
    wait "$PUBLISHER_PID" || { echo "the publisher failed:" >&2; cat "$RUN_DIR/publisher.log" >&2; exit 1; }
    sed 's/^/publisher: /' "$RUN_DIR/publisher.log"
}
# "met" when VALUE <= GOAL.
verdict() { awk -v v="$1" -v g="$2" 'BEGIN { print (v <= g) ? "met" : "NOT met" }'; }
load_average() { cut -d' ' -f1-3 /proc/loadavg; }

# ---- headless: the whole program without windows ---------------------------------------------------
if has_part headless; then
VARNOK_BASE_DIR="$RUN_DIR" "$PROGRAM" >"$RUN_DIR/program.log" 2>&1 &
PROGRAM_PID=$!
sleep 8  # log-in, lists, subscriptions
kill -0 "$PROGRAM_PID" 2>/dev/null || { echo "the program ended:" >&2; cat "$RUN_DIR/program.log" >&2; exit 1; }

read -r idle_total idle_user idle_sys < <(measure "$WINDOW")
printf 'program CPU, local market alone:            %5.1f %% of one core (user %.1f %%, sys %.1f %%)\n' \
    "$idle_total" "$idle_user" "$idle_sys"

start_publisher
sleep 2
read -r total user sys < <(measure "$WINDOW")
wait_publisher
printf 'program CPU, market + %s frames/s:       %5.1f %% of one core (user %.1f %%, sys %.1f %%)\n' \
    "$RATE" "$total" "$user" "$sys"
kill -0 "$PROGRAM_PID" 2>/dev/null || { echo "the program ended during the run" >&2; exit 1; }
echo "goal: at most $GOAL % of one core at $RATE frames/s: $(verdict "$total" "$GOAL")"
stop "$PROGRAM_PID" INT
PROGRAM_PID=
fi

# ---- list-window: one list window ("수급포착") under Xvfb --------------------------------------------
# The program with windows on a virtual screen (Xvfb, with openbox when it is installed, on a free
# display or on BENCH_DISPLAY), logged in as the stack's demo user by the Return key on its login
# window, with no broker named (no broker window) and the saved window set of its settings naming
# "SPLogicForm": the "수급포착" window opens after the log-in, as for a user who left it open. Its grids'
# paint passes are counted inside it by bench/paintcount (preloaded). Figures: the program's CPU and the
# paint passes a second of its grids, at the market rate and with the extra frames.
LIST_GOAL_CPU=10
LIST_GOAL_PAINTS=30
LIST_GOAL_CPU_LOADED=25
XVFB_PID=
WM_PID=
stop_list_window() {
    stop "$PROGRAM_PID" INT
    PROGRAM_PID=
    stop "$WM_PID" TERM
    stop "$XVFB_PID" TERM
}
if has_part list-window; then
trap 'stop_list_window; cleanup' EXIT
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "list-window needs $tool (apt-get install xvfb xdotool)" >&2; exit 1; }
done
PAINT_LIB=$(realpath "$BUILD_DIR/bench/libPaintCount.so")
[ -f "$PAINT_LIB" ] || { echo "no paint counter at $PAINT_LIB (build the target PaintCount)" >&2; exit 1; }
DISPLAY_NO=${BENCH_DISPLAY:-}
if [ -z "$DISPLAY_NO" ]; then
    for n in $(seq 91 140); do
        if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then DISPLAY_NO=$n; break; fi
    done
fi
[ -n "$DISPLAY_NO" ] || { echo "no free display number" >&2; exit 1; }
Xvfb ":$DISPLAY_NO" -screen 0 1920x1080x24 -nolisten tcp >"$RUN_DIR/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$DISPLAY_NO" ] && break; sleep 0.1; done
export DISPLAY=":$DISPLAY_NO"
if command -v openbox >/dev/null; then
    openbox >"$RUN_DIR/openbox.log" 2>&1 &
    WM_PID=$!
fi

LIST_DIR="$RUN_DIR/list-window"
mkdir -p "$LIST_DIR"
start_stack "$LIST_DIR" LIST_STACK_PID LIST_BROKER --rate "$MARKET_RATE"
# The browser engine refuses its sandbox to root.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

# The first shown window whose title matches, within a minute (windows that come and go while the
# search walks them are skipped).
find_window() {
    local id
    for _ in $(seq 1 120); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.5
    done
    return 1
}
# The program logged in, with the windows of the saved set FORMS (a JSON array) open; TITLE is the title
# of the window to wait for (empty: none).
start_program_with() {  # FORMS TITLE
    local login
    rm -rf "$LIST_DIR/logs" "$LIST_DIR/data" "$LIST_DIR/paints"
    /usr/bin/python3 - "$LIST_DIR/varnok.settings.json" "$1" <<'PY'
import json, sys
with open(sys.argv[1], encoding="utf-8") as f:
    settings = json.load(f)
settings["OpenApiType"] = 0  # no broker, no broker window
settings["OpenForms"] = json.loads(sys.argv[2])
with open(sys.argv[1], "w", encoding="utf-8") as f:
    json.dump(settings, f, ensure_ascii=False, indent=2)
PY
    VARNOK_BASE_DIR="$LIST_DIR" VARNOK_PAINT_COUNT_FILE="$LIST_DIR/paints" LD_PRELOAD="$PAINT_LIB" \
        "$PROGRAM" >"$LIST_DIR/program.log" 2>&1 &
    PROGRAM_PID=$!
    login=$(find_window '로그인') || { echo "no login window:" >&2; cat "$LIST_DIR/program.log" >&2; exit 1; }
    sleep 2
    xdotool windowactivate --sync "$login" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers Return
    if [ -n "$2" ]; then
        find_window "$2" >/dev/null ||
            { echo "the window $2 did not open:" >&2; cat "$LIST_DIR/program.log" >&2; exit 1; }
    fi
    sleep 8  # the lists load, the windows settle
    kill -0 "$PROGRAM_PID" 2>/dev/null || { echo "the program ended:" >&2; cat "$LIST_DIR/program.log" >&2; exit 1; }
}

# CPU (percent of one core) over AWINDOW seconds, and a second: the grids' paints, rows inserted, rows
# removed, layout changes and resets of their models: "cpu paints inserted removed layouts resets".
measure_list() {
    local window=$1 c0 c1 t0 t1 cpu
    c0=$(cat "$LIST_DIR/paints")
    t0=$(date +%s.%N)
    read -r cpu _ < <(measure "$window")
    c1=$(cat "$LIST_DIR/paints")
    t1=$(date +%s.%N)
    echo "$c0 $c1" | awk -v c="$cpu" -v t="$t0" -v e="$t1" '{
        d = e - t
        printf "%s %.1f %.1f %.1f %.1f %.1f\n", c, ($7 - $1) / d, ($9 - $3) / d, ($10 - $4) / d, ($11 - $5) / d,
            ($12 - $6) / d }'
}
list_figures() {  # HEADING CPU_GOAL PAINT_GOAL (goals empty: none)
    local cpu paints inserted removed layouts resets
    read -r cpu paints inserted removed layouts resets < <(measure_list "$WINDOW")
    echo "$1 (load average $(load_average)):"
    if [ -n "$2" ]; then
        printf '  program CPU %5.1f %% of one core; goal at most %s %%: %s\n' "$cpu" "$2" "$(verdict "$cpu" "$2")"
    else
        printf '  program CPU %5.1f %% of one core\n' "$cpu"
    fi
    if [ -n "$3" ]; then
        printf '  grid paints %5.1f a second; goal at most %s: %s\n' "$paints" "$3" "$(verdict "$paints" "$3")"
    else
        printf '  grid paints %5.1f a second\n' "$paints"
    fi
    printf '  grid models a second: %.1f rows inserted, %.1f removed, %.1f layout changes, %.1f resets\n' \
        "$inserted" "$removed" "$layouts" "$resets"
}
# Both figures of one set of windows: the market alone, then with the extra frames.
window_figures() {  # NAME CPU_GOAL PAINT_GOAL CPU_GOAL_LOADED
    list_figures "$1, market at $MARKET_RATE events/s" "$2" "$3"
    [ -z "$SCREENSHOT" ] || [ "$1" != "list window" ] || import -window root "$SCREENSHOT"
    start_publisher "$LIST_BROKER"
    sleep 2
    list_figures "$1, market at $MARKET_RATE events/s + $RATE frames/s" "$4" ""
    wait_publisher
    kill -0 "$PROGRAM_PID" 2>/dev/null || { echo "the program ended during the run" >&2; exit 1; }
    stop "$PROGRAM_PID" INT
    PROGRAM_PID=
}

if [ -n "$BASELINE" ]; then
    # What the program costs at this market without the list window (the main bar alone): the part of
    # the figures below that no grid can take away.
    start_program_with '[]' ''
    window_figures "main bar alone" "" "" ""
fi
start_program_with '["SPLogicForm"]' '^수급포착'
window_figures "list window" "$LIST_GOAL_CPU" "$LIST_GOAL_PAINTS" "$LIST_GOAL_CPU_LOADED"
stop_list_window
fi

case ",$PARTS," in *,windows,*) every_window_type ;; esac
