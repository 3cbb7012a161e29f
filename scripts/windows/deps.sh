#!/usr/bin/env bash
# Builds Vexelto's Windows dependencies with MinGW-w64 into a cache folder keyed by the
# versions of Qt and of the MinGW GCC, once per machine; a later run finds the stamps
# and is done in seconds.
#
# Usage: scripts/windows/deps.sh [COMPONENT...]    build what is missing (all by default)
#        scripts/windows/deps.sh --print-prefix    print the prefix for the toolchain file
# Components: zlib isal spng gtest qt translations
#
# The cache: ${VEXELTO_WINDOWS_CACHE:-$HOME/.cache/vexelto-windows}/qt<V>-mingw-gcc<V>/
#   prefix/   what the project builds against (VEXELTO_WINDOWS_PREFIX): bin/ (Qt's DLLs),
#             lib/ (import and static libraries, lib/pkgconfig, lib/cmake), include/,
#             plugins/ (Qt's platforms and styles), translations/ (Qt's .qm catalogues)
#   src/      the Debian source packages, unpacked with Debian's patches
#   build/    the build trees;  logs/  one log a component;  stamps/  one file a component
#   toolchain/  the copy of cmake/toolchains/ the dependencies were built with
# The Debian packages it needs are installed as scripts/ensure-packages.sh does; the
# source packages come through a deb-src list made from this machine's own Debian
# entries, given to apt-get for those calls only (the machine's apt sources stay as
# they are). Each source is the version of the installed binary package, so Windows
# and Linux build against the same releases. The Qt build is the long one (about
# 50 minutes on two cores); it runs at nice 19.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
triplet=x86_64-w64-mingw32
cc="$triplet-gcc-posix"
cxx="$triplet-g++-posix"
ar="$triplet-ar"
jobs="${VEXELTO_WINDOWS_JOBS:-$(nproc)}"
all_components=(zlib isal spng gtest qt translations)

packages=(g++-mingw-w64-x86-64-posix wine64 fonts-wine nasm nsis xvfb xauth cmake ninja-build pkg-config
          dpkg-dev xz-utils perl qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
          googletest libisal-dev libspng-dev zlib1g-dev)

ensure_packages() {
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

upstream() { local v="${1#*:}"; v="${v%-*}"; echo "${v%%+*}"; }  # 1:1.2.13.dfsg-1 -> 1.2.13.dfsg
installed_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null; }
source_version() { dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null; }

versions() {
  local qtv gccv
  qtv="$(installed_version qt6-base-dev)" || { echo "deps.sh: qt6-base-dev is not installed" >&2; return 1; }
  gccv="$(installed_version g++-mingw-w64-x86-64-posix)" || { echo "deps.sh: g++-mingw-w64-x86-64-posix is not installed" >&2; return 1; }
  qt_version="$(upstream "$qtv")"
  gcc_version="$(upstream "$gccv")"
  cache="${VEXELTO_WINDOWS_CACHE:-$HOME/.cache/vexelto-windows}"
  root="$cache/qt$qt_version-mingw-gcc$gcc_version"
  prefix="$root/prefix"
}

if [ "${1:-}" = "--print-prefix" ]; then
  versions
  echo "$prefix"
  exit 0
fi

components=("$@")
[ ${#components[@]} -eq 0 ] && components=("${all_components[@]}")
for c in "${components[@]}"; do
  case " ${all_components[*]} " in *" $c "*) ;; *) echo "deps.sh: no component '$c' (${all_components[*]})" >&2; exit 2 ;; esac
done

ensure_packages
versions
src="$root/src"; build="$root/build"; logs="$root/logs"; stamps="$root/stamps"; downloads="$root/downloads"
toolchain="$root/toolchain/mingw-w64-x86_64.cmake"
mkdir -p "$prefix"/{bin,lib/pkgconfig,include} "$src" "$build" "$logs" "$stamps" "$downloads"

# The toolchain the dependencies are built with (Qt's installed qt.toolchain.cmake loads it).
if [ ! -f "$toolchain" ] || ! cmp -s "$repo/cmake/toolchains/mingw-w64-x86_64.cmake" "$toolchain" ||
   ! cmp -s "$repo/cmake/toolchains/wine-run.sh" "$root/toolchain/wine-run.sh"; then
  mkdir -p "$root/toolchain"
  cp "$repo/cmake/toolchains/mingw-w64-x86_64.cmake" "$repo/cmake/toolchains/wine-run.sh" "$root/toolchain/"
fi

now() { date +%s; }
run_started=$(now)

# --- Debian source packages ------------------------------------------------------------
apt_dir="$cache/apt"
apt_opts=()
apt_ready=0
apt_setup() {
  [ $apt_ready -eq 1 ] && return 0
  mkdir -p "$apt_dir"/{sources.list.d,lists/partial,cache/archives/partial}
  : > "$apt_dir/sources.list"
  # deb-src twins of this machine's Debian entries: deb822 stanzas and one-line entries.
  {
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk 'BEGIN { RS = ""; ORS = "\n\n" }
           /(^|\n)Types:[^\n]*deb/ && /(^|\n)URIs:[^\n]*\/debian(-security)?\/?([ \n]|$)/ &&
           !/(^|\n)Enabled:[ \t]*no/ {
             sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f"
    done
  } > "$apt_dir/sources.list.d/vexelto-deb-src.sources"
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    grep -E '^deb[[:space:]]' | grep -E '/debian(-security)?/?[[:space:]]' |
    sed -E 's/^deb[[:space:]]/deb-src /' > "$apt_dir/sources.list" || true
  if [ ! -s "$apt_dir/sources.list" ] && [ ! -s "$apt_dir/sources.list.d/vexelto-deb-src.sources" ]; then
    echo "deps.sh: this machine's apt sources name no Debian archive to take deb-src entries from" >&2
    exit 1
  fi
  apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
            -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
            -o "Dir::State::Lists=$apt_dir/lists"
            -o "Dir::Cache=$apt_dir/cache" -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=")
  [ "$(id -u)" -eq 0 ] && apt_opts+=(-o "APT::Sandbox::User=root")
  apt-get "${apt_opts[@]}" update -qq
  apt_ready=1
}

# fetch_source SOURCE ANCHOR: unpacks Debian's source package SOURCE, at the version of
# the installed binary package ANCHOR, into $src/SOURCE.
fetch_source() {
  local name="$1" anchor="$2" version dsc
  version="$(source_version "$anchor")"
  [ -n "$version" ] || { echo "deps.sh: $anchor is not installed" >&2; exit 1; }
  if [ -f "$stamps/src-$name" ] && [ "$(cat "$stamps/src-$name")" = "$version" ]; then return 0; fi
  dsc="$downloads/${name}_${version#*:}.dsc"
  if [ ! -f "$dsc" ]; then
    apt_setup
    echo "  apt-get source $name=$version"
    if ! (cd "$downloads" && apt-get "${apt_opts[@]}" source -qq --download-only "$name=$version") >> "$logs/src-$name.log" 2>&1; then
      # Not every mirror keeps every version's files (a security update's source may be
      # missing): take another Debian revision of the same upstream release.
      local other found=""
      for other in $(apt-cache "${apt_opts[@]}" showsrc "$name" 2>/dev/null | sed -n 's/^Version: //p' | sort -ruV); do
        [ "$other" != "$version" ] && [ "$(upstream "$other")" = "$(upstream "$version")" ] || continue
        echo "  apt-get source $name=$other (for $version)"
        if (cd "$downloads" && apt-get "${apt_opts[@]}" source -qq --download-only "$name=$other") >> "$logs/src-$name.log" 2>&1; then
          found="$other"; break
        fi
      done
      [ -n "$found" ] || { tail -20 "$logs/src-$name.log" >&2; echo "deps.sh: could not get the source of $name $version" >&2; exit 1; }
      dsc="$downloads/${name}_${found#*:}.dsc"
    fi
  fi
  rm -rf "$src/$name"
  dpkg-source -x "$dsc" "$src/$name" >> "$logs/src-$name.log" 2>&1 ||
    { tail -20 "$logs/src-$name.log" >&2; exit 1; }
  echo "$version" > "$stamps/src-$name"
}

# --- the components ----------------------------------------------------------------------
# zlib: static libz.a, zlib.h, zlib.pc (libspng and the tests' PNG writer use it).
build_zlib() {
  fetch_source zlib zlib1g-dev
  local s="$src/zlib" b="$build/zlib" f objs=()
  rm -rf "$b"; mkdir -p "$b"
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
           inftrees trees uncompr zutil; do
    $cc -O2 -Wall -c "$s/$f.c" -o "$b/$f.o"
    objs+=("$b/$f.o")
  done
  rm -f "$prefix/lib/libz.a"
  $ar rcs "$prefix/lib/libz.a" "${objs[@]}"
  install -m 644 "$s/zlib.h" "$s/zconf.h" "$prefix/include/"
  local v; v="$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$s/zlib.h")"
  cat > "$prefix/lib/pkgconfig/zlib.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: zlib
Description: zlib compression library (static, MinGW)
Version: $v
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
EOF
}

# ISA-L: static libisal.a with its nasm kernels (-f win64), headers as Debian's
# libisal-dev lays them out (isa-l.h, isa-l/*.h), libisal.pc.
build_isal() {
  fetch_source libisal libisal-dev
  local b="$build/isal"
  rm -rf "$b"; cp -a "$src/libisal" "$b"
  make -C "$b" -f Makefile.unx -j"$jobs" arch=mingw host_cpu=x86_64 CC="$cc" AR="$ar" AS=nasm \
       have_threads=n lib isa-l.h
  install -m 644 "$b/bin/isa-l.a" "$prefix/lib/libisal.a"
  mkdir -p "$prefix/include/isa-l"
  install -m 644 "$b"/include/{crc,crc64,erasure_code,gf_vect_mul,igzip_lib,mem_routines,raid,test,types}.h \
          "$prefix/include/isa-l/"
  install -m 644 "$b/isa-l.h" "$prefix/include/"
  local v; v="$(upstream "$(source_version libisal-dev)")"
  cat > "$prefix/lib/pkgconfig/libisal.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libisal
Description: Intel(R) Intelligent Storage Acceleration Library (static, MinGW)
Version: ${v:-unknown}
Libs: -L\${libdir} -lisal
Cflags: -I\${includedir}
EOF
}

# libspng: one C file; static libspng.a (SPNG_STATIC in its Cflags), spng.pc as Debian names it.
build_spng() {
  fetch_source libspng libspng-dev
  local s="$src/libspng" b="$build/spng"
  rm -rf "$b"; mkdir -p "$b"
  $cc -O2 -Wall -std=c99 -DSPNG_STATIC -I"$prefix/include" -c "$s/spng/spng.c" -o "$b/spng.o"
  rm -f "$prefix/lib/libspng.a"
  $ar rcs "$prefix/lib/libspng.a" "$b/spng.o"
  install -m 644 "$s/spng/spng.h" "$prefix/include/"
  local v; v="$(upstream "$(source_version libspng-dev)")"
  cat > "$prefix/lib/pkgconfig/spng.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: spng
Description: PNG decoding and encoding library (static, MinGW)
Version: $v
Requires: zlib
Libs: -L\${libdir} -lspng
Cflags: -I\${includedir} -DSPNG_STATIC
EOF
}

# GoogleTest and GoogleMock from the sources Debian's googletest package ships: static,
# installed with their CMake package (find_package(GTest) gives GTest::gtest, GTest::gmock).
build_gtest() {
  local b="$build/gtest"
  rm -rf "$b"
  cmake -S /usr/src/googletest -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DVEXELTO_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=ON -DBUILD_SHARED_LIBS=OFF
  cmake --build "$b" -j"$jobs"
  cmake --install "$b"
}

# Qt 6 from Debian's qt6-base source, as DLLs, with Debian's Qt as the host tools.
qt_configure_options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
  # No OpenGL (configure's -no-opengl). Qt 6.4.2's windows plugin does not compile with
  # OpenGL off while dynamicgl is on: INPUT_opengl=no turns both off.
  -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF
  # Debian's source has no src/3rdparty/wintab.
  -DFEATURE_tabletevent=OFF
  # (direct2d stays on: with it off, Qt 6.4.2's qwindows.dll does not link, as
  # QWindowsDirectWriteFontDatabase is then left out of QtGui.)
  # Qt's own copies, whatever the prefix holds by then.
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_md4c=OFF
)
build_qt() {
  fetch_source qt6-base qt6-base-dev
  local b="$build/qtbase"
  rm -rf "$b"
  nice -n 19 cmake -S "$src/qt6-base" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DVEXELTO_WINDOWS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" \
        "${qt_configure_options[@]}"
  nice -n 19 cmake --build "$b" -j"$jobs"
  nice -n 19 cmake --install "$b"
}

# Qt's own catalogues (qtbase_de.qm: the dialogs' buttons and such). Debian's
# qt6-translations source is not on every mirror; the .qm files of its binary package
# qt6-translations-l10n are of the same Qt release and serve every platform alike.
build_translations() {
  local v; v="$(upstream "$(installed_version qt6-translations-l10n)")"
  [ "$v" = "$qt_version" ] || echo "deps.sh: note: qt6-translations-l10n is $v, Qt is $qt_version" >&2
  mkdir -p "$prefix/translations"
  install -m 644 /usr/share/qt6/translations/qtbase_*.qm "$prefix/translations/"
}

for c in "${components[@]}"; do
  if [ -f "$stamps/$c" ]; then
    echo "$c: built ($(cat "$stamps/$c"))"
    continue
  fi
  echo "$c: building (log: $logs/$c.log)"
  started=$(now)
  # Not under `if`: there errexit would be off inside the subshell too, and a failed
  # step would go on to the next one.
  set +e
  ( set -euo pipefail; "build_$c" ) > "$logs/$c.log" 2>&1
  rc=$?
  set -e
  if [ $rc -ne 0 ]; then
    tail -30 "$logs/$c.log" >&2
    echo "deps.sh: $c failed; the whole log is $logs/$c.log" >&2
    exit 1
  fi
  echo "built $(date -u +%Y-%m-%dT%H:%M:%SZ) in $(( $(now) - started )) s" > "$stamps/$c"
  echo "$c: done in $(( $(now) - started )) s"
done
echo "Prefix: $prefix ($(( $(now) - run_started )) s)"
