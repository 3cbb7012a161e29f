#!/usr/bin/env bash
# Deep and wide trees, in a memory file system (tmpfs) so that the disk's own
# cost per removed folder does not hide the programs' work:
# - deleting 20,000 nested folders, and 100,000 files in 100 folders, with
#   the directory dialog's deletion (vexelto-bench-delete, DeleteFolderTree)
#   against rm -rf; the targets are at most 2x rm -rf's time and 16 MiB of
#   peak memory;
# - vexelto-cli -r -n over 5,000 and 20,000 nested folders with a picture
#   every 1,000 levels and at the bottom; the target is 64 MiB.
# The 20,000 nested folders are also deleted once on the disk that holds WORK.
# Time by hyperfine (each run on a tree made afresh), peak memory (maximum
# resident set) by /usr/bin/time. Appends the figures to bench/RESULTS.md.
#
# Usage: bench/deep-trees.sh [RUNS]          (hyperfine runs, default 5)
# Environment: WORK (scratch folder on the disk, default
# /var/tmp/vexelto-deep-trees), BUILD (default build), CLI (a vexelto-cli to
# time instead of BUILD's).
set -euo pipefail
source "$(dirname "$0")/release-cli.sh"
runs=${1:-5}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVEXELTO_BUILD_TESTS=OFF -DVEXELTO_BUILD_BENCH=ON > /dev/null
cmake --build "$build" -j"$(nproc)" --target vexelto-bench-delete > /dev/null
delete=$build/bench/vexelto-bench-delete
work=${WORK:-/var/tmp/vexelto-deep-trees}
tmpfs=$work/tmpfs
mkdir -p "$tmpfs"
mountpoint -q "$tmpfs" || mount -t tmpfs -o size=2g,nr_inodes=0 tmpfs "$tmpfs"
trap 'umount "$tmpfs" 2> /dev/null || true' EXIT

# make.py deep FOLDER LEVELS: nested folders "d", a picture every 1,000
# levels and at the bottom, made name by name (no path is ever long).
# make.py wide FOLDER FOLDERS FILES: FOLDERS folders of FILES small files.
cat > "$work/make.py" <<'PY'
import os, struct, sys, zlib

def png():
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"\0\x80\x80\x80")) + chunk(b"IEND", b"")

def write(folder, name, data):
    fd = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644, dir_fd=folder)
    os.write(fd, data)
    os.close(fd)

kind, top = sys.argv[1], sys.argv[2]
os.mkdir(top)
at = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
if kind == "deep":
    levels, picture = int(sys.argv[3]), png()
    for level in range(1, levels + 1):
        os.mkdir("d", dir_fd=at)
        inner = os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=at)
        os.close(at)
        at = inner
        if level % 1000 == 0 or level == levels:
            write(at, f"level{level}.png", picture)
else:
    for f in range(int(sys.argv[3])):
        os.mkdir(f"folder{f:03d}", dir_fd=at)
        inner = os.open(f"folder{f:03d}", os.O_RDONLY | os.O_DIRECTORY, dir_fd=at)
        for i in range(int(sys.argv[4])):
            write(inner, f"file{i:04d}.txt", b"x")
        os.close(inner)
os.close(at)
PY
make() { "$py" "$work/make.py" "$@"; }
# Peak memory of one run in KiB.
peak() { /usr/bin/time -f %M -o "$work/peak" "$@" > /dev/null && cat "$work/peak"; }

load=$(cut -d' ' -f1 /proc/loadavg)
t=$tmpfs/t
deep="rm -rf $t; $py $work/make.py deep $t 20000"
wide="rm -rf $t; $py $work/make.py wide $t 100 1000"
hyperfine --runs "$runs" --export-json "$work/delete.json" \
  --prepare "$deep" -n rm-deep "rm -rf $t" --prepare "$deep" -n vexelto-deep "$delete $t" \
  --prepare "$wide" -n rm-wide "rm -rf $t" --prepare "$wide" -n vexelto-wide "$delete $t"
peaks=()
for tree in "deep $t 20000" "wide $t 100 1000"; do
  for tool in "rm -rf" "$delete"; do
    rm -rf "$t" && make $tree
    peaks+=("$(peak $tool "$t")")
  done
done

# Once on the disk: each removed folder costs the disk itself there.
disk=$work/disk
rm -rf "$disk" && make deep "$disk" 20000
milliseconds() { local start=$(date +%s%N); "$@" > /dev/null; echo $(( ($(date +%s%N) - start) / 1000000 )); }
diskRm=$(milliseconds rm -rf "$disk")
make deep "$disk" 20000
diskOwn=$(milliseconds "$delete" "$disk")

# -r -n over deep trees: every folder walked, the pictures planned.
cliCommands=()
for levels in 5000 20000; do
  rm -rf "$tmpfs/tree$levels" && make deep "$tmpfs/tree$levels" "$levels"
  said=$("$CLI" -r -n "$tmpfs/tree$levels" "$tmpfs/out" | tail -1)
  [ "$said" = "$((levels / 1000)) images would be converted." ] || { echo "-r -n said: $said" >&2; exit 1; }
  cliCommands+=(-n "cli-$levels" "$CLI -r -n $tmpfs/tree$levels $tmpfs/out")
  peaks+=("$(peak "$CLI" -r -n "$tmpfs/tree$levels" "$tmpfs/out")")
done
hyperfine --warmup 1 --runs "$runs" --export-json "$work/cli.json" "${cliCommands[@]}"

"$py" - "$work" "$load" "$diskRm" "$diskOwn" "${peaks[@]}" <<'PY' | tee "$work/report.md"
import json, sys, datetime
work, load, diskRm, diskOwn = sys.argv[1:5]
peaks = [int(p) / 1024 for p in sys.argv[5:]]
r = {x["command"]: x for x in json.load(open(f"{work}/delete.json"))["results"]}
c = {x["command"]: x for x in json.load(open(f"{work}/cli.json"))["results"]}
cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
print(f"\n## Deep and wide trees — {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC — {cpu}\n")
print(f"Load average (1 minute) before the timings: {load}. Mean ± standard deviation of the runs, in tmpfs.\n")
print("Deleting a tree: the directory dialog's deletion (`vexelto-bench-delete`) against `rm -rf`:\n")
print("| tree | rm -rf, s | vexelto, s | vexelto / rm | peak rm -rf | peak vexelto |")
print("|---|---|---|---|---|---|")
for i, (tree, label) in enumerate((("deep", "20,000 nested folders"), ("wide", "100,000 files in 100 folders"))):
    rm, own = r[f"rm-{tree}"], r[f"vexelto-{tree}"]
    print(f"| {label} | {rm['mean']:.3f} ± {rm['stddev']:.3f} | {own['mean']:.3f} ± {own['stddev']:.3f}"
          f" | {own['mean'] / rm['mean']:.2f}x | {peaks[2 * i]:.1f} MiB | {peaks[2 * i + 1]:.1f} MiB |")
print(f"\nThe 20,000 nested folders once on the disk: rm -rf {int(diskRm) / 1000:.1f} s, vexelto {int(diskOwn) / 1000:.1f} s.\n")
print("`vexelto-cli -r -n` over nested folders with a picture every 1,000 levels and at the bottom:\n")
print("| levels | seconds | peak memory |")
print("|---|---|---|")
for i, levels in enumerate((5000, 20000)):
    x = c[f"cli-{levels}"]
    print(f"| {levels:,} | {x['mean']:.3f} ± {x['stddev']:.3f} | {peaks[4 + i]:.1f} MiB |")
PY
cat "$work/report.md" >> "$root/bench/RESULTS.md"
rm -rf "$t" "$tmpfs"/tree*
