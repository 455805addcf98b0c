#!/usr/bin/env bash
# Installs what is missing, builds the program, starts the local stand-in of the maker's servers and
# runs the program against it: with windows where there is a display, else without (--headless).
# Closing the main bar (or Ctrl+C) stops both.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
bash scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build-release}
# Relative to the checkout, or absolute: the links below must name the library wherever it is.
[[ $BUILD_DIR = /* ]] || BUILD_DIR=$ROOT/$BUILD_DIR
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNOK_SANITIZE=OFF -DVARNOK_BENCH=OFF
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target varnok Vuzizu

# The program's base folder: settings, logs/ and data/ of this run.
RUN_DIR=${VARNOK_RUN_DIR:-$ROOT/run}
mkdir -p "$RUN_DIR"
STACK_LOG="$RUN_DIR/stack.log"
SEED=${VARNOK_STACK_SEED:-1}

# The broker library stand-in beside the program's base folder, its exchange built from the same seed
# as the stack's market.
mkdir -p "$RUN_DIR/Vuzizu"
ln -sf "$BUILD_DIR/app/Vuzizu/libVuzizuAPI.so" "$RUN_DIR/Vuzizu/libVuzizuAPI.so"
ln -sf "$BUILD_DIR/app/Vuzizu/YOASync.exe" "$RUN_DIR/Vuzizu/YOASync.exe"
/usr/bin/python3 localstack/exchange_seed.py --seed "$SEED" --out "$RUN_DIR/Vuzizu/exchange.json"
# The Kiwoom control's stand-in is linked into the program; it reads its exchange from Kiwoom/.
/usr/bin/python3 localstack/exchange_seed.py --seed "$SEED" --out "$RUN_DIR/Kiwoom/exchange.json"
# The Kyobo control stand-in is linked into the program and reads its exchange from Kyobo/.
/usr/bin/python3 localstack/exchange_seed.py --seed "$SEED" --out "$RUN_DIR/Kyobo/exchange.json"
# The alert sounds the program plays from res/ (the keyword-filter alarm, a new chat message).
/usr/bin/python3 scripts/make-sounds.py --out "$RUN_DIR/res"

# The market's events a second on the broker (the stack's default, 20, unless VARNOK_STACK_RATE says more).
/usr/bin/python3 localstack/stack.py --base-port "${VARNOK_STACK_BASE_PORT:-0}" --seed "$SEED" \
    --rate "${VARNOK_STACK_RATE:-20}" \
    --watch-file "$RUN_DIR/watch.json" --settings-out "$RUN_DIR/varnok.settings.json" >"$STACK_LOG" 2>&1 &
STACK_PID=$!
stop_stack() {
    if kill -0 "$STACK_PID" 2>/dev/null; then
        kill -TERM "$STACK_PID" 2>/dev/null || true
        wait "$STACK_PID" 2>/dev/null || true
    fi
}
trap stop_stack EXIT

for _ in $(seq 1 300); do
    grep -q '^READY' "$STACK_LOG" 2>/dev/null && break
    if ! kill -0 "$STACK_PID" 2>/dev/null; then
        echo "The local server stack did not start:" >&2
        cat "$STACK_LOG" >&2
        exit 1
    fi
    sleep 0.1
done
grep -q '^READY' "$STACK_LOG" || { echo "The local server stack is not ready; see $STACK_LOG" >&2; exit 1; }
grep '^ENDPOINT' "$STACK_LOG" || true

# With a display the program shows its windows (the login window with the demo user filled in, then
# the main bar); without one it runs its sessions window-less. The stop is the program's own: closing
# the main bar, or Ctrl+C without windows; the trap then stops the stack.
PROGRAM_ARGS=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: the program runs without windows (--headless)."
    PROGRAM_ARGS+=(--headless)
fi
# The browser engine refuses its sandbox to root.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
set +e
VARNOK_BASE_DIR="$RUN_DIR" "$BUILD_DIR/app/varnok" "${PROGRAM_ARGS[@]}" "$@"
rc=$?
set -e
exit $rc
