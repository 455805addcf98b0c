#!/usr/bin/env bash
# Formats the C++ sources with the checked-in .clang-format.
#   scripts/format.sh           reformats every file in place
#   scripts/format.sh --check   changes nothing; lists the files that differ and exits 1 if any do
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
