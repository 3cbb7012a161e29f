#!/usr/bin/env bash
# Time and peak memory (maximum resident set) of every BMP kind of
# vexelto-cli (release build) for one 6000 × 4000 RGBA picture, stored
# plainly and interlaced, on one job. Prints a Markdown table; README's "BMP
# kinds" gives the estimates to hold them against (the program alone takes
# about 10 MiB).
#
# Usage: bench/kinds.sh
# Environment: WORK (scratch folder, default /var/tmp/vexelto-kinds), BUILD
# (default build), CLI (a vexelto-cli to measure instead of BUILD's).
set -euo pipefail
source "$(dirname "$0")/release-cli.sh"
work=${WORK:-/var/tmp/vexelto-kinds}
mkdir -p "$work/plain" "$work/interlaced"
if [ ! -s "$work/plain/big.png" ]; then
  "$py" - "$work/plain/big.png" <<'PY'
import sys
import numpy as np
from PIL import Image
w, h = 6000, 4000
y, x = np.mgrid[0:h, 0:w]
rgba = np.dstack([x * 255 // (w - 1), y * 255 // (h - 1), (x + y) % 256,
                  np.where(x % 7 == 0, 0, 255 - y % 97)]).astype(np.uint8)
Image.fromarray(rgba, "RGBA").save(sys.argv[1])
PY
  convert "$work/plain/big.png" -interlace PNG "$work/interlaced/big.png"
fi

echo "| Kind | plain: time, peak | interlaced: time, peak |"
echo "|---|---|---|"
for kind in "-d 1" "-d 1 --dither none" "-d 4" "-d 8" "-d 16" "-d 16 --dither none" \
            "-d 16 --format rgb555" "-d 24" "-d 32" "-d 32 --alpha keep" "-d 24 --top-down"; do
  line="| \`$kind\` |"
  for source in plain interlaced; do
    rm -rf "$work/out"
    # shellcheck disable=SC2086 # the kind is several words
    /usr/bin/time -f "%e %M" -o "$work/time" "$CLI" -q -y -j 1 $kind "$work/$source" "$work/out"
    read -r seconds kib < "$work/time"
    line="$line $seconds s, $((kib / 1024)) MiB |"
  done
  echo "$line"
done
rm -rf "$work/out"
