#!/usr/bin/env bash
# Runs every built test program under faketime at instants where the clock matters, and names the cases
# whose result follows the clock:
#
#   bash scripts/test-clock.sh [BUILD_DIR] [--jobs N]   (BUILD_DIR: build-clock, built here with GCC)
#
# Each test of CTest runs without faketime, then under faketime (Asia/Seoul, the monotonic clock left
# alone so that timers and waits still run) at the current time and at six instants: 08:59:50 (the
# market opens during the run), 15:19:50 (the closing auction starts), 22:40:00, 23:59:50 (the date
# changes during the run), a Saturday at 12:00 and 2027-01-01 00:00:05. The weekday instants are on the
# latest weekday up to today, the Saturday is the one before it. Test programs report per case, so the
# cases are compared across the instants; a program that ended without its report counts as one case.
#
# A case that fails at some instants and passes at others, and fails again when its program runs again
# at such an instant (same case order), depends on the clock. One that passes on that second run failed
# by chance (speed, load), not by the clock. Cases that fail at every faked instant and pass without
# faketime are upset by the preloaded library itself; they are listed apart.
#
# Exit status: 0 when every case passed everywhere, 1 when a case depends on the clock, 2 when there
# is no such case but others failed (by chance, under faketime only, or everywhere).
# What each run printed: BUILD_DIR/clock-sweep/<instant>/<test>.log.
set -euo pipefail
cd "$(dirname "$0")/.."

# The sweep's own build, with GCC: libfaketime's start hangs a program built with clang's
# AddressSanitizer, whose runtime is linked into the program (the test command's build).
BUILD_DIR=build-clock
JOBS=$(nproc)
while [ $# -gt 0 ]; do
  case "$1" in
    --jobs) JOBS=$2; shift 2 ;;
    --jobs=*) JOBS=${1#--jobs=}; shift ;;
    *) BUILD_DIR=$1; shift ;;
  esac
done

if ! command -v faketime >/dev/null 2>&1; then
  bash scripts/install-deps.sh
fi
if [ "$BUILD_DIR" = build-clock ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNOK_SANITIZE=ON -DVARNOK_BENCH=OFF \
    -DCMAKE_CXX_COMPILER=g++ >/dev/null
  cmake --build "$BUILD_DIR" --parallel "$(nproc)"
fi
if [ ! -f "$BUILD_DIR/CTestTestfile.cmake" ]; then
  echo "no build in $BUILD_DIR: build the tests first (VARNOK_TEST_CXX=g++ VARNOK_TEST_BUILD_TYPE=Debug BUILD_DIR=$BUILD_DIR bash scripts/test.sh)" >&2
  exit 2
fi
if grep -q '^CMAKE_CXX_COMPILER_ID:.*Clang\|^CMAKE_CXX_COMPILER:.*clang' "$BUILD_DIR/CMakeCache.txt"; then
  echo "$BUILD_DIR is built with clang, whose AddressSanitizer hangs under libfaketime: sweep a GCC build" \
    "(bash scripts/test-clock.sh builds one in build-clock)" >&2
  exit 2
fi

# Cases kept out of the sweep, one a line: the case's full name, then why it cannot run under faketime.
# Keep a case here only where making it independent of the preloaded library is not simple.
LEFT_OUT=(
)
# Test programs kept out of the faked runs (they run unfaked only), one a line: the CTest name, then why.
# libfaketime 0.9.10 reads the environment (getenv) on every condition variable the browser engine's
# threads make while the engine's start-up writes the environment: the engine crashes in getenv or
# hangs at every faked instant. What these programs show of times comes from the kit's fake clock.
LEFT_OUT_PROGRAMS=(
  "test_webview_engine the browser engine crashes under libfaketime (getenv from its threads)"
  "test_trading_engine the browser engine crashes under libfaketime (getenv from its threads)"
  "test_charts_engine the browser engine crashes under libfaketime (getenv from its threads)"
  "test_msgforms_engine the browser engine crashes under libfaketime (getenv from its threads)"
  "test_app_engine the browser engine crashes under libfaketime (getenv from its threads)"
  "test_app_runs_in_turn its last run has the browser engine (its other cases run faked in test_app)"
)

export CLOCK_SWEEP_LEFT_OUT CLOCK_SWEEP_LEFT_OUT_PROGRAMS
CLOCK_SWEEP_LEFT_OUT=$(printf '%s\n' "${LEFT_OUT[@]+"${LEFT_OUT[@]}"}")
CLOCK_SWEEP_LEFT_OUT_PROGRAMS=$(printf '%s\n' "${LEFT_OUT_PROGRAMS[@]+"${LEFT_OUT_PROGRAMS[@]}"}")
exec /usr/bin/python3 - "$BUILD_DIR" "$JOBS" <<'PY'
import concurrent.futures
import datetime
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

build = os.path.abspath(sys.argv[1])
jobs = max(1, int(sys.argv[2]))
out_root = os.path.join(build, "clock-sweep")
left_out = {}
for line in os.environ.get("CLOCK_SWEEP_LEFT_OUT", "").splitlines():
    if line.strip():
        name, _, why = line.strip().partition(" ")
        left_out[name] = why.strip()
programs_left_out = {}
for line in os.environ.get("CLOCK_SWEEP_LEFT_OUT_PROGRAMS", "").splitlines():
    if line.strip():
        name, _, why = line.strip().partition(" ")
        programs_left_out[name] = why.strip()

# ---- the instants ----
seoul = "Asia/Seoul"
os.environ["TZ"] = seoul
time.tzset()
today = datetime.date.today()
weekday = today - datetime.timedelta(days=max(0, today.weekday() - 4))
saturday = weekday - datetime.timedelta(days=(weekday.weekday() + 2) % 7)
UNFAKED = "unfaked"
INSTANTS = [UNFAKED, "now"] + [
    "%s %s" % (day, clock)
    for day, clock in [(weekday, "08:59:50"), (weekday, "15:19:50"), (weekday, "22:40:00"),
                       (weekday, "23:59:50"), (saturday, "12:00:00"), ("2027-01-01", "00:00:05")]]

# Python 3.11's time.sleep sleeps until a time of the monotonic clock (clock_nanosleep, TIMER_ABSTIME),
# which libfaketime 0.9.10 refuses with EINVAL when it leaves that clock alone: the stand-in servers and
# the Python test servers would fail at every faked instant. Under the sweep they sleep in select().
site = os.path.join(out_root, "python")
SITECUSTOMIZE = '''\
import select
import time


def _sleep(seconds):
    end = time.monotonic() + seconds
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return
        select.select([], [], [], left)


time.sleep = _sleep
'''

# ---- the tests ----
listing = json.loads(subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, check=True,
                                    capture_output=True, text=True).stdout)
tests = []
not_built = []
for t in listing["tests"]:
    props = {p["name"]: p["value"] for p in t.get("properties", [])}
    if not t.get("command"):  # CTest names no command for a program that is not built
        not_built.append(t["name"])
        continue
    command = list(t["command"])
    gtest = any(a.startswith("--gtest_") for a in command[1:])
    if gtest and left_out:
        positive, negative = "*", []
        rest = []
        for a in command[1:]:
            if a.startswith("--gtest_filter="):
                f = a[len("--gtest_filter="):]
                positive, _, neg = f.partition("-")
                positive = positive or "*"
                negative = [n for n in neg.split(":") if n]
            else:
                rest.append(a)
        command = [command[0]] + rest + ["--gtest_filter=%s-%s" % (positive, ":".join(negative + sorted(left_out)))]
    env = dict(os.environ)
    for item in props.get("ENVIRONMENT", []):
        k, _, v = item.partition("=")
        env[k] = v
    tests.append({"name": t["name"], "command": command, "gtest": gtest, "env": env,
                  "cwd": props.get("WORKING_DIRECTORY") or build, "timeout": float(props.get("TIMEOUT", 600))})

cost = {}
cost_file = os.path.join(build, "Testing", "Temporary", "CTestCostData.txt")
if os.path.exists(cost_file):
    for line in open(cost_file):
        parts = line.split()
        if len(parts) == 3:
            try:
                cost[parts[0]] = float(parts[2])
            except ValueError:
                pass

shutil.rmtree(out_root, ignore_errors=True)
for instant in INSTANTS:
    os.makedirs(os.path.join(out_root, re.sub(r"[^0-9A-Za-z]+", "-", instant)), exist_ok=True)
os.makedirs(site, exist_ok=True)
with open(os.path.join(site, "sitecustomize.py"), "w") as f:
    f.write(SITECUSTOMIZE)

print_lock = threading.Lock()


def run(test, instant, extra_args=(), tag=""):
    """Runs one test at one instant: {case: passed} and the seconds it took."""
    folder = os.path.join(out_root, re.sub(r"[^0-9A-Za-z]+", "-", instant))
    base = os.path.join(folder, test["name"] + tag)
    report = base + ".json"
    if os.path.exists(report):
        os.remove(report)
    command = list(test["command"]) + list(extra_args)
    if test["gtest"]:
        command.append("--gtest_output=json:" + report)
    env = dict(test["env"])
    env["TZ"] = seoul
    if instant != UNFAKED:
        env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1"
        # The sanitizer runtime is loaded after the preloaded library; it works all the same, but its
        # leak check then misses the roots of objects that Qt's threads hold, and reports them: leaks
        # are the unfaked run's to find.
        env["ASAN_OPTIONS"] = ":".join(
            o for o in [env.get("ASAN_OPTIONS", ""), "verify_asan_link_order=0", "detect_leaks=0"] if o)
        env["PYTHONPATH"] = ":".join(p for p in [site, env.get("PYTHONPATH", "")] if p)
        command = ["faketime", "-m"] + (["-f", "+0"] if instant == "now" else [instant]) + command
    start = time.monotonic()
    with open(base + ".log", "wb") as log:
        process = subprocess.Popen(command, cwd=test["cwd"], env=env, stdout=log, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL, start_new_session=True)
        try:
            rc = process.wait(timeout=test["timeout"])
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGTERM)
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
            rc = "time-out"
    took = time.monotonic() - start
    # The faketime wrapper names a semaphore after its process id; one left by a killed run with the
    # same id stops the wrapper before the test starts. Such a run says nothing of the test: once more.
    if instant != UNFAKED and not tag.endswith(".sem") and b"faketime: sem_open" in open(base + ".log", "rb").read():
        return run(test, instant, extra_args, tag + ".sem")
    cases = {}
    seed = None
    if test["gtest"] and os.path.exists(report):
        try:
            data = json.load(open(report))
            seed = data.get("random_seed")
            for suite in data.get("testsuites", []):
                for case in suite.get("testsuite", []):
                    if case.get("result") == "SKIPPED" or case.get("status") == "NOTRUN":
                        continue
                    cases["%s.%s" % (suite["name"], case["name"])] = not case.get("failures")
        except (ValueError, KeyError):
            cases = {}
    # The program as one more case: a failure outside the cases (no report, a crash, a time-out, a leak
    # found at the end) fails it.
    cases["(the program)"] = rc == 0 or (bool(cases) and not all(cases.values()))
    if seed is None:
        m = re.search(rb"Randomizing tests' orders with a seed of (\d+)", open(base + ".log", "rb").read())
        seed = int(m.group(1)) if m else None
    return {"cases": cases, "took": took, "seed": seed, "rc": rc}


results = {}  # (test name, instant) -> run result
order = sorted(((t, i) for t in tests for i in INSTANTS
                if i == UNFAKED or t["name"] not in programs_left_out),
               key=lambda ti: (-cost.get(ti[0]["name"], 60.0), INSTANTS.index(ti[1])))
print("Clock sweep of %s: %d tests at %d instants (%s), %d at a time" %
      (build, len(tests), len(INSTANTS), ", ".join(INSTANTS), jobs), flush=True)
if left_out or programs_left_out:
    print("Kept out of the sweep (run without faketime only where a program):")
    for name, why in sorted(left_out.items()) + sorted(programs_left_out.items()):
        print("  %s: %s" % (name, why))
if not_built:
    print("Not built, left out: %s" % ", ".join(not_built))
sweep_start = time.monotonic()
done = 0
with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
    futures = {pool.submit(run, t, i): (t, i) for t, i in order}
    for future in concurrent.futures.as_completed(futures):
        t, i = futures[future]
        r = future.result()
        results[(t["name"], i)] = r
        done += 1
        failed = sorted(c for c, ok in r["cases"].items() if not ok)
        with print_lock:
            print("[%d/%d] %-24s %-22s %6.0f s  %s" %
                  (done, len(futures), t["name"], i, r["took"],
                   "ok" if not failed else "FAILED: " + ", ".join(failed[:4]) +
                   (" ..." if len(failed) > 4 else "")), flush=True)

# ---- per case ----
by_case = {}  # (test, case) -> {instant: passed}
for (name, instant), r in results.items():
    for case, ok in r["cases"].items():
        by_case.setdefault((name, case), {})[instant] = ok

faked = INSTANTS[1:]
suspects = {}  # (test, case) -> instants where it failed
everywhere, faketime_only = [], []
for key, seen in sorted(by_case.items()):
    fails = [i for i in INSTANTS if i in seen and not seen[i]]
    if not fails:
        continue
    passes = [i for i in INSTANTS if seen.get(i)]
    if not passes:
        everywhere.append(key)
    elif seen.get(UNFAKED) and all(not seen.get(i, True) for i in faked):
        faketime_only.append(key)
    else:
        suspects[key] = fails

# Each program with a suspect runs again at the instants where its cases failed, in the same order.
again = {}
programs = {}
for (name, case), fails in suspects.items():
    for instant in fails:
        programs.setdefault((name, instant), []).append(case)
if programs:
    print("Running again where cases failed at some instants only: %d runs" % len(programs), flush=True)
with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
    futures = {}
    for (name, instant) in programs:
        t = next(t for t in tests if t["name"] == name)
        seed = results[(name, instant)]["seed"]
        extra = ["--gtest_random_seed=%d" % seed] if (t["gtest"] and seed) else []
        futures[pool.submit(run, t, instant, extra, ".again")] = (name, instant)
    for future in concurrent.futures.as_completed(futures):
        again[futures[future]] = future.result()

clock, chance = [], []
for (name, case), fails in sorted(suspects.items()):
    confirmed = [i for i in fails if not again[(name, i)]["cases"].get(case, again[(name, i)]["rc"] == 0)]
    (clock if confirmed else chance).append((name, case, fails, confirmed))


def short(instants):
    return ", ".join(instants)


print()
print("Swept in %.0f s." % (time.monotonic() - sweep_start))
print("Clock-dependent cases (pass at some instants, fail at others, and fail again there): %d" % len(clock))
for name, case, fails, confirmed in clock:
    print("  %s  %s  fails at: %s" % (name, case, short(confirmed)))
print("Cases that failed at an instant and passed when their program ran again there (by chance): %d"
      % len(chance))
for name, case, fails, _ in chance:
    print("  %s  %s  failed once at: %s" % (name, case, short(fails)))
print("Cases that fail at every instant under faketime and pass without it: %d" % len(faketime_only))
for name, case in faketime_only:
    print("  %s  %s" % (name, case))
print("Cases that fail at every instant, with faketime and without: %d" % len(everywhere))
for name, case in everywhere:
    print("  %s  %s" % (name, case))
print("Cases compared: %d in %d tests." % (len(by_case), len(tests)))
sys.exit(1 if clock else 2 if (chance or faketime_only or everywhere or not_built) else 0)
PY
