#!/usr/bin/env bash
# Renders the application icon's PNG sizes from veltranosium.svg (ImageMagick,
# which hands SVG to rsvg-convert). The PNGs are kept in the repository: the
# build and the package use them as they are, with no renderer installed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
convert_cmd="$(command -v convert || true)"
[ -n "$convert_cmd" ] || { echo "convert (ImageMagick) não encontrado" >&2; exit 1; }
for size in 16 24 32 48 64 128 256; do
    # -strip: no dates in the files, so a new rendering of the same drawing is the same file.
    "$convert_cmd" -background none -density 384 "$here/veltranosium.svg" -resize "${size}x${size}" \
        -strip "PNG32:$here/veltranosium-$size.png"
done
