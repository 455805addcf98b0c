# What the whole-program benchmarks (bench/*.sh, run from the repository's root) share: the processes
# they start, the local stack and the virtual screen. Everything started goes into PIDS, in order;
# stop_all stops them last first. A process gets SIGINT (which ends the program and the stack; the rest
# ends on it as on SIGTERM) and is killed when it has not ended within 5 s.
PIDS=()
stop_pid() {  # PID
    kill -0 "$1" 2>/dev/null || return 0
    kill -INT "$1" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
stop_all() {
    local i
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do stop_pid "${PIDS[i]}"; done
    PIDS=()
}
# The benchmark's own folder, RUN_DIR, made now; at the script's end everything started is stopped and
# the folder removed (KEEP_RUN_DIR=1 keeps it and says where).
RUN_DIR=$(mktemp -d)
cleanup() {
    stop_all
    if [ -n "${KEEP_RUN_DIR:-}" ]; then echo "kept: $RUN_DIR"; else rm -rf "$RUN_DIR"; fi
}
trap cleanup EXIT
# p50 / p99 / max of the figures of KEY in $FIGURES (lines "KEY MS"; nearest rank).
stats() {  # KEY
    awk -v k="$1" '$1 == k { print $2 }' "$FIGURES" | sort -n | awk '{ v[NR] = $1 } END {
        p50 = v[int(NR * 0.5 + 0.999999)]; p99 = v[int(NR * 0.99 + 0.999999)]
        printf "p50 %d ms  p99 %d ms  max %d ms", p50, p99, v[NR] }'
}
p99_of() {  # KEY
    awk -v k="$1" '$1 == k { print $2 }' "$FIGURES" | sort -n | awk '{ v[NR] = $1 } END { print v[int(NR * 0.99 + 0.999999)] }'
}
# A local stack on free ports writing its settings file and log into DIR, once it is ready (its further
# options after DIR); sets STACK_PID. A stack that ends or is not ready in 30 s ends the script.
STACK_PID=
start_local_stack() {  # DIR [OPTION...]
    local dir=$1
    shift
    /usr/bin/python3 localstack/stack.py --base-port 0 --settings-out "$dir/varnok.settings.json" "$@" \
        >"$dir/stack.log" 2>&1 &
    STACK_PID=$!
    PIDS+=("$STACK_PID")
    for _ in $(seq 1 300); do
        grep -q '^READY' "$dir/stack.log" 2>/dev/null && return 0
        kill -0 "$STACK_PID" 2>/dev/null || { echo "the local stack did not start:" >&2; cat "$dir/stack.log" >&2; exit 1; }
        sleep 0.1
    done
    echo "the local stack is not ready:" >&2
    cat "$dir/stack.log" >&2
    exit 1
}
# A virtual screen of SIZE (Xvfb, with openbox when it is installed) on BENCH_DISPLAY or the first free
# display from FIRST to LAST, its logs in RUN_DIR; exports DISPLAY.
start_virtual_screen() {  # SIZE FIRST LAST
    local n display=${BENCH_DISPLAY:-}
    if [ -z "$display" ]; then
        for n in $(seq "$2" "$3"); do
            if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
        done
    fi
    [ -n "$display" ] || { echo "no free display number" >&2; exit 1; }
    Xvfb ":$display" -screen 0 "$1" -nolisten tcp >"$RUN_DIR/xvfb.log" 2>&1 &
    PIDS+=($!)
    export DISPLAY=":$display"
    for _ in $(seq 1 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
    if command -v openbox >/dev/null; then
        openbox >"$RUN_DIR/openbox.log" 2>&1 &
        PIDS+=($!)
    fi
}
# The first shown window whose title matches, within SECONDS (windows that come and go while the search
# walks them are skipped); its id on the standard output.
find_window() {  # NAME-REGEX SECONDS
    local id
    for _ in $(seq 1 $(($2 * 5))); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
    done
    return 1
}
