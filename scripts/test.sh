#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test.
# The benchmarks are built and run apart (scripts/bench.sh): they add minutes and no test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Sources follow the checked-in .clang-format; a file that differs stops the run before the build.
bash scripts/format.sh --check
# Each folder includes only the layers its row allows, and CMake links exactly those.
bash scripts/check-includes.sh
BUILD_DIR=${BUILD_DIR:-build-asan}
# clang: the sanitizer build compiles in about two thirds of GCC's time, which keeps a two-core CI run
# within its half hour. VARNOK_TEST_CXX=g++ builds the same tests with GCC.
# The program's code optimised, under the sanitizers: a fault that only the optimised program shows (an
# order of events that its speed changes, code the optimiser drops) fails here too. -O1 rather than the
# users' -O2 (scripts/run.sh): with the sanitizers clang takes about three times as long at -O2 as
# unoptimised, and -O1 is what keeps a two-core CI run within its half hour. VARNOK_TEST_BUILD_TYPE=Debug
# builds the tests unoptimised.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${VARNOK_TEST_BUILD_TYPE:-RelWithDebInfo}" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" -DVARNOK_SANITIZE=ON -DVARNOK_BENCH=OFF \
  -DCMAKE_CXX_COMPILER="${VARNOK_TEST_CXX:-clang++}"
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Widget tests (and their listing at test time) run without a display.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export TZ=${TZ:-Asia/Seoul}
cd "$BUILD_DIR"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
