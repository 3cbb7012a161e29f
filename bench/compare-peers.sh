#!/usr/bin/env bash
# Times Vexelto against ImageMagick, GraphicsMagick and Pillow on a fixed
# corpus (ImageMagick plasma, 12 RGB + 12 RGBA at 1920x1080, fixed seeds),
# compares the 8-bit output with pngquant's (quality and time), prints the
# figures and appends them with the date to bench/RESULTS.md.
#
# Usage: bench/compare-peers.sh [RUNS]      (RUNS: hyperfine runs, default 3)
# Environment: WORK (scratch folder, default /tmp/vexelto-peers), BUILD
# (build folder, default build-bench), JOBS (threads, default nproc),
# VEXELTO_CONFORMANCE_DIR (PNG conformance pictures, default
# ../shared/testdata/png-conformance; its pictures with more than 256 colours
# join the pngquant comparison).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-3}
work=${WORK:-/tmp/vexelto-peers}
build=${BUILD:-$root/build-bench}
jobs=${JOBS:-$(nproc)}
corpus=$work/corpus
py=/usr/bin/python3 # Debian's, which has python3-pil

scripts/ensure-packages.sh bench

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVEXELTO_BUILD_TESTS=OFF -DVEXELTO_BUILD_BENCH=ON > /dev/null
cmake --build "$build" -j"$jobs" --target vexelto-bench-convert > /dev/null
driver=$build/bench/vexelto-bench-convert
if cmake --build "$build" -j"$jobs" --target vexelto-cli > /dev/null 2>&1; then
  cli=$build/vexelto-cli
  [ -x "$cli" ] || cli=$build/src/cli/vexelto-cli
  ours24="$cli -q -y -j $jobs -b '#808080' -d 24 $corpus $work/out-vexelto"
  ours8="$cli -q -y -j $jobs -b '#808080' -d 8 $corpus $work/out-vexelto8"
  ours1="$cli -q -y -j 1 -b '#808080' -d 24 $corpus $work/out-vexelto"
  ours8to() { echo "$cli -q -y -j $2 -b '#808080' -d 8 $3 $1 $4"; } # in, jobs, extra options, out
  oursName="vexelto-cli"
else
  echo "vexelto-cli does not build here; timing the imaging library through vexelto-bench-convert" >&2
  ours24="$driver -j $jobs -d 24 $work/out-vexelto $corpus/*.png"
  ours8="$driver -j $jobs -d 8 $work/out-vexelto8 $corpus/*.png"
  ours1="$driver -j 1 -d 24 $work/out-vexelto $corpus/*.png"
  ours8to() { echo "$driver -j $2 -d 8 $3 $4 $1/*.png"; }
  oursName="vexelto-bench-convert"
fi

# ---- corpus (made once, reused) ----
source "$root/bench/quality-corpus.sh"
make_plasma_corpus "$corpus" "$jobs"

fresh() { echo "rm -rf $work/$1 && mkdir -p $work/$1"; }
im24="mogrify -path $work/out-im -background '#808080' -alpha remove -type TrueColor -format bmp $corpus/*.png"
gm24="bash -c 'ls $corpus/*.png | xargs -P $jobs -I{} sh -c \"gm convert \\\"\\\$1\\\" -background \\\"#808080\\\" -flatten -type TrueColor BMP3:$work/out-gm/\\\$(basename \\\"\\\$1\\\" .png).bmp\" _ {}'"
pil24="$py $root/bench/pillow_convert.py $work/out-pil $corpus/*.png"
im8="mogrify -path $work/out-im8 -background '#808080' -alpha remove -dither FloydSteinberg -colors 256 -type Palette -format bmp $corpus/*.png"
bare1="$driver -j 1 --bare-decode $work $corpus/*.png"
memAll="$driver -j $jobs -d 24 --no-write $work $corpus/*.png"
lib1="$driver -j 1 -d 24 --no-write $work $corpus/*.png"

# ---- times ----
loadBefore=$(cut -d' ' -f1 /proc/loadavg)
hyperfine --warmup 1 --runs "$runs" --export-json "$work/all-cores.json" \
  --prepare "$(fresh out-vexelto)" -n vexelto "$ours24" \
  --prepare "$(fresh out-im)" -n imagemagick "$im24" \
  --prepare "$(fresh out-gm)" -n graphicsmagick "$gm24" \
  --prepare "$(fresh out-pil)" -n pillow "$pil24" \
  --prepare "$(fresh out-vexelto8)" -n vexelto-8bit "$ours8" \
  --prepare "$(fresh out-im8)" -n imagemagick-8bit "$im8" \
  --prepare true -n vexelto-in-memory "$memAll"
hyperfine --warmup 1 --runs "$runs" --export-json "$work/one-core.json" \
  --prepare true -n libspng-decode "$bare1" \
  --prepare true -n vexelto-library "$lib1" \
  --prepare "$(fresh out-vexelto)" -n vexelto-1-job "$ours1"

loadAfter=$(cut -d' ' -f1 /proc/loadavg)

# ---- peak memory (kB, maximum resident set) ----
peak() { rm -rf "$2"; mkdir -p "$2"; /usr/bin/time -f %M -o "$work/rss" bash -c "$1" > /dev/null 2>&1; cat "$work/rss"; }
rssOurs=$(peak "$ours24" "$work/out-vexelto")
rssIm=$(peak "$im24" "$work/out-im")

# ---- 8-bit quality: PSNR against each tool's own 24-bit composite ----
psnr() { compare -metric PSNR "$1" "$2" null: 2>&1 | awk "{print \$1}" || true; }
psnrOurs=(); psnrIm=()
for f in rgb01 rgb02 rgba01 rgba02; do
  psnrOurs+=("$(psnr "$work/out-vexelto/$f.bmp" "$work/out-vexelto8/$f.bmp")")
  psnrIm+=("$(psnr "$work/out-im/$f.bmp" "$work/out-im8/$f.bmp")")
done

# ---- 8 bit against pngquant: both get the same opaque picture ----
pq=$work/pngquant
conformance=${VEXELTO_CONFORMANCE_DIR:-$root/../shared/testdata/png-conformance}
mkdir -p "$pq/timing"
make_quality_composites "$corpus" "$conformance" "$pq/composite"
for f in rgb01 rgba01 rgb02 rgba02; do cp "$pq/composite/$f.png" "$pq/timing/"; done
for d in ours ours-none ours-time pngquant pngquant-nofs pngquant-time; do rm -rf "${pq:?}/$d"; mkdir -p "$pq/$d"; done
bash -c "$(ours8to "$pq/composite" "$jobs" "" "$pq/ours")"
bash -c "$(ours8to "$pq/composite" "$jobs" "--dither none" "$pq/ours-none")"
export pq
find "$pq/composite" -name '*.png' -print0 | xargs -0 -P "$jobs" -n 1 bash -c \
  'pngquant --force --output "$pq/pngquant/$(basename "$0")" "$0" && pngquant --nofs --force --output "$pq/pngquant-nofs/$(basename "$0")" "$0"'
# Turn about, so both tools meet the same load from other processes; the
# report takes each tool's fastest run.
rm -f "$pq/time-ours" "$pq/time-pngquant"
for i in $(seq $((runs + 1))); do
  /usr/bin/time -f "%e %U %S" -a -o "$pq/time-ours" bash -c "$(ours8to "$pq/timing" 1 "" "$pq/ours-time")"
  OMP_NUM_THREADS=1 /usr/bin/time -f "%e %U %S" -a -o "$pq/time-pngquant" bash -c \
    "for f in $pq/timing/*.png; do pngquant --force --output $pq/pngquant-time/\$(basename \$f) \$f; done"
done

# ---- report ----
"$py" - "$work" "$rssOurs" "$rssIm" "${psnrOurs[*]}" "${psnrIm[*]}" "$oursName" "$jobs" "$loadBefore" "$loadAfter" <<'PY' | tee "$work/report.md"
import json, sys, datetime, platform, subprocess
work, rss_ours, rss_im, ps_ours, ps_im, ours_name, jobs, load_before, load_after = sys.argv[1:]
def means(name):
    return {r["command"]: r["mean"] for r in json.load(open(f"{work}/{name}.json"))["results"]}
a, o = means("all-cores"), means("one-core")
avg = lambda s: sum(map(float, s.split())) / len(s.split())
cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
print(f"\n## {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC — {cpu}, {jobs} threads, {ours_name}\n")
print(f"Load average (1 minute) before the timings {load_before}, after {load_after}.\n")
print("24 images (12 RGB + 12 RGBA, 1920x1080), 24-bit BMP over #808080, all cores:\n")
print("| tool | seconds | Vexelto is faster by |")
print("|---|---|---|")
for k in ["vexelto", "imagemagick", "graphicsmagick", "pillow"]:
    print(f"| {k} | {a[k]:.3f} | {a[k] / a['vexelto']:.2f}x |")
print(f"\n8 bit dithered, all cores: vexelto {a['vexelto-8bit']:.3f} s, ImageMagick -colors 256 "
      f"{a['imagemagick-8bit']:.3f} s ({a['imagemagick-8bit'] / a['vexelto-8bit']:.2f}x); PSNR against the 24-bit "
      f"composite (4 images): vexelto {avg(ps_ours):.2f} dB, ImageMagick {avg(ps_im):.2f} dB")
print(f"\nAll cores, the BMP files built in memory but not written (vexelto-bench-convert --no-write): "
      f"{a['vexelto-in-memory']:.3f} s, {a['imagemagick'] / a['vexelto-in-memory']:.2f}x ImageMagick")
per = lambda k: o[k] / 24 * 1000
print(f"\nOne thread, per image: libspng bare decode {per('libspng-decode'):.1f} ms, Vexelto library (BMP in memory) "
      f"{per('vexelto-library'):.1f} ms ({o['vexelto-library'] / o['libspng-decode']:.2f}x), with writing the file "
      f"{per('vexelto-1-job'):.1f} ms ({o['vexelto-1-job'] / o['libspng-decode']:.2f}x)")
print(f"\nPeak memory (max RSS): vexelto {int(rss_ours) // 1024} MiB, ImageMagick mogrify {int(rss_im) // 1024} MiB "
      f"({int(rss_ours) / int(rss_im):.2f}x)")
PY
"$py" "$root/bench/quality8.py" "$pq" | tee -a "$work/report.md"
cat "$work/report.md" >> "$root/bench/RESULTS.md"
