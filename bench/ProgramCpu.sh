#!/usr/bin/env bash
# The whole program's CPU while the broker pushes frames, in three parts, each against a local stack of
# its own whose simulated market runs at --market-rate events a second:
#   headless     the program without windows (--headless, as scripts/run.sh runs it without a display):
#                the market alone, then the market plus the extra frames of a publisher (--rate frames
#                a second of item changes, command 196 on "CD", PushPathBench --publish).
#   list-window  the program with windows under Xvfb, logged in, with the "수급포착" window open: its CPU
#                and its grids' paint passes a second, the market alone and with the extra frames, then
#                the market alone with the program's main loop slowed as on a busy machine (the program
#                pinned to one core that SLOW_HOGS (2) busy loops share): its paints a second against the
#                unslowed figure. With --baseline it first measures the program with the main bar alone
#                the same way.
#   windows      every window type open at once: memory, browser-engine processes, CPU.
# Every part runs --runs times (3), each run a fresh stack and a fresh program, and prints each run's
# figures, then min / median / max of each figure over the runs; a goal is judged on the median.
#
# The stack's publisher steps the market on one core and cannot hold much more than 2,000 events a second:
# the market a figure was taken under varies from run to run. So beside every CPU figure stands the rate
# the market really ran at over the same seconds (from the publisher's counts) and the CPU per 1,000
# market events (with extra frames: per 1,000 events and frames); figures of runs whose markets differ
# compare by the latter.
#
#   bench/ProgramCpu.sh [--rate 20000] [--seconds 20] [--market-rate 2000] [--runs 3]
#                       [--parts headless,list-window,windows] [--baseline] [--windows-only]
#                       [--screenshot FILE] [--page-share]
# --windows-only is --parts windows. --page-share adds each page's share of the browser engine's work to
# the every-window part (bench/PageShare.py over the engine's remote-debugging port, which the program
# then opens on 127.0.0.1). --screenshot FILE keeps one picture of the screen per window part
# and run: FILE with "-list-window-N" or "-windows-N" before its extension.
# Builds varnok, PushPathBench and the paint counter in Release in $BUILD_DIR (default build-rel;
# NO_BUILD=1 takes them as they are), and for the window parts the pages' libraries (scripts/install-web.sh,
# which does nothing when they are there); PROGRAM names another build of the program to measure. Everything
# it starts it stops again; its files go to a temporary folder that is removed at the end. Start it under
# "taskset -c CPUS" to pin everything it starts.
set -euo pipefail
cd "$(dirname "$0")/.."
RATE=20000
SECONDS_RUN=20
MARKET_RATE=2000
RUNS=3
PARTS=headless,list-window,windows
BASELINE=
SCREENSHOT=
PAGE_SHARE=
while [ $# -gt 0 ]; do
    case "$1" in
        --rate) RATE=$2; shift 2 ;;
        --seconds) SECONDS_RUN=$2; shift 2 ;;
        --market-rate) MARKET_RATE=$2; shift 2 ;;
        --runs) RUNS=$2; shift 2 ;;
        --parts) PARTS=$2; shift 2 ;;
        --baseline) BASELINE=1; shift ;;
        --windows-only) PARTS=windows; shift ;;
        --screenshot) SCREENSHOT=$(realpath -m "$2"); shift 2 ;;
        --page-share) PAGE_SHARE=1; shift ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
WINDOW=$((SECONDS_RUN - 4))
[ "$WINDOW" -ge 2 ] || { echo "--seconds must be at least 6" >&2; exit 2; }
[ "$RUNS" -ge 1 ] || { echo "--runs must be at least 1" >&2; exit 2; }

# The goals (percent of one core, MB, a second).
HEADLESS_GOAL_CPU_LOADED=35
LIST_GOAL_CPU=10
LIST_GOAL_PAINTS=30
LIST_GOAL_CPU_LOADED=35
WINDOWS_GOAL_PSS=300
WINDOWS_GOAL_ENGINES=5
WINDOWS_GOAL_CPU=25

BUILD_DIR=${BUILD_DIR:-build-rel}
if [ -z "${NO_BUILD:-}" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOK_SANITIZE=OFF -DVARNOK_BENCH=ON >/dev/null
    cmake --build "$BUILD_DIR" -j3 --target varnok PushPathBench PaintCount >/dev/null
fi
PROGRAM=${PROGRAM:-$BUILD_DIR/app/varnok}
PUBLISHER_EXE=$BUILD_DIR/bench/PushPathBench
for f in "$PROGRAM" "$PUBLISHER_EXE"; do [ -x "$f" ] || { echo "no $f (build it, or unset NO_BUILD)" >&2; exit 1; }; done

# Everything started, in order, stopped last first; RUN_DIR, removed at the end (bench/ProcessKit.sh).
. bench/ProcessKit.sh
TICKS=$(getconf CLK_TCK)

has_part() { case ",$PARTS," in *",$1,"*) return 0 ;; *) return 1 ;; esac; }
load_average() { cut -d' ' -f1-3 /proc/loadavg; }
# "met" when VALUE <= GOAL.
verdict() { awk -v v="$1" -v g="$2" 'BEGIN { print (v <= g) ? "met" : "NOT met" }'; }
now() { date +%s.%N; }

# ---- the figures of the runs --------------------------------------------------------------------------
# Each run adds "KEY VALUE" lines to $RUN_DIR/figures; summary KEY prints "min / median / max".
FIGURES=$RUN_DIR/figures
: >"$FIGURES"
keep() { echo "$1 $2" >>"$FIGURES"; }  # KEY VALUE
median_of() {                           # KEY: the median of its values (the lower of the two middle ones)
    awk -v k="$1" '$1 == k { print $2 }' "$FIGURES" | sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'
}
summary() {  # KEY FORMAT: "min / median / max" of its values, each in FORMAT
    awk -v k="$1" '$1 == k { print $2 }' "$FIGURES" | sort -g |
        awk -v f="$2" '{ v[NR] = $1 } END {
            if (!NR) { print "no figure"; exit }
            printf f " / " f " / " f, v[1], v[int((NR + 1) / 2)], v[NR] }'
}
# A figure's line of the summary, with its goal's verdict on the median when GOAL is given.
summary_line() {  # LABEL KEY FORMAT [GOAL GOAL_TEXT]
    local m
    printf '  %-44s %s' "$1" "$(summary "$2" "$3")"
    if [ -n "${4:-}" ]; then
        m=$(median_of "$2")
        if [ -n "$m" ]; then printf '; goal %s: %s' "$5" "$(verdict "$m" "$4")"; else printf '; goal %s: NOT met (no figure)' "$5"; fi
    fi
    echo
}

# ---- the stack and its market -------------------------------------------------------------------------
# start_stack DIR: a local stack on free ports, its market at MARKET_RATE, writing its settings file, log
# and market counts into DIR; sets STACK_BROKER to its broker's "host:port".
STACK_BROKER=
start_stack() {
    local dir=$1
    start_local_stack "$dir" --rate "$MARKET_RATE" --market-stats "$dir/market"
    STACK_BROKER=$(awk '$1 == "ENDPOINT" && $2 == "MessageBroker" { print $3 }' "$dir/stack.log")
    [ -n "$STACK_BROKER" ] || { echo "the local stack did not start" >&2; cat "$dir/stack.log" >&2; exit 1; }
}
# The market's counts now: "events publishes seconds" (zeros before the first count).
market_counts() {  # DIR
    cat "$1/market" 2>/dev/null || echo "0 0 0"
}

# ---- measuring ------------------------------------------------------------------------------------------
# The ticks (utime + stime) of a process and every process under it, and of its threads by name.
tree() {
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
thread_ticks() {
    local pid stat
    for pid in $(tree "$1"); do
        for stat in /proc/"$pid"/task/*/stat; do
            cat "$stat" 2>/dev/null || true  # a thread that ended meanwhile
        done
    done | awk '{
        name = $0; sub(/^[0-9]+ \(/, "", name); sub(/\) .*$/, "", name); gsub(/[0-9]+$/, "", name)
        rest = $0; sub(/^.*\) /, "", rest); split(rest, f, " ")
        print $1, f[12], f[13], name
    }'
}
# measure PID DIR SECONDS [EXTRA_RATE_FILE]: over SECONDS, the CPU of the process and everything under
# it, and the market's rate; prints "cpu user sys events_per_s cpu_ms_per_1000_events" and leaves the
# threads' share in $RUN_DIR/threads ("percent name").
measure() {
    local pid=$1 dir=$2 window=$3 t0 t1 m0 m1
    declare -A u0=() s0=()
    local p u s name
    while read -r p u s name; do u0[$p]=$u; s0[$p]=$s; done < <(thread_ticks "$pid")
    m0=$(market_counts "$dir")
    t0=$(now)
    sleep "$window"
    t1=$(now)
    m1=$(market_counts "$dir")
    thread_ticks "$pid" | while read -r p u s name; do
        echo "$((u - ${u0[$p]:-0})) $((s - ${s0[$p]:-0})) $name"
    done >"$RUN_DIR/thread-deltas"
    awk -v hz="$TICKS" -v d="$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" \
        '{ s[$3] += $1 + $2 } END { for (k in s) printf "%.1f %s\n", 100 * s[k] / hz / d, k }' \
        "$RUN_DIR/thread-deltas" | sort -rn >"$RUN_DIR/threads"
    awk -v hz="$TICKS" -v t="$t0" -v e="$t1" -v m0="$m0" -v m1="$m1" '
        { u += $1; s += $2 }
        END {
            d = e - t
            split(m0, a, " "); split(m1, b, " ")
            md = b[3] - a[3]; ev = b[1] - a[1]
            rate = md > 0 ? ev / md : 0
            cpu = 100 * (u + s) / hz / d
            printf "%.1f %.1f %.1f %.0f %.2f\n", cpu, 100 * u / hz / d, 100 * s / hz / d, rate,
                (rate > 0 ? 10 * cpu / (rate / 1000) : 0)
        }' "$RUN_DIR/thread-deltas"
}
# CPU in ms per 1,000 of events and frames together: PERCENT EVENTS_PER_S FRAMES_PER_S.
per_thousand() { awk -v c="$1" -v e="$2" -v f="$3" 'BEGIN { n = e + f; printf "%.2f", (n > 0 ? 10 * c / (n / 1000) : 0) }'; }

# The extra frames of the publisher, SECONDS_RUN long; wait_publisher waits for their end and sets
# PUBLISHED_RATE to the rate they were published at (not in a subshell: the publisher is this shell's child).
PUBLISHER_PID=
PUBLISHED_RATE=
start_publisher() {  # BROKER DIR
    "$PUBLISHER_EXE" --publish "$1" --rate "$RATE" --seconds "$SECONDS_RUN" >"$2/publisher.log" 2>&1 &
    PUBLISHER_PID=$!
}
wait_publisher() {  # DIR
    wait "$PUBLISHER_PID" || { echo "the publisher failed:" >&2; cat "$1/publisher.log" >&2; exit 1; }
    PUBLISHED_RATE=$(awk '/^published/ { sub(/^.*: /, ""); print $1 + 0 }' "$1/publisher.log")
}

# One CPU figure's line and its keeping: LABEL KEY DIR PID (with the extra frames when KEY ends in
# "-loaded", their rate from the publisher's log).
cpu_figure() {  # LABEL KEY CPU USER SYS MARKET_RATE PER_1000 [FRAMES_RATE]
    local per=$7
    if [ -n "${8:-}" ]; then
        per=$(per_thousand "$3" "$6" "$8")
        printf '    %-40s %5.1f %% of one core (user %.1f, sys %.1f); market %s events/s + %s frames/s; %s ms per 1,000 events and frames\n' \
            "$1" "$3" "$4" "$5" "$6" "$8" "$per"
        keep "$2-frames" "$8"
    else
        printf '    %-40s %5.1f %% of one core (user %.1f, sys %.1f); market %s events/s; %s ms per 1,000 events\n' \
            "$1" "$3" "$4" "$5" "$6" "$per"
    fi
    keep "$2-cpu" "$3"
    keep "$2-market" "$6"
    keep "$2-per1000" "$per"
}

# ==== headless: the whole program without windows ======================================================
headless_run() {  # N
    local dir="$RUN_DIR/headless-$1" program cpu user sys rate per frames
    mkdir -p "$dir"
    start_stack "$dir"
    VARNOK_BASE_DIR="$dir" "$PROGRAM" --headless >"$dir/program.log" 2>&1 &
    program=$!
    PIDS+=("$program")
    sleep 8  # log-in, lists, subscriptions
    kill -0 "$program" 2>/dev/null || { echo "the program ended:" >&2; tail -30 "$dir/program.log" >&2; exit 1; }
    echo "  run $1 (load average $(load_average)):"
    read -r cpu user sys rate per < <(measure "$program" "$dir" "$WINDOW")
    cpu_figure "market alone" headless "$cpu" "$user" "$sys" "$rate" "$per"
    start_publisher "$STACK_BROKER" "$dir"
    sleep 2
    read -r cpu user sys rate per < <(measure "$program" "$dir" "$WINDOW")
    wait_publisher "$dir"
    frames=$PUBLISHED_RATE
    cpu_figure "market + extra frames" headless-loaded "$cpu" "$user" "$sys" "$rate" "$per" "$frames"
    kill -0 "$program" 2>/dev/null || { echo "the program ended during the run" >&2; exit 1; }
    stop_all
}
if has_part headless; then
    echo "headless: the program without windows, market at $MARKET_RATE events/s, extra frames at $RATE/s, $RUNS runs"
    for n in $(seq 1 "$RUNS"); do headless_run "$n"; done
    echo "headless, min / median / max of $RUNS runs:"
    summary_line "CPU, market alone (%)" headless-cpu "%.1f"
    summary_line "  market (events/s)" headless-market "%.0f"
    summary_line "  CPU ms per 1,000 events" headless-per1000 "%.2f"
    summary_line "CPU, market + $RATE frames/s (%)" headless-loaded-cpu "%.1f" "$HEADLESS_GOAL_CPU_LOADED" \
        "at most $HEADLESS_GOAL_CPU_LOADED % of one core"
    summary_line "  market (events/s)" headless-loaded-market "%.0f"
    summary_line "  extra frames (frames/s)" headless-loaded-frames "%.0f"
    summary_line "  CPU ms per 1,000 events and frames" headless-loaded-per1000 "%.2f"
fi

# ==== the window parts: Xvfb ===========================================================================
# A virtual screen (Xvfb, with openbox when it is installed) on a free display or on BENCH_DISPLAY, large
# enough to lay every window type side by side.
SCREEN=${W_SCREEN:-3840x2160x24}
start_screen() {
    local tool
    for tool in Xvfb xdotool; do
        command -v "$tool" >/dev/null || { echo "the window parts need $tool (apt-get install xvfb xdotool)" >&2; exit 1; }
    done
    start_virtual_screen "$SCREEN" 91 140
}
# The screen's picture of a part's run, when asked for: FILE with "-PART-N" before its extension.
screenshot() {  # PART N
    [ -n "$SCREENSHOT" ] || return 0
    local base=${SCREENSHOT%.*} ext=${SCREENSHOT##*.}
    [ "$ext" != "$SCREENSHOT" ] || ext=png
    import -window root "$base-$1-$2.$ext"
    echo "    screenshot: $base-$1-$2.$ext"
}
# The program logged in as the stack's demo user (the Return key on its log-in window) with no broker
# named (no broker window) and the saved window set FORMS (a JSON array) of its settings: those windows
# open after the log-in, as for a user who left them open. Sets PROGRAM_PID.
PROGRAM_PID=
start_program_with() {  # DIR FORMS [ENV...]
    local dir=$1 forms=$2 login
    shift 2
    /usr/bin/python3 - "$dir/varnok.settings.json" "$forms" <<'PY'
import json, sys
with open(sys.argv[1], encoding="utf-8") as f:
    settings = json.load(f)
settings["OpenApiType"] = 0  # no broker, no broker window
settings["OpenForms"] = json.loads(sys.argv[2])
with open(sys.argv[1], "w", encoding="utf-8") as f:
    json.dump(settings, f, ensure_ascii=False, indent=2)
PY
    # The browser engine refuses its sandbox to root.
    [ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
    env VARNOK_BASE_DIR="$dir" "$@" "$PROGRAM" >"$dir/program.log" 2>&1 &
    PROGRAM_PID=$!
    PIDS+=("$PROGRAM_PID")
    login=$(find_window ' 로그인$' 60) || { echo "no log-in window:" >&2; tail -30 "$dir/program.log" >&2; exit 1; }
    sleep 1
    xdotool windowactivate --sync "$login" >/dev/null 2>&1 || xdotool windowfocus --sync "$login" || true
    xdotool key --clearmodifiers Return
    find_window '^Varnok $' 60 >/dev/null || { echo "no main bar after the log-in:" >&2; tail -30 "$dir/program.log" >&2; exit 1; }
}

# ==== list-window: one list window ("수급포착") =========================================================
# Its grids' paint passes are counted inside the program by bench/paintcount (preloaded).
PAINT_LIB=
# CPU and a second: the grids' paints, rows inserted, rows removed, layout changes and resets of their
# models: "cpu user sys rate per paints inserted removed layouts resets".
measure_list() {  # DIR
    local dir=$1 c0 c1 t0 t1 figures
    c0=$(cat "$dir/paints")
    t0=$(now)
    figures=$(measure "$PROGRAM_PID" "$dir" "$WINDOW")
    c1=$(cat "$dir/paints")
    t1=$(now)
    echo "$c0 $c1" | awk -v f="$figures" -v t="$t0" -v e="$t1" '{
        d = e - t
        printf "%s %.1f %.1f %.1f %.1f %.1f\n", f, ($7 - $1) / d, ($9 - $3) / d, ($10 - $4) / d, ($11 - $5) / d,
            ($12 - $6) / d }'
}
list_figures() {  # LABEL KEY DIR [FRAMES_PID]
    local cpu user sys rate per paints inserted removed layouts resets frames=
    read -r cpu user sys rate per paints inserted removed layouts resets < <(measure_list "$3")
    if [ -n "${4:-}" ]; then
        wait_publisher "$3"
        frames=$PUBLISHED_RATE
    fi
    cpu_figure "$1" "$2" "$cpu" "$user" "$sys" "$rate" "$per" $frames
    printf '    %-40s %5.1f a second; models a second: %.1f rows inserted, %.1f removed, %.1f layout changes, %.1f resets\n' \
        "  grid paints" "$paints" "$inserted" "$removed" "$layouts" "$resets"
    keep "$2-paints" "$paints"
    keep "$2-layouts" "$layouts"
}
# The program's main loop slowed as a busy machine slows it: every thread of the program pinned to one
# core of those this script may use, which SLOW_HOGS busy loops share with it. The scheduler then hands
# the program the core in turns, its timers fire late and the market's frames reach it in bunches.
SLOW_HOGS=${SLOW_HOGS:-2}
slow_program() {  # PID
    local core i
    core=$(awk '$1 == "Cpus_allowed_list:" { print $2 }' /proc/self/status | tr ',' '\n' | tail -n1)
    core=${core##*-}
    taskset -a -p -c "$core" "$1" >/dev/null
    for ((i = 0; i < SLOW_HOGS; i++)); do
        taskset -c "$core" sh -c 'while :; do :; done' &
        PIDS+=($!)
    done
    SLOWED_CORE=$core
}
list_run() {  # N NAME KEY FORMS TITLE
    local dir="$RUN_DIR/$3-$1"
    mkdir -p "$dir"
    start_stack "$dir"
    start_program_with "$dir" "$4" VARNOK_PAINT_COUNT_FILE="$dir/paints" LD_PRELOAD="$PAINT_LIB"
    if [ -n "$5" ]; then
        find_window "$5" 60 >/dev/null || { echo "the window $5 did not open:" >&2; tail -30 "$dir/program.log" >&2; exit 1; }
    fi
    sleep 8  # the lists load, the windows settle
    kill -0 "$PROGRAM_PID" 2>/dev/null || { echo "the program ended:" >&2; tail -30 "$dir/program.log" >&2; exit 1; }
    echo "  run $1 (load average $(load_average)):"
    list_figures "$2, market alone" "$3" "$dir"
    [ "$3" != list ] || screenshot list-window "$1"
    start_publisher "$STACK_BROKER" "$dir"
    sleep 2
    list_figures "$2, market + extra frames" "$3-loaded" "$dir" "$PUBLISHER_PID"
    kill -0 "$PROGRAM_PID" 2>/dev/null || { echo "the program ended during the run" >&2; exit 1; }
    if [ "$3" = list ]; then
        slow_program "$PROGRAM_PID"
        sleep 2
        list_figures "$2, main loop slowed" "$3-slowed" "$dir"
        echo "      (the program on core $SLOWED_CORE with $SLOW_HOGS busy loops; load average $(load_average))"
        keep "$3-slowed-ratio" "$(awk -v s="$(awk -v k="$3-slowed-paints" '$1 == k { v = $2 } END { print v }' "$FIGURES")" \
            -v q="$(awk -v k="$3-paints" '$1 == k { v = $2 } END { print v }' "$FIGURES")" \
            'BEGIN { printf "%.2f", (q > 0 ? s / q : 0) }')"
        kill -0 "$PROGRAM_PID" 2>/dev/null || { echo "the program ended during the run" >&2; exit 1; }
    fi
    stop_pid "$PROGRAM_PID"
    stop_all_but_screen
}
# Stops the stack of a run, keeping the screen (Xvfb, openbox: the first processes started after it).
SCREEN_PIDS=0
stop_all_but_screen() {
    local i
    for ((i = ${#PIDS[@]} - 1; i >= SCREEN_PIDS; i--)); do stop_pid "${PIDS[i]}"; done
    PIDS=("${PIDS[@]:0:SCREEN_PIDS}")
}
list_summary() {  # NAME KEY CPU_GOAL PAINT_GOAL CPU_GOAL_LOADED (goals empty: none)
    echo "$1, min / median / max of $RUNS runs:"
    summary_line "CPU, market alone (%)" "$2-cpu" "%.1f" "$3" "at most $3 % of one core"
    summary_line "  market (events/s)" "$2-market" "%.0f"
    summary_line "  CPU ms per 1,000 events" "$2-per1000" "%.2f"
    summary_line "  grid paints a second" "$2-paints" "%.1f" "$4" "at most $4 a second"
    summary_line "  grid layout changes a second" "$2-layouts" "%.1f"
    summary_line "CPU, market + $RATE frames/s (%)" "$2-loaded-cpu" "%.1f" "$5" "at most $5 % of one core"
    summary_line "  market (events/s)" "$2-loaded-market" "%.0f"
    summary_line "  extra frames (frames/s)" "$2-loaded-frames" "%.0f"
    summary_line "  CPU ms per 1,000 events and frames" "$2-loaded-per1000" "%.2f"
    summary_line "  grid paints a second" "$2-loaded-paints" "%.1f"
    summary_line "  grid layout changes a second" "$2-loaded-layouts" "%.1f"
    [ "$2" = list ] || return 0
    summary_line "CPU, market alone, main loop slowed (%)" "$2-slowed-cpu" "%.1f"
    summary_line "  market (events/s)" "$2-slowed-market" "%.0f"
    summary_line "  grid paints a second" "$2-slowed-paints" "%.1f"
    summary_line "  grid layout changes a second" "$2-slowed-layouts" "%.1f"
    summary_line "  paints against the unslowed run's" "$2-slowed-ratio" "%.2f" 1.5 \
        "at most 1.5 times the unslowed figure"
}

# ==== windows: every window type open at once ==========================================================
# The saved window set opens a list (수급포착), the complex order screen (토르브종합주문), board A, the
# KOSPI index chart and the market-conditions chat window after the log-in, and the stock chart (005930)
# opens from the main bar's stock box. Once the pages have had time to draw it reads the program's
# resident size, the proportional set size (PSS) of the program and every process under it, the number
# of the browser engine's processes and the CPU of them all over W_SECONDS (30) seconds, and names the
# threads that took most of it (the program's own PSS it breaks down by the kind of mapping); the tree's
# PSS again W_LATE (120) seconds after the last window opened, since pages keep growing for a while.
W_SECONDS=${W_SECONDS:-30}
W_SETTLE=${W_SETTLE:-45}  # seconds from the last window's opening to the measurement
W_LATE=${W_LATE:-120}     # seconds from the last window's opening to the second PSS figure
pss_kb() {
    local pid
    for pid in $(tree "$1"); do cat /proc/"$pid"/smaps_rollup 2>/dev/null || true; done |
        awk '$1 == "Pss:" { s += $2 } END { print s + 0 }'
}
# The PSS of one process by the kind of its mappings, in MB: "heap anonymous shared-memory x-server
# engine-library rest". Shared memory is what the program and the engine's processes hand pictures
# through (half of it counts in each); the X server's part is the windows' backing stores it shares.
pss_parts() {
    awk '/^[0-9a-f]+-[0-9a-f]+ / {
            n = $6
            if (n == "") k = "anon"
            else if (n == "[heap]") k = "heap"
            else if (n ~ /^\/memfd:xorg/) k = "x"
            else if (n ~ /^\/dev\/shm\// || n ~ /^\/memfd:/) k = "shm"
            else if (n ~ /libQt6WebEngineCore/) k = "engine"
            else k = "rest"
            next
        }
        $1 == "Pss:" { s[k] += $2 }
        END { printf "%.0f %.0f %.0f %.0f %.0f %.0f\n", s["heap"] / 1024, s["anon"] / 1024, s["shm"] / 1024,
                  s["x"] / 1024, s["engine"] / 1024, s["rest"] / 1024 }' /proc/"$1"/smaps 2>/dev/null || echo "0 0 0 0 0 0"
}
# Processes outside the program's tree that map Qt's libraries. PSS splits a shared page among all who map
# it, so each of them takes part of the libraries' pages off the tree's figure: with the program alone
# on the machine its PSS is some 50 MB above what it reads beside one other Qt program.
outside_qt_users() {  # PID
    local inside pid n=0
    inside=" $(tree "$1" | tr '\n' ' ') "
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
        case "$inside" in *" $pid "*) continue ;; esac
        grep -q 'libQt6Core\.so' /proc/"$pid"/maps 2>/dev/null && n=$((n + 1))
    done
    echo "$n"
}
engine_count() {
    local pid n=0
    for pid in $(tree "$1"); do
        [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = "QtWebEngineProc" ] && n=$((n + 1))
    done
    echo "$n"
}
# Lays the windows side by side at the sizes they open with, so that each shows all of itself (and a
# screenshot shows every chart). The window manager adds a title bar of about 20 pixels above each.
place() {  # NAME-REGEX X Y
    local id
    for id in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
        xdotool windowmove "$id" "$2" "$3" 2>/dev/null || true
    done
}
arrange() {
    place '^증시전광판A' 0 0
    place '^코스피 차트$' 1260 0
    place '^수급포착' 2650 0
    place '브리핑' 3260 0
    place '^[^-]+\(005930\)$' 0 930
    place '^토르브종합주문' 1420 930
    place '^Varnok $' 2650 800
}
windows_run() {  # N
    local dir="$RUN_DIR/windows-$1" bar cpu user sys rate per rss pss pss_late engines opened left share_port= share_pid=
    local heap anon shm xshared engine rest parts outside
    local -a env=()
    mkdir -p "$dir"
    start_stack "$dir"
    if [ -n "$PAGE_SHARE" ]; then
        share_port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
        env=(QTWEBENGINE_REMOTE_DEBUGGING="127.0.0.1:$share_port")
    fi
    start_program_with "$dir" '["SPLogicForm", "TorvTradingForm_0", "TreeMapChartsForm_A", "CompIndexChartForm2_1", "MsgForm_0"]' "${env[@]}"
    bar=$(find_window '^Varnok $' 10)
    sleep 5  # the saved window set opens 3 s after the bar
    xdotool windowactivate --sync "$bar" >/dev/null 2>&1 || xdotool windowfocus --sync "$bar" || true
    xdotool type --delay 50 005930
    xdotool key Return
    find_window '^[^-]+\(005930\)$' 30 >/dev/null || echo "    the stock chart did not open" >&2
    sleep 10  # the index window opens 10 s after the others
    find_window '^코스피 차트$' 20 >/dev/null || echo "    the index chart did not open" >&2
    arrange
    opened=$(now)
    sleep "$W_SETTLE"
    kill -0 "$PROGRAM_PID" 2>/dev/null || { echo "the program ended:" >&2; tail -30 "$dir/program.log" >&2; exit 1; }
    echo "  run $1 (load average $(load_average)):"
    rss=$(awk '$1 == "VmRSS:" { print int($2 / 1024) }' /proc/"$PROGRAM_PID"/status)
    pss=$(($(pss_kb "$PROGRAM_PID") / 1024))
    engines=$(engine_count "$PROGRAM_PID")
    printf '    at %d s: program RSS %d MB, process tree PSS %d MB, %d browser-engine processes\n' "$W_SETTLE" \
        "$rss" "$pss" "$engines"
    read -r heap anon shm xshared engine rest < <(pss_parts "$PROGRAM_PID")
    parts='      the program %d MB (heap %d, anonymous %d, shared with the engine %d, with the X server %d,'
    parts+=' engine library %d, the rest %d); the engine processes %d MB\n'
    printf "$parts" $((heap + anon + shm + xshared + engine + rest)) "$heap" "$anon" "$shm" "$xshared" "$engine" "$rest" \
        $((pss - heap - anon - shm - xshared - engine - rest))
    outside=$(outside_qt_users "$PROGRAM_PID")
    [ "$outside" -eq 0 ] ||
        printf '      (%d processes outside the program map Qt'"'"'s libraries: the PSS is lower than alone)\n' "$outside"
    keep windows-program-pss $((heap + anon + shm + xshared + engine + rest))
    keep windows-program-heap "$heap"
    screenshot windows "$1"
    if [ -n "$share_port" ]; then
        /usr/bin/python3 bench/PageShare.py "$share_port" "$W_SECONDS" >"$dir/pages" 2>&1 &
        share_pid=$!
    fi
    read -r cpu user sys rate per < <(measure "$PROGRAM_PID" "$dir" "$W_SECONDS")
    cpu_figure "CPU of the process tree" windows "$cpu" "$user" "$sys" "$rate" "$per"
    echo "    threads that took most of it (% of one core):"
    head -6 "$RUN_DIR/threads" | awk '{ printf "      %5.1f  %s\n", $1, substr($0, index($0, $2)) }'
    if [ -n "$share_port" ]; then
        wait "$share_pid" 2>/dev/null || true
        cat "$dir/pages"
    fi
    left=$(awk -v o="$opened" -v n="$(now)" -v l="$W_LATE" 'BEGIN { d = l - (n - o); print (d > 0) ? d : 0 }')
    sleep "$left"
    kill -0 "$PROGRAM_PID" 2>/dev/null || { echo "the program ended:" >&2; tail -30 "$dir/program.log" >&2; exit 1; }
    pss_late=$(($(pss_kb "$PROGRAM_PID") / 1024))
    printf '    at %d s: process tree PSS %d MB (load average %s)\n' "$W_LATE" "$pss_late" "$(load_average)"
    keep windows-rss "$rss"
    keep windows-pss "$pss"
    keep windows-pss-late "$pss_late"
    keep windows-engines "$engines"
    stop_pid "$PROGRAM_PID"
    stop_all_but_screen
}

if has_part list-window || has_part windows; then
    # The pages' libraries come from the content server's folder: without them every chart page shows
    # its error line, and the figures are those of empty pages.
    bash scripts/install-web.sh >/dev/null
    start_screen
    SCREEN_PIDS=${#PIDS[@]}
fi
if has_part list-window; then
    PAINT_LIB=$(realpath "$BUILD_DIR/bench/libPaintCount.so")
    [ -f "$PAINT_LIB" ] || { echo "no paint counter at $PAINT_LIB (build the target PaintCount)" >&2; exit 1; }
    echo "list-window: the 수급포착 window, market at $MARKET_RATE events/s, extra frames at $RATE/s, $RUNS runs"
    if [ -n "$BASELINE" ]; then
        # What the program costs at this market without the list window (the main bar alone): the part
        # of the figures below that no grid can take away.
        for n in $(seq 1 "$RUNS"); do list_run "$n" "main bar alone" bar '[]' ''; done
    fi
    for n in $(seq 1 "$RUNS"); do list_run "$n" "list window" list '["SPLogicForm"]' '^수급포착'; done
    [ -z "$BASELINE" ] || list_summary "main bar alone" bar "" "" ""
    list_summary "list window" list "$LIST_GOAL_CPU" "$LIST_GOAL_PAINTS" "$LIST_GOAL_CPU_LOADED"
fi
if has_part windows; then
    echo "windows: every window type open (list, stock chart, 토르브종합주문, board A, KOSPI index chart, chat), market at $MARKET_RATE events/s, $RUNS runs"
    for n in $(seq 1 "$RUNS"); do windows_run "$n"; done
    echo "every window type open, min / median / max of $RUNS runs:"
    summary_line "program RSS (MB)" windows-rss "%.0f"
    summary_line "process tree PSS at $W_SETTLE s (MB)" windows-pss "%.0f" "$WINDOWS_GOAL_PSS" "at most $WINDOWS_GOAL_PSS MB"
    summary_line "  the program's own at $W_SETTLE s (MB)" windows-program-pss "%.0f"
    summary_line "    its heap (MB)" windows-program-heap "%.0f"
    summary_line "process tree PSS at $W_LATE s (MB)" windows-pss-late "%.0f" "$WINDOWS_GOAL_PSS" "at most $WINDOWS_GOAL_PSS MB"
    summary_line "browser-engine processes" windows-engines "%.0f" "$WINDOWS_GOAL_ENGINES" "at most $WINDOWS_GOAL_ENGINES"
    summary_line "CPU of the process tree (%)" windows-cpu "%.1f" "$WINDOWS_GOAL_CPU" "at most $WINDOWS_GOAL_CPU % of one core"
    summary_line "  market (events/s)" windows-market "%.0f"
    summary_line "  CPU ms per 1,000 events" windows-per1000 "%.2f"
fi
