#!/usr/bin/env bash
# Runs one fuzz target under clang's libFuzzer (with AddressSanitizer and UndefinedBehaviorSanitizer)
# for a number of seconds, starting from the checked-in corpus.
#
#   bash scripts/fuzz.sh TARGET SECONDS [--install]
#
# TARGET: dataserver, mainmq, messengermq, messengerrecords,
# messengerhtml, accountserver, messengerclient, settings, storefiles, contentfiles,
# kyoborecords, jsonreader, brokerfields, chartpage, chartfiles, chatpage, treemappage or indexpage.
# --install installs clang and its libFuzzer runtime when they are missing (the other packages come
# from scripts/install-deps.sh). New inputs go to build-fuzz/corpus/TARGET, crashes and failed checks
# to build-fuzz/artifacts/TARGET/; copy an input that found a fault into tests/fuzz/corpus/TARGET/ once
# the fault is mended, so that CTest replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ]; then
  sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
TARGET=$1
SECONDS_TO_RUN=$2
INSTALL=${3:-}

if [ ! -d "tests/fuzz/corpus/$TARGET" ]; then
  echo "unknown target: $TARGET" >&2
  exit 2
fi

have_fuzzer() {
  command -v clang++ >/dev/null 2>&1 &&
    ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1
}
if ! have_fuzzer; then
  if [ "$INSTALL" != "--install" ]; then
    echo "clang and libFuzzer are missing: run again with --install" >&2
    exit 2
  fi
  bash scripts/install-deps.sh
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends clang libclang-rt-dev ||
    $SUDO apt-get install -y -q --no-install-recommends clang libclang-rt-14-dev
fi

BUILD_DIR=${BUILD_DIR:-build-fuzz}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVARNOK_FUZZ=ON -DVARNOK_SANITIZE=ON -DVARNOK_WERROR=OFF -DVARNOK_BENCH=OFF
fi
cmake --build "$BUILD_DIR" --parallel "${FUZZ_JOBS:-3}" --target "fuzz_$TARGET"

WORK="$BUILD_DIR/corpus/$TARGET"
ARTIFACTS="$BUILD_DIR/artifacts/$TARGET"
mkdir -p "$WORK" "$ARTIFACTS"
export TZ=Asia/Seoul QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$BUILD_DIR/tests/fuzz/fuzz_$TARGET" -max_total_time="$SECONDS_TO_RUN" -max_len=16384 -timeout=20 \
  -rss_limit_mb=4096 -print_final_stats=1 -dict=tests/fuzz/json.dict \
  -artifact_prefix="$ARTIFACTS/" "$WORK" "tests/fuzz/corpus/$TARGET"
