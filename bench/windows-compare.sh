#!/usr/bin/env bash
# The Windows vexelto-cli.exe, run under wine, against the Linux build on the same
# machine: what they write must be the same bytes, for the conformance pictures and a
# mixed corpus at 8, 24 and 32 bits; and the time each takes (best of RUNS), with
# wine's start-up and a dry run (listing and deciding, nothing written) apart, to show
# where wine's extra time goes. Prints a summary; exits 1 at the first difference.
#
# Usage: bench/windows-compare.sh [RUNS]
# Environment: WORK (scratch folder, default /tmp/vexelto-windows-compare), BUILD and
# CLI as for the other benchmarks (the Linux release build).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/release-cli.sh"
runs=${1:-3}
work=${WORK:-/tmp/vexelto-windows-compare}
conformance=${VEXELTO_CONFORMANCE_DIR:-$root/../shared/testdata/png-conformance}

scripts/windows/build.sh vexelto-cli > /dev/null
exe="$root/build-windows/vexelto-cli.exe"
# The build's own wine command: its prefix and the DLL folders.
mapfile -t emulator < <(sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:STRING=//p' build-windows/CMakeCache.txt | tr ';' '\n')
export WINEPREFIX="${emulator[2]}"
trap '/usr/lib/wine/wineserver -k 2> /dev/null || true' EXIT
windows_cli() { "${emulator[@]}" "$exe" "$@"; }
linux_cli() { "$CLI" "$@"; }

mkdir -p "$work"
if [ ! -f "$work/mixed/.made" ]; then
  rm -rf "$work/mixed"
  # Every colour type, partial alpha, palettes with transparency; 400 small, 6 large.
  "$py" bench/soak_images.py make "$work/mixed" 400 6 2400x1600 28
  touch "$work/mixed/.made"
fi
corpora=("$conformance/pngsuite" "$conformance/testpngs" "$work/mixed")

# convert SIDE FOLDER OUT [OPTION...]: the files of FOLDER into OUT; damaged
# pictures fail on purpose, so --keep-going.
convert_with() {
  local side=$1 folder=$2 out=$3
  shift 3
  rm -rf "$out" && mkdir -p "$out"
  if [ "$side" = windows ]; then
    windows_cli -q -y --keep-going "$@" "Z:$folder" "Z:$out" > /dev/null 2>&1 || true
  else
    linux_cli -q -y --keep-going "$@" "$folder" "$out" > /dev/null 2>&1 || true
  fi
}

compared=0
for folder in "${corpora[@]}"; do
  for depth in 8 24 32; do
    convert_with linux "$folder" "$work/linux" -d "$depth"
    convert_with windows "$folder" "$work/windows" -d "$depth"
    if ! diff -r "$work/linux" "$work/windows" > "$work/diff.txt"; then
      echo "DIFFER: $folder at $depth bits" >&2
      head -5 "$work/diff.txt" >&2
      exit 1
    fi
    n=$(find "$work/linux" -name '*.bmp' | wc -l)
    [ "$n" -gt 0 ] || { echo "nothing written for $folder at $depth bits" >&2; exit 1; }
    compared=$((compared + n))
    echo "same bytes: $(basename "$folder") at $depth bits, $n BMP files"
  done
done
echo "same bytes: $compared BMP files in all"

# best SIDE COMMAND...: the shortest wall time of RUNS runs, in seconds.
best() {
  local side=$1 best="" t start
  shift
  for _ in $(seq "$runs"); do
    start=$(date +%s.%N)
    "$@"
    t=$(echo "$(date +%s.%N) - $start" | bc)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
  done
  printf '%.3f' "$best"
}
windows_cli --version > /dev/null 2>&1 # the prefix and the wineserver are up
# The version line goes nowhere; best's own figure is what is kept.
version_of() { "$1" --version > /dev/null; }
startup_linux=$(best linux version_of linux_cli)
startup_windows=$(best windows version_of windows_cli)
echo "start-up (--version): linux ${startup_linux}s, windows under wine ${startup_windows}s"
for folder in "${corpora[@]}"; do
  name=$(basename "$folder")
  for mode in dry-run convert; do
    options=(-d 24)
    [ $mode = dry-run ] && options+=(-n)
    l=$(best linux convert_with linux "$folder" "$work/linux" "${options[@]}")
    w=$(best windows convert_with windows "$folder" "$work/windows" "${options[@]}")
    echo "$name $mode (24 bits, $(find "$folder" -maxdepth 1 -name '*.png' | wc -l) files):" \
         "linux ${l}s, windows under wine ${w}s, ratio $(echo "scale=2; $w / $l" | bc)"
  done
done
