#!/usr/bin/env bash
# The README stays readable in any viewer: no line of it passes 500 characters (characters, not bytes:
# its Korean captions take three bytes each). Names each longer line with its length and exits 1 when
# there is one.
#   bash tests/ReadmeLines.sh <project>
set -euo pipefail
readme="$1/README.md"
export LC_ALL=C.UTF-8
max=500
bad=0
n=0
while IFS= read -r line || [ -n "$line" ]; do
  n=$((n + 1))
  if [ "${#line}" -gt "$max" ]; then
    echo "README.md:$n: ${#line} characters (at most $max): ${line:0:60}..." >&2
    bad=1
  fi
done < "$readme"
exit "$bad"
