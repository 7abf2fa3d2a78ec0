#!/usr/bin/env bash
# Renders the application icon data/icons/lumatrove.svg into the PNG sizes desktops ask for.
# Run it after changing the SVG and commit the PNGs; building does not need it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
command -v rsvg-convert >/dev/null || bash "$root/scripts/install-deps.sh" librsvg2-bin
for size in 16 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$root/data/icons/lumatrove.svg" \
    -o "$root/data/icons/lumatrove-$size.png"
done
