#!/usr/bin/env bash
# Builds Vexelto for 64-bit Windows with MinGW-w64 into build-windows/: vexelto-cli.exe,
# vexelto.exe and the test programs. The dependencies come from scripts/windows/deps.sh,
# which is run first when its cache is missing or incomplete. Uses ccache when present.
#
# Usage: scripts/windows/build.sh [TARGET...]    (all targets by default)
# Environment: VEXELTO_WINDOWS_BUILD_TYPE (default Release), VEXELTO_WINDOWS_JOBS.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$repo"
build=build-windows

prefix="$(scripts/windows/deps.sh --print-prefix 2>/dev/null || true)"
complete=true
for component in zlib isal spng gtest qt translations; do
  [ -n "$prefix" ] && [ -f "$(dirname "$prefix")/stamps/$component" ] || complete=false
done
if ! $complete; then
  echo "build.sh: the dependency cache is missing or incomplete; building it (the Qt build takes long)"
  scripts/windows/deps.sh
  prefix="$(scripts/windows/deps.sh --print-prefix)"
fi

launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$repo}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
        -DVEXELTO_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE="${VEXELTO_WINDOWS_BUILD_TYPE:-Release}" \
        "${launcher[@]}" > /dev/null
fi
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake --build "$build" -j"${VEXELTO_WINDOWS_JOBS:-$(nproc)}" "${targets[@]}"
# The window program is linked on its own, so that a failure there is named and the
# installer (which carries it) is made only when it is there.
if [ $# -eq 0 ]; then
  if cmake --build "$build" --target vexelto > "$build/vexelto-link.log" 2>&1; then
    echo "Built in $repo/$build: vexelto-cli.exe, vexelto.exe and the test programs"
    # The zip and the installer carry both programs.
    scripts/windows/package.sh "$build"
  else
    echo "Built in $repo/$build: vexelto-cli.exe and the test programs;" \
         "vexelto.exe did not link (see $build/vexelto-link.log), so no installer was made"
  fi
fi
