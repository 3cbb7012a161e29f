#!/usr/bin/env bash
# Output-file benchmarks of vexelto-cli (release build), with hyperfine:
#  1. 62 mixed pictures (12 × 2560×1600 photos-like, 25 icons, 25 palette
#     pictures) to 24-bit BMP on all cores: into a folder on the disk that
#     holds WORK, into a memory file system (tmpfs), and ImageMagick's
#     mogrify into the disk folder. Every file vexelto reports written is
#     synced; the tmpfs run shows what the conversion costs without the disk.
#  2. One 12000 × 12000 picture to a 24-bit BMP: time and peak memory.
# Appends the figures to bench/RESULTS.md.
#
# Usage: bench/output-files.sh [RUNS]        (hyperfine runs, default 7)
# Environment: WORK (scratch folder on the disk to measure, default
# /var/tmp/vexelto-output), BUILD (default build), CLI (a vexelto-cli to time
# instead of BUILD's), BEFORE (an older vexelto-cli timed beside it).
set -euo pipefail
source "$(dirname "$0")/release-cli.sh"
runs=${1:-7}
work=${WORK:-/var/tmp/vexelto-output}
corpus=$work/mixed
huge=$work/huge
mkdir -p "$corpus" "$huge"

# ---- pictures (made once, reused) ----
if [ "$(find "$corpus" -name '*.png' | wc -l)" -ne 62 ]; then
  rm -f "$corpus"/*.png
  for i in $(seq 1 6); do
    convert -seed "$i" -size 2560x1600 plasma:fractal -depth 8 "png24:$corpus/photo$i.png"
    convert -seed "$i" -size 2560x1600 plasma:fractal \
      \( -seed $((i + 50)) -size 2560x1600 plasma:fractal -colorspace gray \) \
      -alpha off -compose copy_opacity -composite -depth 8 "png32:$corpus/photo-alpha$i.png"
  done
  for i in $(seq 1 25); do
    size=$((16 << (i % 5)))
    convert -seed "$((i + 100))" -size "${size}x${size}" radial-gradient:'rgba(255,0,0,1)-rgba(0,0,255,0)' \
      -depth 8 "png32:$corpus/icon$i.png"
    convert -seed "$((i + 200))" -size "$((64 * i))x$((40 * i))" plasma:fractal -colors $((2 + i * 10)) \
      "png8:$corpus/palette$i.png"
  done
fi
if [ ! -s "$huge/huge.png" ]; then
  "$py" - "$huge/huge.png" <<'PY'
import sys
import numpy as np
from PIL import Image
y, x = np.mgrid[0:12000, 0:12000].astype(np.float32)
rng = np.random.default_rng(7)
rgb = np.stack([(x / 47) % 256, (y / 47) % 256, ((x + y) / 94) % 256], axis=-1)
rgb += rng.normal(0, 6, rgb.shape).astype(np.float32)
Image.fromarray(np.clip(rgb, 0, 255).astype(np.uint8), "RGB").save(sys.argv[1], compress_level=6)
PY
fi

# ---- the mixed corpus: disk, memory, ImageMagick ----
tmpfs=$work/tmpfs
mkdir -p "$tmpfs"
mountpoint -q "$tmpfs" || mount -t tmpfs -o size=2g tmpfs "$tmpfs"
fresh() { echo "rm -rf $1 && mkdir -p $1"; }
commands=(--prepare "$(fresh "$work/out-disk")" -n vexelto-disk "$CLI -q -y -d 24 $corpus $work/out-disk"
          --prepare "$(fresh "$tmpfs/out")" -n vexelto-tmpfs "$CLI -q -y -d 24 $corpus $tmpfs/out"
          --prepare "$(fresh "$work/out-im")" -n imagemagick-disk
          "mogrify -path $work/out-im -background '#808080' -alpha remove -type TrueColor -format bmp $corpus/*.png")
if [ -n "${BEFORE:-}" ]; then
  commands+=(--prepare "$(fresh "$work/out-before")" -n before-disk "$BEFORE -q -y -d 24 $corpus $work/out-before"
             --prepare "$(fresh "$tmpfs/out")" -n before-tmpfs "$BEFORE -q -y -d 24 $corpus $tmpfs/out")
fi
load=$(cut -d' ' -f1 /proc/loadavg)
hyperfine --warmup 1 --runs "$runs" --export-json "$work/mixed.json" "${commands[@]}"

# ---- one huge picture: time and peak memory ----
hugeCommands=(--prepare "$(fresh "$work/out-huge")" -n vexelto-huge "$CLI -q -y -d 24 $huge $work/out-huge")
[ -n "${BEFORE:-}" ] && hugeCommands+=(--prepare "$(fresh "$work/out-huge")" -n before-huge
                                         "$BEFORE -q -y -d 24 $huge $work/out-huge")
hyperfine --warmup 1 --runs "$runs" --export-json "$work/huge.json" "${hugeCommands[@]}"
peak() { rm -rf "$2"; mkdir -p "$2"; /usr/bin/time -f %M -o "$work/rss" bash -c "$1" > /dev/null 2>&1; cat "$work/rss"; }
rssHuge=$(peak "$CLI -q -y -d 24 $huge $work/out-huge" "$work/out-huge")
rssHugeBefore=$([ -n "${BEFORE:-}" ] && peak "$BEFORE -q -y -d 24 $huge $work/out-huge" "$work/out-huge" || echo 0)
rssMixed=$(peak "$CLI -q -y -d 24 $corpus $work/out-disk" "$work/out-disk")
rssMixedIm=$(peak "mogrify -path $work/out-im -background '#808080' -alpha remove -type TrueColor -format bmp $corpus/*.png" "$work/out-im")
umount "$tmpfs" || true

"$py" - "$work" "$load" "$rssHuge" "$rssHugeBefore" "$rssMixed" "$rssMixedIm" <<'PY' | tee "$work/report.md"
import json, sys, datetime
work, load, rss_huge, rss_huge_before, rss_mixed, rss_im = sys.argv[1:]
def results(name):
    return {r["command"]: r for r in json.load(open(f"{work}/{name}.json"))["results"]}
m, h = results("mixed"), results("huge")
cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
mib = lambda kb: f"{int(kb) / 1024:.1f} MiB"
print(f"\n## Output files — {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC — {cpu}\n")
print(f"Load average (1 minute) before the timings: {load}. Mean ± standard deviation of the runs.\n")
print("62 mixed pictures to 24-bit BMP, all cores:\n")
print("| command | seconds | against vexelto into tmpfs |")
print("|---|---|---|")
for k, r in m.items():
    print(f"| {k} | {r['mean']:.3f} ± {r['stddev']:.3f} | {r['mean'] / m['vexelto-tmpfs']['mean']:.2f}x |")
print(f"\nPeak memory on the mixed pictures: vexelto {mib(rss_mixed)}, ImageMagick mogrify {mib(rss_im)}.\n")
print("One 12000 × 12000 picture to a 24-bit BMP:\n")
print("| command | seconds | peak memory |")
print("|---|---|---|")
for k, r in h.items():
    rss = rss_huge if k == "vexelto-huge" else rss_huge_before
    print(f"| {k} | {r['mean']:.3f} ± {r['stddev']:.3f} | {mib(rss)} |")
PY
cat "$work/report.md" >> "$root/bench/RESULTS.md"
