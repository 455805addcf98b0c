#!/usr/bin/env bash
# Formats the C++ sources with the checked-in .clang-format.
#   scripts/format.sh           reformats every file in place
#   scripts/format.sh --check   changes nothing; lists the files that differ, and tracked files that are
#                               no part of the project, and exits 1 if there are any
set -euo pipefail
cd "$(dirname "$0")/.."

mode=fix
case "${1:-}" in
  "") ;;
  --check) mode=check ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

CLANG_FORMAT=${CLANG_FORMAT:-clang-format}
if ! command -v "$CLANG_FORMAT" > /dev/null; then
  echo "$CLANG_FORMAT not found (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

folders=()
for d in src tests bench app platform; do
  [ -d "$d" ] && folders+=("$d")
done
mapfile -d '' files < <(find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) \
  -not -path '*/build*/*' -print0 | sort -z)

if [ "$mode" = fix ]; then
  [ "${#files[@]}" -gt 0 ] && printf '%s\0' "${files[@]}" | xargs -0 -n 20 -P "$(nproc)" "$CLANG_FORMAT" -i --style=file
  exit 0
fi

# A tracked file outside the project's own top-level entries, or a log anywhere, is output of a run
# that a commit swept in (a "0" from a mistyped redirection, CTest's Testing/ folder): it stops the run
# with its name, before it spreads through merges.
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  known='^(\.ci|\.clang-format|\.gitignore|\.gitattributes|CMakeLists\.txt|README\.md|app|bench|cmake|localstack|platform|scripts|src|tests)(/|$)'
  strays=$(git ls-files | { grep -Ev "$known" || true; }; git ls-files | { grep -E '\.log$' || true; })
  if [ -n "$strays" ]; then
    printf '%s\n' "$strays" | sort -u
    echo "these tracked files are not part of the project (output of a build, a test or a shell); git rm them" >&2
    exit 1
  fi
fi

# clang-format names each file that differs in a "<file>:<line>:<col>: error: code should be
# clang-formatted" line of its own.
report=$(printf '%s\0' "${files[@]}" |
  xargs -0 -n 20 -P "$(nproc)" "$CLANG_FORMAT" --style=file --dry-run --Werror --ferror-limit=1 2>&1 || true)
differing=$(printf '%s\n' "$report" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$differing" ]; then
  printf '%s\n' "$differing"
  echo "these files differ from .clang-format; run scripts/format.sh" >&2
  exit 1
fi
if printf '%s\n' "$report" | grep -q .; then
  printf '%s\n' "$report" >&2
  exit 2
fi
exit 0
