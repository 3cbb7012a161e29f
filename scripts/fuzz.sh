#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz/Fuzz*.cpp) with clang, ASan and
# UBSan in their own build folder and runs each for SECONDS. Fails on a crash,
# a sanitizer report or an input that takes longer than FUZZ_TIMEOUT seconds.
#
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (default: 60 seconds, every target)
# Environment: FUZZ_BUILD (build folder, default build-fuzz), FUZZ_TIMEOUT
# (default 10), FUZZ_JOBS (build jobs, default nproc), FUZZ_SECONDS_<TARGET>
# (that target's time instead of SECONDS).
# Inputs that fail are kept in FUZZ_BUILD/artifacts/TARGET/; what the fuzzer
# learns is kept in FUZZ_BUILD/corpus/TARGET/ for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
build=${FUZZ_BUILD:-build-fuzz}
timeout=${FUZZ_TIMEOUT:-10}

# Seed folders outside the repository, used when they are there.
extra_seeds() {
  case "$1" in
    FuzzPngReader) echo "${VEXELTO_CONFORMANCE_DIR:-../shared/testdata/png-conformance}" ;;
  esac
}

scripts/ensure-packages.sh fuzz

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in tests/fuzz/Fuzz*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DVEXELTO_FUZZ=ON -DVEXELTO_BUILD_TESTS=OFF "${launcher[@]}" > /dev/null
cmake --build "$build" -j"${FUZZ_JOBS:-$(nproc)}" --target "${targets[@]}"

# Targets that work on files keep them in TMPDIR: a memory file system when
# there is one, removed afterwards.
scratch=$(mktemp -d /dev/shm/vexelto-fuzz.XXXXXX 2> /dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch

for target in "${targets[@]}"; do
  seconds_var=FUZZ_SECONDS_$target
  target_seconds=${!seconds_var:-$seconds}
  corpus=$build/corpus/$target
  artifacts=$build/artifacts/$target
  mkdir -p "$corpus" "$artifacts"
  seeds=()
  [ -d "tests/fuzz/corpus/$target" ] && seeds+=("tests/fuzz/corpus/$target")
  extra=$(extra_seeds "$target")
  [ -n "$extra" ] && [ -d "$extra" ] && seeds+=("$extra")
  options=(-max_total_time="$target_seconds" -timeout="$timeout" -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$artifacts/")
  [ -f "tests/fuzz/$target.dict" ] && options+=(-dict="tests/fuzz/$target.dict")
  echo "Fuzzing $target for $target_seconds s"
  # The first folder takes what the fuzzer finds; the seed folders are only read.
  "$build/tests/fuzz/$target" "${options[@]}" "$corpus" "${seeds[@]}" 2> "$build/$target.log" || {
    tail -n 60 "$build/$target.log"
    echo "$target failed; the input is in $artifacts/" >&2
    exit 1
  }
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+[[:space:]]+DONE)' "$build/$target.log" || true
done
