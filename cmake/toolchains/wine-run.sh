#!/usr/bin/env bash
# Runs one Windows program under 64-bit wine: CMAKE_CROSSCOMPILING_EMULATOR of the
# MinGW toolchain file, usable by hand too.
#   wine-run.sh [--wineprefix DIR] [--dll-path DIR]... PROGRAM.exe [ARG]...
# The wine prefix is made on first use (under a lock, so parallel tests wait for one
# wineboot) and a wineserver is kept running a while after the program (see below), so
# that a suite of many programs starts wine once. The DLL folders are put
# on WINEPATH (beside whatever WINEPATH already holds). WINEDEBUG is -all unless set.
set -euo pipefail

wineprefix="${WINEPREFIX:-}"
dll_path=()
while [ $# -gt 0 ]; do
  case "$1" in
    --wineprefix) wineprefix="$2"; shift 2 ;;
    --dll-path) dll_path+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || { echo "usage: $0 [--wineprefix DIR] [--dll-path DIR]... PROGRAM [ARG]..." >&2; exit 2; }
[ -n "$wineprefix" ] || wineprefix="${VEXELTO_WINDOWS_CACHE:-$HOME/.cache/vexelto-windows}/wineprefix"

wine_dir=/usr/lib/wine
wine="$wine_dir/wine64"
wineserver="$wine_dir/wineserver"
[ -x "$wine" ] || { wine="$(command -v wine64 || command -v wine || true)"; wineserver="$(command -v wineserver || echo wineserver)"; }
[ -n "$wine" ] || { echo "wine-run.sh: no wine64 (apt-get install wine64)" >&2; exit 127; }

export WINEPREFIX="$wineprefix" WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
# No desktop integration, no Mono or Gecko installers asked for at the first start.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winemenubuilder.exe=d;mscoree=d;mshtml=d}"
# Qt's offscreen plugin on Windows finds fonts only in QT_QPA_FONTDIR: by default those
# wine ships (Tahoma, ...), drive Z: being /. The windows plugin asks the system instead.
if [ -z "${QT_QPA_FONTDIR:-}" ] && [ -d /usr/share/wine/fonts ]; then
  export QT_QPA_FONTDIR=Z:/usr/share/wine/fonts
fi
# wine keeps variables named QT_* from Windows programs (they are meant for the Linux
# Qt that wine itself may use) and hands them over only as WINEQT_*: so QT_QPA_PLATFORM
# and QT_QPA_FONTDIR reach the program as asked.
while IFS= read -r name; do
  export "WINE$name=${!name}"
done < <(compgen -e | grep '^QT_' || true)

# Windows paths of the DLL folders: wine maps / to drive Z:.
winepath="${WINEPATH:-}"
for d in "${dll_path[@]}"; do
  w="Z:${d//\//\\}"
  winepath="${winepath:+$winepath;}$w"
done
export WINEPATH="$winepath"

mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot --init </dev/null >/dev/null 2>&1 || true
fi
# Debian's wine 8 does not find its own fonts (fonts-wine: Tahoma, the "MS Shell Dlg"
# of every dialog, Marlett, ...) in /usr/share/wine/fonts; without them Qt's default
# font falls back to a serif. They are linked into the prefix's Windows font folder.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
if [ -d /usr/share/wine/fonts ] && [ -d "$fonts" ] && [ ! -e "$fonts/tahoma.ttf" ]; then
  for f in /usr/share/wine/fonts/*; do
    [ -e "$fonts/$(basename "$f")" ] || ln -s "$f" "$fonts/"
  done
fi
# One wineserver serves the whole suite: it stays VEXELTO_WINESERVER_LINGER seconds
# (default 30) after the last program ends. Wine's own background programs
# (services.exe, winedevice.exe, ...) are started here, with no output attached: they
# outlive the program, and a pipe of CTest's that they inherited would keep CTest
# waiting for them to end. With the server up this costs about 0.1 s.
"$wineserver" -p"${VEXELTO_WINESERVER_LINGER:-30}" </dev/null >/dev/null 2>&1 || true
"$wine" wineboot </dev/null >/dev/null 2>&1 || true
flock -u 9
exec 9>&-

exec "$wine" "$@"
