#!/usr/bin/env bash
# Builds the Debian packages vexelto and vexelto-cli (release build in
# build-package/) and prints their paths. Install them with
#   sudo apt-get install ./build-package/vexelto_*.deb ./build-package/vexelto-cli_*.deb
# Arguments go to CMake, e.g. -DVEXELTO_MAINTAINER="Name <mail@example.org>".
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh package
# Debian's compiler and linker flags, with every hardening feature.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DVEXELTO_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
      -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
      -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" "$@" > /dev/null
cmake --build build-package -j"$(nproc)"
rm -f build-package/*.deb
(cd build-package && cpack -G DEB > /dev/null)
ls -1 "$PWD"/build-package/*.deb
