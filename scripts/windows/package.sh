#!/usr/bin/env bash
# Packs a Windows build of Vexelto for users: a folder with the two programs and what
# they load at run time, a zip of that folder (runs from wherever it is unpacked) and
# an NSIS installer made from the same files.
#
# Usage: scripts/windows/package.sh [BUILD_DIR]     (default: build-windows)
# Writes BUILD_DIR/vexelto-<version>-windows-x64.zip and BUILD_DIR/vexelto-<version>-setup.exe;
# the folder they are made from is BUILD_DIR/package/vexelto-<version>-windows-x64/:
#   vexelto.exe, vexelto-cli.exe     stripped copies
#   *.dll                            the Qt and MinGW runtime DLLs the programs and plugins
#                                    import (found by reading their import tables)
#   plugins/platforms/qwindows.dll, plugins/styles/qwindowsvistastyle.dll
#   translations/qtbase_de.qm        Qt's own German texts
#   locale/<lang>/LC_MESSAGES/*.mo   the program's catalogues, where it looks beside itself
#   qt.conf                          points Qt at the folders above, relative to the program
#   licenses/                        the licences of Vexelto and of what it carries
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$repo/build-windows}" && pwd)"
triplet=x86_64-w64-mingw32

die() { echo "package.sh: $*" >&2; exit 1; }

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
[ -f "$build/CMakeCache.txt" ] || die "$build is not a configured build folder"
version="$(cache_value CMAKE_PROJECT_VERSION)"
prefix="$(cache_value VEXELTO_WINDOWS_PREFIX)"
publisher="$(cache_value VEXELTO_COMPANY)"
homepage="$(cache_value VEXELTO_HOMEPAGE)"
[ -n "$version" ] || die "no project version in $build/CMakeCache.txt"
[ -d "$prefix/bin" ] || die "no Windows dependency prefix ($prefix): run scripts/windows/deps.sh"
publisher="${publisher:-Vexelto developers}"
for exe in vexelto.exe vexelto-cli.exe; do
  [ -f "$build/$exe" ] || die "$build/$exe is missing: build it first (scripts/windows/build.sh)"
done
command -v makensis >/dev/null || die "makensis is missing (apt-get install nsis)"

name="vexelto-$version-windows-x64"
stage="$build/package/$name"
zip="$build/$name.zip"
setup="$build/vexelto-$version-setup.exe"
rm -rf "$build/package"
mkdir -p "$stage"

# --- programs and DLLs ---------------------------------------------------------------
# The folders a DLL may come from; any other import is a system DLL.
gcc_runtime="$(dirname "$("$triplet-g++-posix" -print-file-name=libstdc++-6.dll)")"
pthread_runtime="$(dirname "$(realpath "$("$triplet-g++-posix" -print-file-name=libwinpthread-1.dll)")")"
dll_dirs=("$prefix/bin" "$gcc_runtime" "$pthread_runtime")

imports() { "$triplet-objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
find_dll() {
  local want="${1,,}" dir f
  for dir in "${dll_dirs[@]}"; do
    for f in "$dir"/*.dll; do
      [ "$(basename "${f,,}")" = "$want" ] && { echo "$f"; return 0; }
    done
  done
  return 1
}

install -m 755 "$build/vexelto.exe" "$build/vexelto-cli.exe" "$stage/"
mkdir -p "$stage/plugins/platforms" "$stage/plugins/styles"
install -m 755 "$prefix/plugins/platforms/qwindows.dll" "$stage/plugins/platforms/"
install -m 755 "$prefix/plugins/styles/qwindowsvistastyle.dll" "$stage/plugins/styles/"

# Everything the programs and plugins import, and what that imports in turn.
pending=("$stage"/*.exe "$stage"/plugins/*/*.dll)
while [ ${#pending[@]} -gt 0 ]; do
  file="${pending[0]}"; pending=("${pending[@]:1}")
  while read -r dll; do
    [ -e "$stage/$dll" ] && continue
    source="$(find_dll "$dll")" || continue
    install -m 755 "$source" "$stage/$dll"
    pending+=("$stage/$dll")
  done < <(imports "$file")
done
for dll in Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  [ -f "$stage/$dll" ] || die "$dll is not among the imports: the programs were not built as expected"
done
[ ! -e "$stage/Qt6Test.dll" ] || die "the programs import Qt6Test.dll: a test build was packed"

# Debug information stays in the build folder; users get the stripped files.
find "$stage" -name '*.exe' -exec "$triplet-strip" --strip-all {} +
find "$stage" -name '*.dll' -exec "$triplet-strip" --strip-unneeded {} +

# --- texts -----------------------------------------------------------------------------
mkdir -p "$stage/translations"
install -m 644 "$prefix/translations/qtbase_de.qm" "$stage/translations/"
catalogues="$build/src/localization/catalogues/locale"
[ -d "$catalogues" ] || die "no compiled catalogues in $catalogues"
(cd "$catalogues" && find . -name '*.mo' -print0) | while IFS= read -r -d '' mo; do
  install -D -m 644 "$catalogues/$mo" "$stage/locale/$mo"
done
# Without it Qt would look for its plugins and translations relative to the folder
# above Qt6Core.dll, its build layout.
printf '[Paths]\r\nPrefix = .\r\nPlugins = plugins\r\nTranslations = translations\r\n' > "$stage/qt.conf"

# --- licences --------------------------------------------------------------------------
licenses="$stage/licenses"
mkdir -p "$licenses"
copy_license() { [ -f "$2" ] || die "licence text $2 is missing"; install -m 644 "$2" "$licenses/$1"; }
copy_license Vexelto.txt "$repo/LICENSE"
copy_license Qt.txt /usr/share/doc/qt6-base-dev/copyright
copy_license LGPL-3.txt /usr/share/common-licenses/LGPL-3
copy_license GPL-3.txt /usr/share/common-licenses/GPL-3
copy_license GCC-runtime.txt /usr/share/doc/gcc-mingw-w64-base/copyright
copy_license MinGW-w64.txt /usr/share/doc/mingw-w64-x86-64-dev/copyright
copy_license ISA-L.txt /usr/share/doc/libisal-dev/copyright

# --- zip -------------------------------------------------------------------------------
rm -f "$zip"
(cd "$build/package" && cmake -E tar cf "$zip" --format=zip "$name")

# --- installer -------------------------------------------------------------------------
# The lists of files to install and to remove, made from the folder, so that the
# uninstaller removes exactly what the installer put there.
nsis="$build/package/nsis"
mkdir -p "$nsis"
windows_path() { local p="${1#./}"; echo "${p//\//\\}"; }
(
  cd "$stage"
  find . -mindepth 1 -type d | sort | while read -r d; do
    echo "CreateDirectory \"\$INSTDIR\\$(windows_path "$d")\""
  done
  find . -type f | sort | while read -r f; do
    echo "File \"/oname=\$INSTDIR\\$(windows_path "$f")\" \"$stage/${f#./}\""
  done
) > "$nsis/install-files.nsh"
(
  cd "$stage"
  find . -type f | sort | while read -r f; do
    echo "Delete \"\$INSTDIR\\$(windows_path "$f")\""
  done
  # Deepest folders first; RMDir without /r leaves a folder that holds anything else.
  find . -mindepth 1 -type d | sort -r | while read -r d; do
    echo "RMDir \"\$INSTDIR\\$(windows_path "$d")\""
  done
) > "$nsis/uninstall-files.nsh"

# The licence page shows the text as Windows' edit control expects it.
sed 's/\r*$/\r/' "$repo/LICENSE" > "$nsis/LICENSE.txt"

version_quad="$version"
while [ "$(tr -cd . <<< "$version_quad" | wc -c)" -lt 3 ]; do version_quad="$version_quad.0"; done

rm -f "$setup"
makensis -V2 -INPUTCHARSET UTF8 \
  "-DVERSION=$version" "-DVERSION_QUAD=$version_quad" "-DPUBLISHER=$publisher" \
  "-DHOMEPAGE=$homepage" "-DOUTFILE=$setup" "-DGENERATED=$nsis" \
  "-DICON=$repo/data/icons/vexelto.ico" "-DLICENSE_FILE=$nsis/LICENSE.txt" \
  "$here/installer/vexelto.nsi"

size() { du -k "$1" | cut -f1; }
echo "package.sh: $zip ($(size "$zip") KiB)"
echo "package.sh: $setup ($(size "$setup") KiB)"
