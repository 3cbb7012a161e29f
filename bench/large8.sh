#!/usr/bin/env bash
# 8-bit against 24-bit output of one large picture, with vexelto-cli
# (release build): wall time, processor time and peak memory for a 20000 ×
# 20000 RGBA picture (colour waves under noise and a soft alpha, about 1 GB
# as PNG, made once by bench/large_picture.py), the depths taken in turn.
# Then the 8-bit quality on the pictures of the pngquant comparison in
# bench/compare-peers.sh: PSNR against each picture composited over #808080,
# for this build and, when BEFORE names an older vexelto-cli, for that one
# too, with the number of BMP files the two wrote byte for byte alike.
# Appends the figures to bench/RESULTS.md.
#
# Usage: bench/large8.sh [RUNS]         (runs of each depth, default 3)
# Environment: WORK (scratch folder on the disk to measure, default
# /var/tmp/vexelto-large8), SIDE (default 20000), BUILD and CLI (see
# release-cli.sh), BEFORE (an older vexelto-cli, timed at 8 bits in the same
# turns, and its quality), VEXELTO_CONFORMANCE_DIR (default
# ../shared/testdata/png-conformance).
set -euo pipefail
source "$(dirname "$0")/release-cli.sh"
source "$root/bench/quality-corpus.sh"
runs=${1:-3}
work=${WORK:-/var/tmp/vexelto-large8}
side=${SIDE:-20000}
large=$work/large$side
conformance=${VEXELTO_CONFORMANCE_DIR:-$root/../shared/testdata/png-conformance}
mkdir -p "$large"
[ -s "$large/rgba.png" ] || "$py" "$root/bench/large_picture.py" "$large/rgba.png" "$side"

# ---- time and peak memory: wall, user, system seconds and KiB per run ----
convert_large() { # depth cli record
  rm -rf "$work/out" && mkdir -p "$work/out"
  /usr/bin/time -f "%e %U %S %M" -a -o "$work/$3" "$2" -q -y -d "$1" "$large" "$work/out" > /dev/null
}
rm -f "$work"/time-*
loadBefore=$(cut -d' ' -f1 /proc/loadavg)
for i in $(seq "$runs"); do
  convert_large 24 "$CLI" time-24
  convert_large 8 "$CLI" time-8
  if [ -n "${BEFORE:-}" ]; then convert_large 8 "$BEFORE" time-before-8; fi
done
loadAfter=$(cut -d' ' -f1 /proc/loadavg)
rm -rf "$work/out"

# ---- 8-bit quality ----
quality=$work/quality
make_plasma_corpus "$quality/corpus" "$(nproc)"
make_quality_composites "$quality/corpus" "$conformance" "$quality/composite"
rm -rf "$quality/after" "$quality/before"
"$CLI" -q -y -d 8 "$quality/composite" "$quality/after"
[ -n "${BEFORE:-}" ] && "$BEFORE" -q -y -d 8 "$quality/composite" "$quality/before"

"$py" - "$work" "$side" "$runs" "$loadBefore" "$loadAfter" "$root/bench" <<'PY' | tee "$work/report.md"
import datetime, filecmp, os, sys
work, side, runs, load_before, load_after, bench = sys.argv[1:]
sys.path.insert(0, bench)
from quality8 import load, psnr

def runs_of(name):
    path = f"{work}/{name}"
    return [list(map(float, line.split())) for line in open(path) if line.strip()] if os.path.exists(path) else []

def best(name):  # the fastest run's wall and processor time, and the largest peak of all runs
    rows = runs_of(name)
    fastest = min(rows, key=lambda r: r[0])
    return fastest[0], fastest[1] + fastest[2], max(r[3] for r in rows) / 1024, len(rows)

cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
print(f"\n## Large 8-bit pictures — {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC — {cpu}\n")
print(f"Load average (1 minute) before the timings {load_before}, after {load_after}.\n")
print(f"One {side} × {side} RGBA picture (bench/large_picture.py), vexelto-cli on one image; the fastest of "
      f"{runs} runs, the depths taken in turn; peak memory is the largest maximum resident size of the runs:\n")
print("| depth | wall s | processor s (user + system) | peak memory |")
print("|---|---|---|---|")
rows = {"24 bits": best("time-24"), "8 bits": best("time-8")}
if runs_of("time-before-8"):
    rows["8 bits, BEFORE"] = best("time-before-8")
for label, (wall, processor, peak, _) in rows.items():
    print(f"| {label} | {wall:.1f} | {processor:.1f} | {peak:.1f} MiB |")
w24, p24 = rows["24 bits"][:2]
w8, p8 = rows["8 bits"][:2]
print(f"\n8 bits against 24 bits: {w8 / w24:.2f}x the wall time, {p8 / p24:.2f}x the processor time.")

composite = f"{work}/quality/composite"
names = sorted(n[:-4] for n in os.listdir(composite) if n.endswith(".png"))
after = {n: psnr(load(f"{composite}/{n}.png"), load(f"{work}/quality/after/{n}.bmp")) for n in names}
mean = lambda scores: sum(scores.values()) / len(scores)
print(f"\n8-bit quality on the {len(names)} pictures of the pngquant comparison: mean PSNR {mean(after):.3f} dB", end="")
if os.path.isdir(f"{work}/quality/before"):
    before = {n: psnr(load(f"{composite}/{n}.png"), load(f"{work}/quality/before/{n}.bmp")) for n in names}
    same = sum(filecmp.cmp(f"{work}/quality/after/{n}.bmp", f"{work}/quality/before/{n}.bmp", shallow=False)
               for n in names)
    worst = max(names, key=lambda n: abs(after[n] - before[n]))
    print(f", BEFORE {mean(before):.3f} dB; largest difference of one picture {after[worst] - before[worst]:+.3f} dB "
          f"({worst}); {same} of {len(names)} BMP files byte for byte alike", end="")
print(".")
PY
cat "$work/report.md" >> "$root/bench/RESULTS.md"
