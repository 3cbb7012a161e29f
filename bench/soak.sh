#!/usr/bin/env bash
# Soak: 10,000 small PNG images and 50 large ones (4000x3000, spread among
# them) converted by the release vexelto-cli with every job, interrupted with
# SIGINT at a random moment INTERRUPTS times, each time resumed with the files
# that have no BMP file yet (--files-from), then once more to the end.
#
# Checks: every pass ends as interrupted (130, or killed by the signal before
# its run began) or done (0) and leaves no
# hidden temporary file; every BMP file a pass wrote is byte for byte the one
# an uninterrupted run writes; at the end every PNG has its BMP, complete and
# pixel for pixel the PNG over the background as Pillow decodes and composites
# it; resident memory does not grow over the uninterrupted run of all files,
# and no pass needs more than that run. Prints time and peak RSS per pass;
# exits 1 when a check fails.
#
# Usage: bench/soak.sh [INTERRUPTS]      (default 20)
# Environment: WORK (scratch folder, default /tmp/vexelto-soak), BUILD (build
# folder, default build-bench), JOBS (default nproc), SMALL (10000), LARGE
# (50), LARGE_SIZE (4000x3000), SEED (random moments and images, default 1).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
interrupts=${1:-20}
work=${WORK:-/tmp/vexelto-soak}
build=${BUILD:-$root/build-bench}
jobs=${JOBS:-$(nproc)}
small=${SMALL:-10000}
large=${LARGE:-50}
large_size=${LARGE_SIZE:-4000x3000}
seed=${SEED:-1}
background='#406080'
py=/usr/bin/python3 # Debian's, which has python3-pil and python3-numpy

scripts/ensure-packages.sh bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVEXELTO_BUILD_TESTS=OFF > /dev/null
cmake --build "$build" -j"$jobs" --target vexelto-cli > /dev/null
cli=$build/vexelto-cli

corpus=$work/corpus-$small-$large-$large_size-$seed
ref=$work/reference
out=$work/out
mkdir -p "$work"
echo "Images: $small small and $large large ($large_size) in $corpus"
"$py" bench/soak_images.py make "$corpus" "$small" "$large" "$large_size" "$seed"

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
convert_args=(-q -y -j "$jobs" -b "$background" -d 24)

# One pass under /usr/bin/time: "seconds peak_kib status" on standard output;
# the program's messages go to $work/messages.txt. With a delay, the program
# gets SIGINT after that many seconds; with a samples file, its resident
# memory is written there twice a second.
run_pass() { # delay list target [samples]
  local delay=$1 list=$2 target=$3 samples=${4:-} times=$work/time.txt
  # A script's background job starts with SIGINT ignored; the program would
  # keep ignoring it until its run begins. A terminal gives it the default.
  env --default-signal=INT /usr/bin/time -v -o "$times" \
    "$cli" "${convert_args[@]}" -0 --files-from "$list" "$target" 2> "$work/messages.txt" &
  local timer=$!
  if [ -n "$samples" ]; then
    : > "$samples"
    local pid=""
    while [ -z "$pid" ] && kill -0 "$timer" 2> /dev/null; do pid=$(pgrep -P "$timer" -x vexelto-cli || true); done
    while [ -n "$pid" ] && awk '/^VmRSS/ { print $2 }' "/proc/$pid/status" >> "$samples" 2> /dev/null; do sleep 0.5; done
  fi
  if [ "$delay" != 0 ]; then
    sleep "$delay"
    pkill -INT -P "$timer" -x vexelto-cli || true
  fi
  local status=0
  wait "$timer" || status=$?
  # Stopped by the signal itself, before the program began to convert.
  grep -q 'Command terminated by signal' "$times" && status=killed
  local wall rss
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$times")
  rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$times")
  echo "$wall $rss $status"
}

mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

no_temporary_files() { # folder
  local left
  left=$(find "$1" -name '.*' -type f | head -n 3)
  [ -z "$left" ] || fail "temporary files left in $1: $left"
}

missing_list() { # list: the PNG files whose BMP is not in $out yet
  local png name
  : > "$1"
  for png in "$corpus"/*.png; do
    name=${png##*/}
    [ -e "$out/${name%.png}.bmp" ] || printf '%s\0' "$png" >> "$1"
  done
}

# ---- the reference: one uninterrupted run of every file ----
rm -rf "$ref" "$out"
mkdir -p "$ref" "$out"
all=$work/all.list
find "$corpus" -name '*.png' -print0 | sort -z > "$all"
total=$(tr -cd '\0' < "$all" | wc -c)
samples=$work/rss-samples.txt
read -r ref_time ref_rss ref_status < <(run_pass 0 "$all" "$ref" "$samples")
[ "$ref_status" = 0 ] || fail "the uninterrupted run ended with status $ref_status: $(cat "$work/messages.txt")"
no_temporary_files "$ref"
# Flat: the second half of the run needs no more memory than the first.
if [ "$(wc -l < "$samples")" -ge 8 ]; then
  read -r first_half second_half < <(awk '{ v[NR] = $1 } END { for (i = 1; i <= NR; i++) if (i <= NR / 2) { if (v[i] > a) a = v[i] } else if (v[i] > b) b = v[i]; print a + 0, b + 0 }' "$samples")
  echo "resident memory of the uninterrupted run: at most $(mib "$first_half") MiB in its first half, $(mib "$second_half") MiB in its second ($(wc -l < "$samples") samples)"
  [ "$second_half" -le $((first_half * 5 / 4 + 1024)) ] || fail "memory grew during the run"
else
  echo "the uninterrupted run was too short to watch its memory grow"
fi

printf '%-14s %7s %7s %7s %9s %13s\n' pass listed written status seconds "peak RSS MiB"
printf '%-14s %7d %7d %7s %9.1f %13.1f\n' uninterrupted "$total" "$total" "$ref_status" "$ref_time" "$(mib "$ref_rss")"

# ---- interrupted passes, each resuming with what is missing ----
RANDOM=$seed
max_rss=0
list=$work/missing.list
marker=$work/pass-start
for pass in $(seq 1 "$interrupts") final; do
  missing_list "$list"
  count=$(tr -cd '\0' < "$list" | wc -c)
  if [ "$count" = 0 ] && [ "$pass" != final ]; then
    rm -f "$out"/*.bmp # all done before the interrupts were: start over
    missing_list "$list"
    count=$(tr -cd '\0' < "$list" | wc -c)
  fi
  delay=0
  # A random moment within twice an even share of the whole run.
  [ "$pass" != final ] && delay=$(awk -v t="$ref_time" -v r=$RANDOM -v n="$interrupts" 'BEGIN { printf "%.2f", t * 2 * r / 32768 / n + 0.05 }')
  touch "$marker"
  sleep 0.01 # so that files written in this pass are newer than the marker
  read -r time rss status < <(run_pass "$delay" "$list" "$out")
  written=0
  while IFS= read -r -d '' bmp; do
    written=$((written + 1))
    cmp -s "$bmp" "$ref/${bmp##*/}" || fail "pass $pass wrote $bmp unlike the uninterrupted run"
  done < <(find "$out" -name '*.bmp' -newer "$marker" -print0)
  printf '%-14s %7d %7d %7s %9.1f %13.1f\n' "$pass" "$count" "$written" "$status" "$time" "$(mib "$rss")"
  case "$status" in
    0 | 130 | killed) ;;
    *) fail "pass $pass ended with status $status: $(cat "$work/messages.txt")" ;;
  esac
  [ "$pass" = final ] && [ "$status" != 0 ] && fail "the last pass did not finish"
  no_temporary_files "$out"
  [ "$rss" -gt "$max_rss" ] && max_rss=$rss
done

# ---- the end: everything there, complete and right ----
written=$(find "$out" -name '*.bmp' | wc -l)
[ "$written" = "$total" ] || fail "$written BMP files for $total PNG files"
diff -rq "$ref" "$out" > /dev/null || fail "the resumed result differs from the uninterrupted run"
"$py" bench/soak_images.py check "$corpus" "$out" "$background" || fail "BMP files that are not their PNG over $background"
# The passes convert fewer files than the uninterrupted run; none may need more.
echo "peak RSS: uninterrupted $(mib "$ref_rss") MiB, largest pass $(mib "$max_rss") MiB"
[ "$max_rss" -le $((ref_rss * 5 / 4)) ] || fail "a pass needed more than 1.25 times the memory of the whole run"

if [ "$failures" -gt 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "soak passed: $interrupts interrupts, $total files, no temporary file, every BMP right"
