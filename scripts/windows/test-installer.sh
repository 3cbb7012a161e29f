#!/usr/bin/env bash
# Checks what scripts/windows/package.sh made, under 64-bit wine, in a wine prefix of
# its own (BUILD_DIR/installer-test, removed at the end):
#   - the installer, silently per user with the PATH component, twice (the second
#     replaces the first): the files (the same as in the zip, plus the uninstaller),
#     the Start-menu entry, the uninstall entry in HKCU, the PATH entry after the
#     user's own, the installed programs' --version;
#     then its silent uninstaller (QuietUninstallString): no files, shortcut, key or
#     PATH entry left, the user's PATH as it was before, nothing else in drive C: changed;
#   - the same for all users (Program Files, HKLM), without the PATH component;
#   - the PATH component against a user's Path in other states: missing, a plain
#     string ending in ";", with the folder on it already, too long to edit safely;
#   - the zip unpacked into a folder with a space and an umlaut: vexelto-cli --version,
#     a conversion with German messages, and the window program on Xvfb with
#     --portable, which must load Qt's plugins, Qt's German texts and the program's
#     German catalogues from that folder (German chosen by vexelto.cfg beside it).
# Exits non-zero at the first failure, saying what differs.
#
# Usage: scripts/windows/test-installer.sh [BUILD_DIR]     (default: build-windows)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$repo/build-windows}" && pwd)"

fail() { echo "test-installer.sh: FAILED: $*" >&2; exit 1; }
ok() { echo "  ok  $*"; }

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version="$(cache_value CMAKE_PROJECT_VERSION)"
publisher="$(cache_value VEXELTO_COMPANY)"
publisher="${publisher:-Vexelto developers}"
setup="$build/vexelto-$version-setup.exe"
zip="$build/vexelto-$version-windows-x64.zip"
[ -f "$setup" ] && [ -f "$zip" ] || fail "no $setup or $zip: run scripts/windows/package.sh first"

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
[ -x "$wine" ] || { wine="$(command -v wine64)" && wineserver="$(command -v wineserver)"; } ||
  fail "wine64 is missing (apt-get install wine64)"
command -v Xvfb > /dev/null || fail "Xvfb is missing (apt-get install xvfb)"

work="$build/installer-test"
rm -rf "$work"
mkdir -p "$work"
# Only the package may provide DLLs, plugins and settings: nothing from the build's
# own wine set-up or Qt's environment. English unless a test asks for German.
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM_PLUGIN_PATH QT_QPA_PLATFORM QT_QPA_FONTDIR DISPLAY
export WINEPREFIX="$work/wineprefix" WINEARCH=win64 WINEDEBUG=-all LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"

xvfb_pid=""
finish() {
  local rc=$?
  "$wineserver" -k 2> /dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2> /dev/null || true
  rm -rf "$work"
  [ $rc -eq 0 ] && echo "test-installer.sh: all checks passed"
  exit $rc
}
trap finish EXIT

# A Windows program, its output without carriage returns; at most five minutes.
run() { timeout 300 "$wine" "$@" < /dev/null | tr -d '\r'; }
unix_path() { run winepath -u "$1"; }
windows_env() { run cmd /c echo "%$1%"; }

# "TYPE<tab>DATA" of a registry value; fails when the value or its key is missing.
reg_value() {
  local out
  out="$(timeout 60 "$wine" reg query "$1" /v "$2" < /dev/null 2> /dev/null | tr -d '\r')" || return 1
  sed -n "s/^    $2    \(REG_[A-Z_]*\)    \?\(.*\)$/\1\t\2/p" <<< "$out" | grep . || return 1
}
key_exists() { timeout 60 "$wine" reg query "$1" < /dev/null > /dev/null 2>&1; }
expect_value() {  # KEY NAME TYPE DATA
  local got
  got="$(reg_value "$1" "$2")" || fail "$1 has no value $2"
  [ "$got" = "$3	$4" ] || fail "$1\\$2 is '$got', expected '$3	$4'"
}

# Every file below a folder, relative and sorted.
file_list() { (cd "$1" && find . -type f | LC_ALL=C sort); }
snapshot() { (cd "$WINEPREFIX/drive_c" && find . -path ./windows -prune -o -print | LC_ALL=C sort); }

echo "test-installer.sh: a fresh wine prefix in $WINEPREFIX"
"$wine" wineboot --init < /dev/null > /dev/null 2>&1
"$wineserver" -w

# The user's own PATH, which the installer must extend and the uninstaller restore.
user_path='%USERPROFILE%\bin;C:\Tools'
run reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$user_path" /f > /dev/null
expect_value 'HKCU\Environment' Path REG_EXPAND_SZ "$user_path"

# The zip's files are what the installer must put in place.
portable="$work/Portable Ördner"
mkdir -p "$portable"
(cd "$portable" && cmake -E tar xf "$zip")
package="$portable/vexelto-$version-windows-x64"
[ -f "$package/vexelto.exe" ] || fail "the zip holds no vexelto-$version-windows-x64/vexelto.exe"

uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Vexelto'

# install_and_check ROOT(HKCU|HKLM) INSTALL_DIR(Windows) START_MENU(Windows) WITH_PATH ARGS...
install_and_check() {
  local root="$1" dir_win="$2" menu_win="$3" with_path="$4"; shift 4
  local other=HKLM; [ "$root" = HKLM ] && other=HKCU
  local before; before="$(snapshot)"

  # Twice: the second installation replaces the first, through its uninstaller.
  echo "test-installer.sh: vexelto-$version-setup.exe $*, twice"
  timeout 300 "$wine" "$setup" "$@" < /dev/null || fail "the installer ended with status $?"
  timeout 300 "$wine" "$setup" "$@" < /dev/null || fail "the installer, run again, ended with status $?"
  local dir lnk
  dir="$(unix_path "$dir_win")"
  lnk="$(unix_path "$menu_win")/Vexelto.lnk"

  [ -d "$dir" ] || fail "nothing was installed in $dir_win"
  diff <(file_list "$package"; echo ./Uninstall.exe) <(file_list "$dir" | grep -vx ./Uninstall.exe; echo ./Uninstall.exe) ||
    fail "the installed files differ from the zip's (< zip, > installed)"
  while read -r f; do cmp -s "$package/$f" "$dir/$f" || fail "$f differs from the zip's"; done < <(file_list "$package")
  ok "files in $dir_win: the zip's $(file_list "$package" | wc -l) and Uninstall.exe"

  [ -f "$lnk" ] || fail "no Start-menu entry $menu_win\\Vexelto.lnk"
  x86_64-w64-mingw32-strings -el "$lnk" | grep -qiF "$dir_win\\vexelto.exe" ||
    fail "the Start-menu entry does not start $dir_win\\vexelto.exe"
  ok "Start-menu entry $menu_win\\Vexelto.lnk"

  local key="$root\\$uninstall_key" mode=CurrentUser
  [ "$root" = HKLM ] && mode=AllUsers
  expect_value "$key" DisplayName REG_SZ Vexelto
  expect_value "$key" DisplayVersion REG_SZ "$version"
  expect_value "$key" Publisher REG_SZ "$publisher"
  expect_value "$key" DisplayIcon REG_SZ "$dir_win\\vexelto.exe,0"
  expect_value "$key" InstallLocation REG_SZ "$dir_win"
  expect_value "$key" UninstallString REG_SZ "\"$dir_win\\Uninstall.exe\" /$mode"
  expect_value "$key" QuietUninstallString REG_SZ "\"$dir_win\\Uninstall.exe\" /$mode /S"
  expect_value "$key" NoModify REG_DWORD 0x1
  expect_value "$key" NoRepair REG_DWORD 0x1
  local size; size="$(reg_value "$key" EstimatedSize)" || fail "no EstimatedSize"
  local kib=$(( ${size#REG_DWORD	} )) actual; actual="$(du -sk "$dir" | cut -f1)"
  [ "$kib" -gt $((actual / 2)) ] && [ "$kib" -le $((actual * 2)) ] ||
    fail "EstimatedSize is $kib KiB for $actual KiB of files"
  ! key_exists "$other\\$uninstall_key" || fail "an uninstall entry in $other as well"
  ok "uninstall entry $key ($kib KiB)"

  if [ "$with_path" = yes ]; then
    expect_value 'HKCU\Environment' Path REG_EXPAND_SZ "$user_path;$dir_win"
    ok "PATH: $user_path;$dir_win"
  else
    expect_value 'HKCU\Environment' Path REG_EXPAND_SZ "$user_path"
    ok "PATH unchanged"
  fi

  local out
  out="$(run "$dir/vexelto-cli.exe" --version)" || fail "the installed vexelto-cli.exe --version failed"
  [ "$(head -1 <<< "$out")" = "vexelto-cli $version" ] || fail "vexelto-cli.exe --version printed: $out"
  out="$(run "$dir/vexelto.exe" --version)" || fail "the installed vexelto.exe --version failed"
  [ "$(head -1 <<< "$out")" = "vexelto $version" ] || fail "vexelto.exe --version printed: $out"
  ok "installed vexelto-cli.exe and vexelto.exe: $version"

  # The uninstaller as Apps & Features runs it. It copies itself to the temporary
  # folder and starts that copy: wait for every program of the prefix to end.
  local quiet exe args
  quiet="$(reg_value "$key" QuietUninstallString | cut -f2)"
  exe="${quiet#\"}"; exe="${exe%%\"*}"; args="${quiet##*\" }"
  echo "test-installer.sh: $quiet"
  # shellcheck disable=SC2086  # the arguments are split as Windows would
  timeout 300 "$wine" "$exe" $args < /dev/null || fail "the uninstaller ended with status $?"
  timeout 300 "$wineserver" -w || fail "the uninstaller did not end"

  [ ! -e "$dir" ] || fail "$dir_win is still there: $(cd "$dir" && find . | head -5)"
  [ ! -e "$lnk" ] || fail "the Start-menu entry is still there"
  ! key_exists "$key" || fail "the uninstall entry $key is still there"
  expect_value 'HKCU\Environment' Path REG_EXPAND_SZ "$user_path"
  # The uninstaller's copy of itself in the temporary folder goes at the next restart
  # (a pending rename), leaving NSIS's empty ~nsu*.tmp folder; what else appeared in
  # drive C: may only be the per-user programs folder the installer made.
  "$wine" wineboot --restart < /dev/null > /dev/null 2>&1
  "$wineserver" -w
  local left
  left="$(diff <(echo "$before") <(snapshot) | sed -n 's/^> //p' |
          grep -v -e '/AppData/Local/Programs$' -e '/Temp/~nsu[^/]*\.tmp$' || true)"
  [ -z "$left" ] || fail "left behind in drive C: $left"
  ok "uninstalled: no files, shortcut, key or PATH entry left; the user's PATH as before"
}

local_appdata="$(windows_env LOCALAPPDATA)"
appdata="$(windows_env APPDATA)"
program_data="$(windows_env ProgramData)"
install_and_check HKCU "$local_appdata\\Programs\\Vexelto" "$appdata\\Microsoft\\Windows\\Start Menu\\Programs" \
  yes /S /AddToPath
install_and_check HKLM 'C:\Program Files\Vexelto' "$program_data\\Microsoft\\Windows\\Start Menu\\Programs" \
  no /S /AllUsers

# --- the user's PATH in other states ----------------------------------------------------
# Each case: its name, the Path value before (type, or "none", and data), after the
# installation with /AddToPath, and after the uninstallation. %DIR% stands for the
# install folder.
per_user_dir="$local_appdata\\Programs\\Vexelto"
long_path="C:\\$(printf 'x%.0s' $(seq 1100))"
path_cases=(
  "no Path value|none||REG_EXPAND_SZ|%DIR%|none|"
  "REG_SZ ending in ;|REG_SZ|C:\\Tools;|REG_SZ|C:\\Tools;;%DIR%|REG_SZ|C:\\Tools;"
  "the folder there already|REG_SZ|%DIR%;C:\\Tools|REG_SZ|%DIR%;C:\\Tools|REG_SZ|%DIR%;C:\\Tools"
  "1103 characters, too long to edit|REG_EXPAND_SZ|$long_path|REG_EXPAND_SZ|$long_path|REG_EXPAND_SZ|$long_path"
)
path_is() {  # TYPE DATA: the Path value, or none
  local got
  if [ "$1" = none ]; then
    got="$(reg_value 'HKCU\Environment' Path)" && fail "PATH is '$got', expected no value" || true
  else
    expect_value 'HKCU\Environment' Path "$1" "$2"
  fi
}
for case in "${path_cases[@]}"; do
  IFS='|' read -r name type0 data0 type1 data1 type2 data2 <<< "${case//%DIR%/$per_user_dir}"
  run reg delete 'HKCU\Environment' /v Path /f > /dev/null 2>&1 || true
  [ "$type0" = none ] || run reg add 'HKCU\Environment' /v Path /t "$type0" /d "$data0" /f > /dev/null
  timeout 300 "$wine" "$setup" /S /AddToPath < /dev/null || fail "the installer ended with status $?"
  path_is "$type1" "$data1"
  timeout 300 "$wine" "$(unix_path "$per_user_dir")/Uninstall.exe" /CurrentUser /S < /dev/null ||
    fail "the uninstaller ended with status $?"
  timeout 300 "$wineserver" -w || fail "the uninstaller did not end"
  path_is "$type2" "$data2"
  ok "PATH, $name: as expected after installing and after uninstalling"
done

# --- the zip, from a folder of the user's choice --------------------------------------
echo "test-installer.sh: the zip, unpacked in $portable"
windows_of() { echo "Z:${1//\//\\}"; }
out="$(run "$package/vexelto-cli.exe" --version)" || fail "vexelto-cli.exe --version from the zip failed"
[ "$(head -1 <<< "$out")" = "vexelto-cli $version" ] || fail "vexelto-cli.exe --version printed: $out"
ok "vexelto-cli.exe --version: $(head -1 <<< "$out")"

mkdir -p "$work/Bilder ein"
cp "$repo/data/icons/vexelto-256.png" "$work/Bilder ein/"
out="$(run "$package/vexelto-cli.exe" --lang de -y "$(windows_of "$work/Bilder ein")" "$(windows_of "$work/Bilder aus")")" ||
  fail "the conversion failed: $out"
grep -q '^Konvertiert: .*vexelto-256.png$' <<< "$out" || fail "no German report of the conversion: $out"
bmp="$work/Bilder aus/vexelto-256.bmp"
[ -f "$bmp" ] && [ "$(head -c 2 "$bmp")" = BM ] && [ "$(stat -c %s "$bmp")" -eq $((54 + 256 * 256 * 3)) ] ||
  fail "the conversion wrote no 256 x 256 24-bit BMP file"
ok "converted a PNG into a 24-bit BMP file, reported in German"

# The window program with --portable: German from the vexelto.cfg beside it, and
# everything Qt loads from the unpacked folder. wine's own trace names each DLL it
# loads and each file opened.
printf '[Language]\r\nLangID=de\r\n' > "$package/vexelto.cfg"
display=":$((90 + RANDOM % 400))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
xvfb_pid=$!
log="$work/window.log"
DISPLAY="$display" WINEDEBUG=+loaddll,trace+file "$wine" "$package/vexelto.exe" --portable < /dev/null > /dev/null 2> "$log" &
# A text as wine's trace writes it: "\" doubled, other characters beyond ASCII as \XXXX.
wine_trace_text() {
  local text="$1" out="" c i
  for ((i = 0; i < ${#text}; i++)); do
    c="${text:i:1}"
    if [ "$c" = '\' ]; then out+='\\'
    elif [[ "$c" == [\ -~] ]]; then out+="$c"
    else out+="$(printf '\\%04x' "'$c")"; fi
  done
  echo "$out"
}
folder="$(wine_trace_text "$(windows_of "$package")")"
long_folder="$(wine_trace_text '\\?\')$folder"
expected=("Loaded L\"$folder\\\\plugins\\\\platforms\\\\qwindows.dll\""
          "Loaded L\"$folder\\\\plugins\\\\styles\\\\qwindowsvistastyle.dll\""
          "CreateFileW L\"$long_folder\\\\translations\\\\qtbase_de.qm\""
          "CreateFileW L\"$long_folder\\\\locale\\\\de\\\\LC_MESSAGES\\\\default.mo\"")
for i in $(seq 120); do
  missing=()
  for line in "${expected[@]}"; do grep -qF -- "$line" "$log" || missing+=("$line"); done
  [ ${#missing[@]} -eq 0 ] && break
  sleep 1
done
[ ${#missing[@]} -eq 0 ] || fail "the window program did not load from the unpacked folder: ${missing[*]}"
"$wineserver" -k
ok "vexelto.exe --portable: qwindows and the windowsvista style, qtbase_de.qm and the German catalogues from the folder"
