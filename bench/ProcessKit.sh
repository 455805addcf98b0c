# What the whole-program benchmarks (bench/*.sh, run from the repository's root) share: the processes
# they start. Everything started goes into PIDS, in order; stop_all stops them last first. A process
# gets SIGINT (which ends the program and the stack; the rest ends on it as on SIGTERM) and is killed
# when it has not ended within 5 s.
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
