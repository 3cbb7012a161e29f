#!/usr/bin/env bash
# Incremental runs of vexelto-cli (release build), with hyperfine: a tree of
# 10,000 small PNG pictures (100 folders of 100, made once by this script)
# converted with -r into an empty folder (the first run), against a second
# run with --newer over the unchanged tree, which writes nothing. Both on the
# disk that holds WORK and in a memory file system (tmpfs), where the first
# run pays no disk syncs and the ratio is hardest to meet. Appends the
# figures to bench/RESULTS.md.
#
# Usage: bench/incremental.sh [RUNS]          (hyperfine runs, default 5)
# Environment: WORK (scratch folder on the disk, default
# /var/tmp/vexelto-incremental), BUILD (default build), CLI (a vexelto-cli to
# time instead of BUILD's).
set -euo pipefail
source "$(dirname "$0")/release-cli.sh"
runs=${1:-5}
work=${WORK:-/var/tmp/vexelto-incremental}
tree=$work/tree
mkdir -p "$tree"

# ---- 10,000 pictures of 32×32 in 100 folders, each different (made once) ----
if [ "$(find "$tree" -name '*.png' | wc -l)" -ne 10000 ]; then
  rm -rf "$tree" && mkdir -p "$tree"
  "$py" - "$tree" <<'PY'
import os, sys
from PIL import Image
tree = sys.argv[1]
for f in range(100):
    folder = os.path.join(tree, f"set{f // 10}", f"part{f % 10:02d}")
    os.makedirs(folder, exist_ok=True)
    for i in range(100):
        n = f * 100 + i
        image = Image.new("RGBA", (32, 32))
        image.putdata([((x * 8 + n) % 256, (y * 8 + n // 7) % 256, (x * y + n) % 256, 255 if x < 24 else 128)
                       for y in range(32) for x in range(32)])
        image.save(os.path.join(folder, f"sprite{i:03d}.png"))
PY
fi

tmpfs=$work/tmpfs
mkdir -p "$tmpfs"
mountpoint -q "$tmpfs" || mount -t tmpfs -o size=1g tmpfs "$tmpfs"
trap 'umount "$tmpfs" 2> /dev/null || true' EXIT

# The second run must write nothing and count every file as up to date.
for out in "$work/out" "$tmpfs/out"; do
  rm -rf "$out"
  "$CLI" -q -y -r "$tree" "$out"
  said=$("$CLI" -r --newer "$tree" "$out")
  [ "$said" = "0 images converted, 10000 already up to date!" ] || { echo "second run said: $said" >&2; exit 1; }
done

load=$(cut -d' ' -f1 /proc/loadavg)
commands=()
for place in disk tmpfs; do
  out=$work/out
  [ "$place" = tmpfs ] && out=$tmpfs/out
  commands+=(--prepare "rm -rf $out" -n "first-$place" "$CLI -q -y -r $tree $out"
             --prepare "true" -n "newer-$place" "$CLI -q -r --newer $tree $out")
done
# The first run of each place leaves the tree the --newer run after it finds.
hyperfine --warmup 1 --runs "$runs" --export-json "$work/incremental.json" "${commands[@]}"

"$py" - "$work" "$load" <<'PY' | tee "$work/report.md"
import json, sys, datetime
work, load = sys.argv[1:]
r = {x["command"]: x for x in json.load(open(f"{work}/incremental.json"))["results"]}
cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
print(f"\n## Incremental runs — {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC — {cpu}\n")
print(f"Load average (1 minute) before the timings: {load}. Mean ± standard deviation of the runs.\n")
print("10,000 PNG pictures of 32×32 in 100 folders, `-r` to 24-bit BMP on all cores; the first run into an")
print("empty folder, the second with `--newer` over the unchanged tree (it writes nothing):\n")
print("| where | first run, s | second run (--newer), s | second / first |")
print("|---|---|---|---|")
for place in ("disk", "tmpfs"):
    first, newer = r[f"first-{place}"], r[f"newer-{place}"]
    print(f"| {place} | {first['mean']:.3f} ± {first['stddev']:.3f} | {newer['mean']:.3f} ± {newer['stddev']:.3f}"
          f" | {100 * newer['mean'] / first['mean']:.1f} % |")
PY
cat "$work/report.md" >> "$root/bench/RESULTS.md"
