#!/usr/bin/env bash
# Converts the same pictures with two vexelto-cli builds and compares what
# they wrote, byte for byte, and what they said: for every folder given, at
# 8, 24 and 32 bits over two backgrounds. Run it when the conversion path
# changes; it prints the first difference and exits 1 when there is one.
#
# Usage: bench/same-output.sh OLD_CLI NEW_CLI FOLDER...
# Environment: WORK (scratch folder, default /tmp/vexelto-same-output)
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: $0 OLD_CLI NEW_CLI FOLDER..." >&2; exit 2; }
old=$1 new=$2
shift 2
work=${WORK:-/tmp/vexelto-same-output}
files=0
for folder in "$@"; do
  for depth in 8 24 32; do
    for background in '#808080' '#FF00C0'; do
      for side in old new; do
        rm -rf "$work/$side"
        mkdir -p "$work/$side"
        cli=$old
        [ $side = new ] && cli=$new
        # Damaged pictures fail on purpose: --keep-going, and the messages are compared.
        "$cli" -q -y --keep-going -d "$depth" -b "$background" "$folder" "$work/$side" \
          > "$work/$side.out" 2> "$work/$side.err" || true
      done
      if ! diff -r "$work/old" "$work/new" > /dev/null || ! cmp -s "$work/old.err" "$work/new.err"; then
        echo "differ: $folder at $depth bits over $background" >&2
        diff -r "$work/old" "$work/new" | head -5 >&2 || true
        diff "$work/old.err" "$work/new.err" | head -5 >&2 || true
        exit 1
      fi
      files=$((files + $(find "$work/new" -name '*.bmp' | wc -l)))
    done
  done
done
echo "same output: $files BMP files compared"
