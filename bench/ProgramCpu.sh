#!/usr/bin/env bash
# The whole program's CPU while the broker pushes frames at a set rate: starts the local stack (its
# simulated market included), the program (headless session, as scripts/run.sh runs it) and a publisher
# of extra item changes (command 196 on "CD", PushPathBench --publish), and reads the program's CPU
# clocks (user and sys apart) from /proc over the publishing window. Measures the market alone first,
# then the market plus the extra frames.
#
#   bench/ProgramCpu.sh [--rate 20000] [--seconds 20] [--goal 50]
# Builds varnok and PushPathBench in Release in $BUILD_DIR (default build-rel; NO_BUILD=1 takes them as
# they are); PROGRAM names another build of the program to measure. Everything it starts it stops again;
# its files go to a temporary folder that is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
RATE=20000
SECONDS_RUN=20
GOAL=50
while [ $# -gt 0 ]; do
    case "$1" in
        --rate) RATE=$2; shift 2 ;;
        --seconds) SECONDS_RUN=$2; shift 2 ;;
        --goal) GOAL=$2; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done

BUILD_DIR=${BUILD_DIR:-build-rel}
if [ -z "${NO_BUILD:-}" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOK_SANITIZE=OFF -DVARNOK_BENCH=ON >/dev/null
    cmake --build "$BUILD_DIR" -j3 --target varnok PushPathBench >/dev/null
fi
PROGRAM=${PROGRAM:-$BUILD_DIR/app/varnok}

RUN_DIR=$(mktemp -d)
STACK_PID=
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
    rm -rf "$RUN_DIR"
}
trap cleanup EXIT

/usr/bin/python3 localstack/stack.py --base-port 0 --settings-out "$RUN_DIR/varnok.settings.json" \
    >"$RUN_DIR/stack.log" 2>&1 &
STACK_PID=$!
for _ in $(seq 1 300); do
    grep -q '^READY' "$RUN_DIR/stack.log" 2>/dev/null && break
    kill -0 "$STACK_PID" 2>/dev/null || { cat "$RUN_DIR/stack.log" >&2; exit 1; }
    sleep 0.1
done
BROKER=$(awk '$1 == "ENDPOINT" && $2 == "MessageBroker" { print $3 }' "$RUN_DIR/stack.log")
[ -n "$BROKER" ] || { echo "the local stack did not start" >&2; cat "$RUN_DIR/stack.log" >&2; exit 1; }

VARNOK_BASE_DIR="$RUN_DIR" "$PROGRAM" >"$RUN_DIR/program.log" 2>&1 &
PROGRAM_PID=$!
sleep 8  # log-in, lists, subscriptions
kill -0 "$PROGRAM_PID" 2>/dev/null || { echo "the program ended:" >&2; cat "$RUN_DIR/program.log" >&2; exit 1; }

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
read -r idle_total idle_user idle_sys < <(measure "$WINDOW")
printf 'program CPU, local market alone:            %5.1f %% of one core (user %.1f %%, sys %.1f %%)\n' \
    "$idle_total" "$idle_user" "$idle_sys"

"$BUILD_DIR/bench/PushPathBench" --publish "$BROKER" --rate "$RATE" --seconds "$SECONDS_RUN" \
    >"$RUN_DIR/publisher.log" 2>&1 &
PUBLISHER_PID=$!
sleep 2
read -r total user sys < <(measure "$WINDOW")
wait "$PUBLISHER_PID" || { echo "the publisher failed:" >&2; cat "$RUN_DIR/publisher.log" >&2; exit 1; }
printf 'program CPU, market + %s frames/s:       %5.1f %% of one core (user %.1f %%, sys %.1f %%)\n' \
    "$RATE" "$total" "$user" "$sys"
sed 's/^/publisher: /' "$RUN_DIR/publisher.log"
kill -0 "$PROGRAM_PID" 2>/dev/null || { echo "the program ended during the run" >&2; exit 1; }
if awk -v t="$total" -v g="$GOAL" 'BEGIN { exit !(t <= g) }'; then
    echo "goal: at most $GOAL % of one core at $RATE frames/s: met"
else
    echo "goal: at most $GOAL % of one core at $RATE frames/s: NOT met"
fi
