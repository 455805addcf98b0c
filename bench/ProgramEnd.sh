#!/usr/bin/env bash
# The program's end as a trader meets it, with every window type open after a stock chart was drawn: the
# program started under Xvfb (with openbox when installed) against a local stack, logged in with the
# Return key, the saved window set open (수급포착, 토르브종합주문, board A, the KOSPI index chart, the
# market-conditions chat), a stock chart opened from the main bar's stock box and given time to draw, and
# 증권사 연결 open when the settings name a broker (--broker, Kiwoom by default). Then the end, by each
# way the program ends:
#   close     a click on the main bar's ✕
#   ctrl-c    SIGINT
#   sigterm   SIGTERM
#   timeout   the data server gone for good: the stack's data server ended, the program's own end at the
#             second its notice names (some 300 s later; only when --kinds names it)
# and times, from the end's start (the click, the signal, the named second's start), by polling the
# screen's windows and the process:
#   off the screen   no window of the program left on the screen
#   gone             the program's process gone, and every process under it
# Prints each run, then p50 / p99 / max of each per way and over all, and the goals: off the screen p99 at
# most 500 ms, the process gone p99 at most 2 s, with the load beside every run.
#
#   bench/ProgramEnd.sh [--runs 5] [--kinds close,ctrl-c,sigterm] [--broker 2] [--load 0]
#                       [--grabs DIR] [--samples DIR] [--perf DIR]
# --load N runs "stress-ng --cpu N" beside (the figures of a loaded machine). --grabs DIR keeps a grab of
# the whole screen every ~40 ms from the end's start until the process is gone (xwd), and prints the last
# one that still showed a window of the program; --samples DIR keeps the stacks of all the program's
# threads every ~0.3 s from the end's start until the process is gone (eu-stack, of Debian's elfutils: a
# sample stops the program for a moment where gdb's attach held it for tens of seconds on a busy machine).
# --perf DIR records where the program's CPU went from the end's start until it was gone (perf record,
# with the stacks; "perf report -i DIR/KIND-RUN.data").
# Builds varnok in Release in $BUILD_DIR (default build-rel; NO_BUILD=1 takes it as it is); PROGRAM names
# another build of the program to measure. Everything it starts it stops again; its files go to a
# temporary folder that is removed at the end (KEEP_RUN_DIR=1 keeps it, with each run's logs). Start it
# under "taskset -c CPUS" to pin what it starts.
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=5
KINDS=close,ctrl-c,sigterm
BROKER=2
LOAD=0
GRABS=
SAMPLES=
PERF=
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) RUNS=$2; shift 2 ;;
        --kinds) KINDS=$2; shift 2 ;;
        --broker) BROKER=$2; shift 2 ;;
        --load) LOAD=$2; shift 2 ;;
        --grabs) GRABS=$(realpath -m "$2"); shift 2 ;;
        --samples) SAMPLES=$(realpath -m "$2"); shift 2 ;;
        --perf) PERF=$(realpath -m "$2"); shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
[ "$RUNS" -ge 1 ] || { echo "--runs must be at least 1" >&2; exit 2; }
for kind in ${KINDS//,/ }; do
    case "$kind" in close | ctrl-c | sigterm | timeout) ;; *) echo "unknown way to end: $kind" >&2; exit 2 ;; esac
done
GOAL_OFF_MS=500
GOAL_GONE_MS=2000

BUILD_DIR=${BUILD_DIR:-build-rel}
if [ -z "${NO_BUILD:-}" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOK_SANITIZE=OFF -DVARNOK_BENCH=ON >/dev/null
    cmake --build "$BUILD_DIR" -j3 --target varnok Vuzizu >/dev/null
    bash scripts/install-web.sh >/dev/null
fi
PROGRAM=${PROGRAM:-$BUILD_DIR/app/varnok}
[ -x "$PROGRAM" ] || { echo "no $PROGRAM (build it, or unset NO_BUILD)" >&2; exit 1; }
tools="Xvfb xdotool"
[ -z "$GRABS" ] || tools+=" xwd"
[ -z "$SAMPLES" ] || tools+=" eu-stack"
[ -z "$PERF" ] || tools+=" perf"
[ "$LOAD" -eq 0 ] || tools+=" stress-ng"
for tool in $tools; do
    command -v "$tool" >/dev/null || { echo "this benchmark needs $tool" >&2; exit 1; }
done

# Everything started, in order, stopped last first; RUN_DIR, removed at the end (bench/ProcessKit.sh).
. bench/ProcessKit.sh
now_ms() { local t=${EPOCHREALTIME/./}; echo "${t:0:-3}"; }
load_average() { cut -d' ' -f1 /proc/loadavg; }

# ---- the screen, the load and the stack -----------------------------------------------------------------
start_virtual_screen 1920x1080x24 191 240
SCREEN_PIDS=${#PIDS[@]}
# What the screen shows with no window of the program on it, to tell a grab without one.
EMPTY_GRAB=$RUN_DIR/empty.xwd
[ -z "$GRABS" ] || { sleep 1; xwd -root -silent >"$EMPTY_GRAB"; mkdir -p "$GRABS"; }
[ -z "$SAMPLES" ] || mkdir -p "$SAMPLES"
[ -z "$PERF" ] || mkdir -p "$PERF"
if [ "$LOAD" -gt 0 ]; then
    stress-ng --cpu "$LOAD" --quiet >/dev/null 2>&1 &
    PIDS+=($!)
    SCREEN_PIDS=${#PIDS[@]}
    sleep 5  # the load average climbs
fi
# Each run a fresh stack (the data server's end of "timeout" does not outlive its run).
stop_run() {
    local i
    for ((i = ${#PIDS[@]} - 1; i >= SCREEN_PIDS; i--)); do stop_pid "${PIDS[i]}"; done
    PIDS=("${PIDS[@]:0:SCREEN_PIDS}")
}

# ---- the program with every window type ---------------------------------------------------------------
PROGRAM_PID=
start_program() {  # DIR
    local dir=$1 login bar
    /usr/bin/python3 - "$dir/varnok.settings.json" "$BROKER" <<'PY'
import json, sys
with open(sys.argv[1], encoding="utf-8") as f:
    settings = json.load(f)
settings["OpenApiType"] = int(sys.argv[2])
settings["OpenForms"] = ["SPLogicForm", "TorvTradingForm_0", "TreeMapChartsForm_A", "CompIndexChartForm2_1", "MsgForm_0"]
with open(sys.argv[1], "w", encoding="utf-8") as f:
    json.dump(settings, f, ensure_ascii=False, indent=2)
PY
    # The brokers' stand-ins beside the base folder, their exchange built from the stack's seed (as the
    # run command does).
    mkdir -p "$dir/Vuzizu"
    ln -sf "$(realpath "$(dirname "$PROGRAM")")/Vuzizu/libVuzizuAPI.so" "$dir/Vuzizu/libVuzizuAPI.so"
    ln -sf "$(realpath "$(dirname "$PROGRAM")")/Vuzizu/YOASync.exe" "$dir/Vuzizu/YOASync.exe"
    for broker in Vuzizu Kiwoom Kyobo; do
        /usr/bin/python3 localstack/exchange_seed.py --seed 1 --out "$dir/$broker/exchange.json"
    done
    # The browser engine refuses its sandbox to root.
    [ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
    VARNOK_BASE_DIR="$dir" "$PROGRAM" >"$dir/program.log" 2>&1 &
    PROGRAM_PID=$!
    PIDS+=("$PROGRAM_PID")
    login=$(find_window ' 로그인$' 60) || { echo "no log-in window:" >&2; tail -30 "$dir/program.log" >&2; exit 1; }
    xdotool windowactivate --sync "$login" >/dev/null 2>&1 || xdotool windowfocus --sync "$login" || true
    xdotool key --clearmodifiers Return
    bar=$(find_window '^Varnok $' 60) || { echo "no main bar after the log-in:" >&2; tail -30 "$dir/program.log" >&2; exit 1; }
    # The saved window set opens 3 s after the bar, the index window 10 s after it: the chart is asked
    # for once they are there, so that none takes the keys meant for the bar's stock box.
    find_window '^수급포착' 30 >/dev/null || echo "    수급포착 did not open" >&2
    find_window '^코스피 차트$' 40 >/dev/null || echo "    the index chart did not open" >&2
    sleep 2
    for attempt in 1 2 3; do
        xdotool windowactivate --sync "$bar" >/dev/null 2>&1 || xdotool windowfocus --sync "$bar" || true
        xdotool type --delay 50 005930
        xdotool key Return
        find_window '^[^-]+\(005930\)$' 20 >/dev/null && break
        [ "$attempt" -lt 3 ] || echo "    the stock chart did not open" >&2
    done
    sleep 10  # the chart draws
    [ "$BROKER" -eq 0 ] || find_window '^증권사 연결$' 5 >/dev/null || echo "    증권사 연결 is not open" >&2
    kill -0 "$PROGRAM_PID" 2>/dev/null || { echo "the program ended:" >&2; tail -30 "$dir/program.log" >&2; exit 1; }
    # A kept run folder keeps the screen as the end began.
    [ -z "${KEEP_RUN_DIR:-}" ] || ! command -v import >/dev/null || import -window root "$dir/before-the-end.png"
}
# Whether a process has ended (a child of this shell that ended stays a zombie until it is waited for).
# Without starting a program: a loaded machine holds each one back.
ended() {  # PID
    local stat
    # The redirection's own failure (the process already reaped) goes to the braces' stderr.
    { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 0
    stat=${stat##*) }
    [ "${stat%% *}" = Z ]
}
tree_pids() {  # PID: the process and every process under it
    ps -e -o pid=,ppid= | awk -v root="$1" '
        { kids[$2] = kids[$2] " " $1 }
        END { n = 1; q[1] = root; for (i = 1; i <= n; i++) { print q[i]; m = split(kids[q[i]], k, " "); for (j = 1; j <= m; j++) q[++n] = k[j] } }'
}
# The end's start for "timeout": the second the program's notice named (its log line), in ms.
named_second_ms() {  # DIR
    local line
    for _ in $(seq 1 100); do
        line=$(grep -rhoa 'TerminateTimer|the program ends at [0-9-]* [0-9:]*' "$1/logs" 2>/dev/null | tail -n1 || true)
        [ -n "$line" ] && break
        sleep 0.1
    done
    [ -n "$line" ] || return 1
    TZ=Asia/Seoul date -d "${line##*ends at }" +%s%3N
}

# ---- the runs -------------------------------------------------------------------------------------------
FIGURES=$RUN_DIR/figures
: >"$FIGURES"
echo "the program's end with every window type open after a stock chart was drawn (broker $BROKER, stress-ng --cpu $LOAD beside), $RUNS runs of each: $KINDS"
for kind in ${KINDS//,/ }; do
    for run in $(seq 1 "$RUNS"); do
        dir=$RUN_DIR/$kind-$run
        mkdir -p "$dir"
        start_local_stack "$dir"
        start_program "$dir"
        pid=$PROGRAM_PID
        engines=$(($(tree_pids "$pid" | wc -l) - 1))
        load=$(load_average)
        # One process watches the windows on the screen now and the processes until they are gone.
        wins=($(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true))
        for w in "${wins[@]}"; do
            echo "$w $(xdotool getwindowname "$w" 2>/dev/null) $(xdotool getwindowgeometry "$w" 2>/dev/null | tr '\n' ' ')"
        done >"$dir/windows-at-the-end"
        /usr/bin/python3 bench/WindowPixels.py end 900 "$(tree_pids "$pid" | paste -sd,)" "${wins[@]}" \
            >"$dir/end-times" 2>"$dir/end-watch.log" &
        watcher=$!
        for _ in $(seq 1 600); do grep -q watching "$dir/end-watch.log" 2>/dev/null && break; sleep 0.1; done
        case "$kind" in
            close)
                read -r bx by bw < <(xdotool search --onlyvisible --name '^Varnok $' getwindowgeometry --shell 2>/dev/null |
                    awk -F= '$1 == "X" { x = $2 } $1 == "Y" { y = $2 } $1 == "WIDTH" { w = $2 } END { print x, y, w }')
                # The click's own moment: xdotool's start would be timed too.
                t0=$(/usr/bin/python3 bench/WindowPixels.py click $((bx + bw - 17)) $((by + 18)))
                ;;
            ctrl-c) t0=$(now_ms); kill -INT "$pid" ;;
            sigterm) t0=$(now_ms); kill -TERM "$pid" ;;
            timeout)
                data=$(awk '$1 == "CHILD" && $2 == "data" { print $3 }' "$dir/stack.log" | tail -n1)
                kill -KILL "$data"
                t0=$(named_second_ms "$dir") || { echo "the program named no second for its end" >&2; exit 1; }
                echo "    (the data server ended; the program ends at $(date -d "@$((t0 / 1000))" +%T), in $(((t0 - $(now_ms)) / 1000)) s)"
                while [ "$(now_ms)" -lt $((t0 - 1000)) ]; do sleep 0.1; done
                ;;
        esac
        # Grabs and stack samples run beside the polls until the process is gone; so does a look at the
        # main thread's time (on a CPU, waiting for one; the rest it slept) every 50 ms.
        helpers=()
        (
            while [ "$(now_ms)" -lt "$t0" ]; do sleep 0.01; done
            while ! ended "$pid"; do
                read -r times <"/proc/$pid/task/$pid/schedstat" 2>/dev/null || break
                t=${EPOCHREALTIME/./}
                echo "${t:0:-3} $times"
                sleep 0.05
            done
        ) >"$dir/main-thread" 2>/dev/null &
        helpers+=($!)
        if [ -n "$GRABS" ]; then
            (
                n=0
                while ! ended "$pid"; do
                    n=$((n + 1))
                    f=$(printf '%s/%s-%d-%04d-%s.xwd' "$GRABS" "$kind" "$run" "$n" "$(now_ms)")
                    xwd -root -silent >"$f" 2>/dev/null || rm -f "$f"
                    sleep 0.03
                done
            ) &
            helpers+=($!)
        fi
        if [ -n "$PERF" ]; then
            (
                while [ "$(now_ms)" -lt "$t0" ]; do sleep 0.01; done
                perf record -q -F 499 --call-graph dwarf,16384 -p "$pid" -o "$PERF/$kind-$run.data" >/dev/null 2>&1
            ) &
            helpers+=($!)
        fi
        if [ -n "$SAMPLES" ]; then
            (
                while [ "$(now_ms)" -lt "$t0" ]; do sleep 0.05; done
                n=0
                while ! ended "$pid"; do
                    n=$((n + 1))
                    f=$(printf '%s/%s-%d-%03d.txt' "$SAMPLES" "$kind" "$run" "$n")
                    { echo "== $(($(now_ms) - t0)) ms after the end's start"; eu-stack -p "$pid" 2>&1; } >"$f" || true
                    sleep 0.3
                done
            ) &
            helpers+=($!)
        fi
        off=
        gone=
        if wait "$watcher" && read -r toff tgone last <"$dir/end-times"; then
            off=$((toff - t0))
            gone=$((tgone - t0))
        else
            echo "the program did not end within its time:" >&2
            cat "$dir/end-watch.log" >&2
            off=999999
            gone=999999
        fi
        for h in "${helpers[@]}"; do wait "$h" 2>/dev/null || true; done
        wait "$pid" 2>/dev/null || true
        last=
        if [ -n "$GRABS" ]; then
            # The last grab that shows anything of the program: the end's start to that grab.
            for f in $(ls "$GRABS"/"$kind-$run"-*.xwd 2>/dev/null | sort); do
                if ! cmp -s "$f" "$EMPTY_GRAB"; then last=$f; fi
            done
            if [ -n "$last" ]; then
                stamp=${last##*-}
                last=" (grabs: the last showing a window $((${stamp%.xwd} - t0)) ms after the start, of $(ls "$GRABS"/"$kind-$run"-*.xwd | wc -l))"
            else
                last=" (grabs: none showed a window)"
            fi
        fi
        # The main thread from the end's start to its last look: on a CPU, waiting for one, asleep.
        thread=$(awk 'NF == 4 { if (!t0) { t0 = $1; r0 = $2; w0 = $3 } t = $1; r = $2; w = $3 }
            END { if (t0) printf "; main thread over %d ms: on a CPU %d ms, waiting for one %d ms, asleep %d ms",
                t - t0, (r - r0) / 1e6, (w - w0) / 1e6, (t - t0) - (r - r0 + w - w0) / 1e6 }' "$dir/main-thread")
        printf '  %-7s run %d (load %s, %d processes under the program): off the screen %d ms, gone %d ms%s%s\n' \
            "$kind" "$run" "$load" "$engines" "$off" "$gone" "$last" "$thread"
        echo "off-$kind $off" >>"$FIGURES"
        echo "gone-$kind $gone" >>"$FIGURES"
        echo "off-all $off" >>"$FIGURES"
        echo "gone-all $gone" >>"$FIGURES"
        stop_run
    done
done

for kind in ${KINDS//,/ } all; do
    echo "  $kind: off the screen $(stats "off-$kind"); gone $(stats "gone-$kind")"
done
off99=$(p99_of off-all)
gone99=$(p99_of gone-all)
echo "  goal: every window off the screen p99 at most $GOAL_OFF_MS ms: $([ "$off99" -le "$GOAL_OFF_MS" ] && echo met || echo "NOT met") ($off99 ms)"
echo "  goal: the process gone p99 at most $GOAL_GONE_MS ms: $([ "$gone99" -le "$GOAL_GONE_MS" ] && echo met || echo "NOT met") ($gone99 ms)"
