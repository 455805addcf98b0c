#!/usr/bin/env bash
# The format check stops a run on tracked files that are no part of the project, naming each, and
# passes a tree that has none. Run on a small repository of its own with the real script.
set -euo pipefail
SOURCE_DIR=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
git init -q .
mkdir -p scripts src/foundation tests
cp "$SOURCE_DIR/scripts/format.sh" scripts/
cp "$SOURCE_DIR/.clang-format" .
printf 'int Answer();\n' > src/foundation/Answer.h
printf 'cmake_minimum_required(VERSION 3.16)\n' > CMakeLists.txt
printf '# x\n' > README.md
git add -A
git -c user.name=t -c user.email=t@t commit -q -m tree

fail() { echo "FAIL: $*" >&2; exit 1; }
bash scripts/format.sh --check > out.txt 2>&1 || fail "a clean tree was refused: $(cat out.txt)"

# The strays that came in through merges: a "0" at the root, CTest's folder, a log deep in a folder.
mkdir -p Testing/Temporary
printf '22000.00\n' > 0
printf 'x\n' > Testing/Temporary/LastTest.log
printf 'x\n' > tests/prog2.log
git add -f 0 Testing/Temporary/LastTest.log tests/prog2.log
git -c user.name=t -c user.email=t@t commit -q -m strays
rm -f out.txt
if bash scripts/format.sh --check > out.txt 2>&1; then fail "strays passed the check"; fi
for f in 0 Testing/Temporary/LastTest.log tests/prog2.log; do
  grep -qx "$f" out.txt || fail "the check did not name $f: $(cat out.txt)"
done
# A file that is not tracked is not the check's business.
git rm -q --cached 0 Testing/Temporary/LastTest.log tests/prog2.log
git -c user.name=t -c user.email=t@t commit -q -m clean
bash scripts/format.sh --check > out.txt 2>&1 || fail "an untracked leftover was refused: $(cat out.txt)"
echo "stray check: ok"
