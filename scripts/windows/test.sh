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

# The offscreen platform plugin looks for fonts only where this says: the fonts wine
# ships (Tahoma, the dialogs' "MS Shell Dlg", ...), which wine-run.sh also links into
# the prefix's Windows font folder. Wine maps / to drive Z:.
export QT_QPA_FONTDIR='Z:\usr\share\wine\fonts'
if [ -z "${VEXELTO_CONFORMANCE_DIR:-}" ] && [ -d ../shared/testdata/png-conformance ]; then
  export VEXELTO_CONFORMANCE_DIR="Z:$(cd ../shared/testdata/png-conformance && pwd)"
fi

# Suites left out under wine, each with its reason (the window on Windows is the next
# step; these run on Linux with ./test).
excluded=()
excluded_regex=""
for pattern in "${excluded[@]}"; do
  excluded_regex="${excluded_regex:+$excluded_regex|}${pattern%%	*}"
done

cd "$build"
ctest --output-on-failure -j"$(nproc)" ${excluded_regex:+-E "$excluded_regex"} "$@"
