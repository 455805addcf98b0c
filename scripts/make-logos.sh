#!/usr/bin/env bash
# Draws the Varnok logos from their vector sources (src/shell/res/logo/*.svg) into the pictures the
# program carries (src/shell/res/prod/varnok_N.png at 1x and varnok_N@2x.png for high-DPI screens).
# Only needed after a change of a source; the pictures are checked in. Needs rsvg-convert (Debian's
# librsvg2-bin) and the Noto Sans CJK font that scripts/install-deps.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v rsvg-convert > /dev/null; then
  echo "rsvg-convert not found: apt-get install librsvg2-bin" >&2
  exit 2
fi

for svg in src/shell/res/logo/varnok_*.svg; do
  name=$(basename "$svg" .svg)
  # The designed size is the source's own width and height.
  width=$(sed -n 's/.*<svg[^>]* width="\([0-9]*\)".*/\1/p' "$svg" | head -n 1)
  height=$(sed -n 's/.*<svg[^>]* height="\([0-9]*\)".*/\1/p' "$svg" | head -n 1)
  rsvg-convert -w "$width" -h "$height" "$svg" -o "src/shell/res/prod/$name.png"
  rsvg-convert -w $((width * 2)) -h $((height * 2)) "$svg" -o "src/shell/res/prod/$name@2x.png"
  echo "$name: ${width}x${height} and @2x"
done
