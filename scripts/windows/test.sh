#!/usr/bin/env bash
# Runs the GoogleTest suite of the Windows build under wine (64-bit), building first
# (scripts/windows/build.sh, which does nothing when the build is up to date).
# Every program runs in the build's own wine prefix, build-windows/wineprefix, with one
# wineserver for the whole suite, stopped at the end.
#
# Usage: scripts/windows/test.sh [CTEST ARGUMENT...]    e.g. -R Console  or  -L cli
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$repo"
scripts/windows/build.sh
build="$repo/build-windows"

export WINEPREFIX="$build/wineprefix"
stop_wine() {
  local server=/usr/lib/wine/wineserver
  [ -x "$server" ] || server="$(command -v wineserver || true)"
  [ -n "$server" ] && [ -d "$WINEPREFIX" ] && "$server" -k 2> /dev/null || true
}
trap stop_wine EXIT

# The tests' QT_QPA_FONTDIR (the fonts wine ships, for the offscreen plugin) is set
# by cmake/toolchains/wine-run.sh.
if [ -z "${VEXELTO_CONFORMANCE_DIR:-}" ] && [ -d ../shared/testdata/png-conformance ]; then
  export VEXELTO_CONFORMANCE_DIR="Z:$(cd ../shared/testdata/png-conformance && pwd)"
fi

cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"

# The zip and the installer, in a wine prefix of their own, when build.sh made them
# (only once vexelto.exe links) and the whole suite was asked for.
cd "$repo"
if [ $# -eq 0 ] && compgen -G "$build/vexelto-*-setup.exe" > /dev/null; then
  scripts/windows/test-installer.sh "$build"
fi
