#!/usr/bin/env bash
# The program's cold start to its main bar, as a trader with a saved log-in meets it: the program
# started under Xvfb (with openbox when installed) against a local stack, its log-in window waiting with
# the saved id and password, the Return key, the main bar. Each run starts the program anew in a fresh
# base folder (the stack's settings, with the broker they name unless --broker names another; 0 names
# none) and times, by polling the screen's windows and reading the log-in window's pixels
# (bench/WindowPixels.py):
#   start to log-in window   from the exec to the log-in window on the screen (mapped)
#   start to its first paint from the exec to the log-in window painted (an unpainted window shows the
#                            black of the screen under it): what the user can read and press
#   Return to main bar       from the Return key on it to the main bar shown
#   program's start          the first paint and the Return's time together: what the program takes,
#                            the user's moment aside
# Prints each run, then p50 / p99 / max of each, and the goal (the program's start p99 at most 1 s),
# with the load beside every run.
#
#   bench/ColdStart.sh [--runs 7] [--broker N] [--press-at-map] [--grabs DIR]
# --press-at-map presses Return as soon as the log-in window maps, before it has painted (a trader who
# types as the window comes), and times from the map to the press handled (the window's log line of
# the login it sent): goal at most 500 ms. --grabs DIR keeps a grab of the screen ~500 ms after each
# map (xwd). Load the machine beside it with "taskset -c CPUS stress-ng --cpu N".
# Builds varnok in Release in $BUILD_DIR (default build-rel; NO_BUILD=1 takes it as it is); PROGRAM names
# another build of the program to measure. Everything it starts it stops again; its files go to a
# temporary folder that is removed at the end (KEEP_RUN_DIR=1 keeps it, with each run's program log and
# logs/, and names it). Start it under "taskset -c CPUS" to pin what it starts.
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=7
BROKER=
PRESS_AT_MAP=
GRABS=
GOAL_PRESS_MS=500
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) RUNS=$2; shift 2 ;;
        --broker) BROKER=$2; shift 2 ;;
        --press-at-map) PRESS_AT_MAP=1; shift ;;
        --grabs) GRABS=$(realpath -m "$2"); mkdir -p "$GRABS"; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
[ "$RUNS" -ge 1 ] || { echo "--runs must be at least 1" >&2; exit 2; }
GOAL_MS=1000

BUILD_DIR=${BUILD_DIR:-build-rel}
if [ -z "${NO_BUILD:-}" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOK_SANITIZE=OFF -DVARNOK_BENCH=ON >/dev/null
    cmake --build "$BUILD_DIR" -j3 --target varnok >/dev/null
fi
PROGRAM=${PROGRAM:-$BUILD_DIR/app/varnok}
[ -x "$PROGRAM" ] || { echo "no $PROGRAM (build it, or unset NO_BUILD)" >&2; exit 1; }
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "this benchmark needs $tool (apt-get install xvfb xdotool)" >&2; exit 1; }
done

# Everything started, in order, stopped last first; RUN_DIR, removed at the end (bench/ProcessKit.sh).
. bench/ProcessKit.sh
now_ms() { date +%s%3N; }

# ---- the screen and the stack -------------------------------------------------------------------------
start_virtual_screen 1920x1080x24 141 190

start_local_stack "$RUN_DIR"
/usr/bin/python3 - "$RUN_DIR/varnok.settings.json" "$BROKER" <<'PY'
import json, sys
with open(sys.argv[1], encoding="utf-8") as f:
    settings = json.load(f)
if sys.argv[2]:
    settings["OpenApiType"] = int(sys.argv[2])
settings["OpenForms"] = []  # no saved window set
with open(sys.argv[1], "w", encoding="utf-8") as f:
    json.dump(settings, f, ensure_ascii=False, indent=2)
PY

# ---- the runs ---------------------------------------------------------------------------------------------
# The browser engine refuses its sandbox to root.
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
FIGURES=$RUN_DIR/figures
: >"$FIGURES"
echo "cold start to the main bar (saved log-in, broker ${BROKER:-as the settings name}), $RUNS runs"
for run in $(seq 1 "$RUNS"); do
    dir=$RUN_DIR/run$run
    mkdir -p "$dir"
    cp "$RUN_DIR/varnok.settings.json" "$dir/"
    load=$(cut -d' ' -f1 /proc/loadavg)
    # The window's watcher runs before the program starts: it sees the window as it maps.
    coproc WATCH { /usr/bin/python3 bench/WindowPixels.py appear ' 로그인$' 60; }
    read -r _ _ <&"${WATCH[0]}"
    t0=$(now_ms)
    VARNOK_BASE_DIR="$dir" "$PROGRAM" >"$dir/program.log" 2>&1 &
    pid=$!
    PIDS+=("$pid")
    read -r _ tmap login <&"${WATCH[0]}" || { echo "no log-in window:" >&2; tail -30 "$dir/program.log" >&2; exit 1; }
    if [ -n "$PRESS_AT_MAP" ]; then
        xdotool key --clearmodifiers Return
        [ -z "$GRABS" ] || (
            while [ "$(now_ms)" -lt $((tmap + 500)) ]; do sleep 0.01; done
            xwd -root -silent >"$GRABS/run$run-map+500ms.xwd"
        ) &
    fi
    read -r what t1 <&"${WATCH[0]}" ||
        { echo "the log-in window never painted:" >&2; tail -30 "$dir/program.log" >&2; exit 1; }
    # Pressed at the map, the window may have done its work and gone before a look saw it painted (the
    # look is held back on a loaded machine): its first paint is then not counted.
    [ "$what" = painted ] || [ -n "$PRESS_AT_MAP" ] || { echo "the log-in window went unpainted" >&2; exit 1; }
    unseen=
    [ "$what" = painted ] || { unseen=" (its first paint not seen: the window went first)"; t1=; }
    [ -z "${WATCH_PID:-}" ] || wait "$WATCH_PID" 2>/dev/null || true
    if [ -n "$PRESS_AT_MAP" ]; then
        # The press handled: the login's log line, its moment in the program's clock (Korea's).
        coproc WATCH { /usr/bin/python3 bench/WindowPixels.py appear '^Varnok $' 60; }
        read -r _ _ <&"${WATCH[0]}"
        t2=$tmap
        read -r _ t3 _ <&"${WATCH[0]}" || { echo "no main bar after the log-in:" >&2; tail -30 "$dir/program.log" >&2; exit 1; }
        line=
        for _ in $(seq 1 300); do
            line=$(grep -rhoa '^[0-9-]* [0-9:]*:[0-9]* .*TLoginFormEx|login|' "$dir/logs" 2>/dev/null | head -n1 || true)
            [ -n "$line" ] && break
            sleep 0.1
        done
        [ -n "$line" ] || { echo "the press was never handled:" >&2; tail -30 "$dir/program.log" >&2; exit 1; }
        stamp=$(echo "$line" | awk '{ split($2, t, ":"); printf "%s %s:%s:%s.%s", $1, t[1], t[2], t[3], t[4] }')
        tpress=$(TZ=Asia/Seoul date -d "$stamp" +%s%3N)
        echo "press $((tpress - tmap))" >>"$FIGURES"
        pressed=", map to the press handled $((tpress - tmap)) ms"
    else
        xdotool windowactivate --sync "$login" >/dev/null 2>&1 || xdotool windowfocus --sync "$login" || true
        coproc WATCH { /usr/bin/python3 bench/WindowPixels.py appear '^Varnok $' 60; }
        read -r _ _ <&"${WATCH[0]}"
        t2=$(now_ms)
        xdotool key --clearmodifiers Return
        pressed=
    fi
    [ -n "$PRESS_AT_MAP" ] ||
        read -r _ t3 _ <&"${WATCH[0]}" || { echo "no main bar after the log-in:" >&2; tail -30 "$dir/program.log" >&2; exit 1; }
    [ -z "${WATCH_PID:-}" ] || kill "$WATCH_PID" 2>/dev/null || true
    [ -z "${WATCH_PID:-}" ] || wait "$WATCH_PID" 2>/dev/null || true
    if [ -n "$t1" ]; then
        printf '  run %d (load %s): start to log-in window %d ms, to its first paint %d ms (%d ms after the map)%s, Return to main bar %d ms, program %d ms\n' \
            "$run" "$load" $((tmap - t0)) $((t1 - t0)) $((t1 - tmap)) "$pressed" $((t3 - t2)) $((t1 - t0 + t3 - t2))
        echo "paint $((t1 - tmap))" >>"$FIGURES"
        echo "login $((t1 - t0))" >>"$FIGURES"
        echo "total $((t1 - t0 + t3 - t2))" >>"$FIGURES"
    else
        printf '  run %d (load %s): start to log-in window %d ms%s%s, Return to main bar %d ms\n' \
            "$run" "$load" $((tmap - t0)) "$unseen" "$pressed" $((t3 - t2))
    fi
    echo "map $((tmap - t0))" >>"$FIGURES"
    echo "bar $((t3 - t2))" >>"$FIGURES"
    stop_pid "$pid"
    unset 'PIDS[${#PIDS[@]}-1]'
done

echo "  start to log-in window: $(stats map)"
echo "  start to its first paint: $(stats login)"
echo "  map to its first paint: $(stats paint)"
if [ -n "$PRESS_AT_MAP" ]; then
    echo "  map to the press handled: $(stats press)"
    p99=$(p99_of press)
    echo "  goal: the press at the map handled p99 at most $GOAL_PRESS_MS ms: $([ "$p99" -le "$GOAL_PRESS_MS" ] && echo met || echo "NOT met") ($p99 ms)"
    echo "  (Return to main bar counts from the map)"
fi
echo "  Return to main bar: $(stats bar)"
echo "  program's start: $(stats total)"
p99=$(p99_of total)
if [ -z "$p99" ]; then
    echo "  goal: cold start to the main bar: no run saw the first paint"
    exit 0
fi
verdict=$([ "$p99" -le "$GOAL_MS" ] && echo met || echo "NOT met")
echo "  goal: cold start to the main bar (the program's start) p99 at most $GOAL_MS ms: $verdict ($p99 ms)"
