#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them, each printing its figures (and its goals where it
# has one). Without names it runs every benchmark program of bench/ with its default sizes; names pick
# some ("bash scripts/bench.sh GridPushBench ChartShowBench"). The whole-program measurement under a
# display is bench/ProgramCpu.sh, run apart.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build-rel}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOK_SANITIZE=OFF -DVARNOK_BENCH=ON >/dev/null
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for f in bench/*.cpp; do names+=("$(basename "$f" .cpp)"); done
fi
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target Vuzizu "${names[@]}"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export TZ=${TZ:-Asia/Seoul}
# The browser engine refuses its sandbox to root.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
rc=0
for n in "${names[@]}"; do
    echo "== $n"
    "$BUILD_DIR/bench/$n" || { echo "$n failed ($?)"; rc=1; }
done
exit $rc
