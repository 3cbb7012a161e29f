#!/usr/bin/env bash
# Installs the Debian packages that are missing; does nothing when all are there.
# Usage: scripts/ensure-packages.sh run|test|bench|package|fuzz
set -euo pipefail

runtime=(cmake g++ make pkg-config qt6-base-dev libgl-dev libspng-dev zlib1g-dev libisal-dev
         gettext qt6-translations-l10n help2man)
testing=(googletest libgtest-dev libgmock-dev xvfb x11-apps xauth
         desktop-file-utils appstream man-db exfatprogs exfat-fuse
         python3-pil imagemagick) # the readers of the BMP kinds' differential test
bench=(libbenchmark-dev imagemagick graphicsmagick python3-pil hyperfine time pngquant python3-numpy
       python3-skimage)
packaging=(dpkg-dev file)
# clang 14 with libFuzzer (libclang_rt.fuzzer-x86_64.a is in libclang-rt-14-dev)
fuzz=(clang libclang-rt-14-dev)

wanted=("${runtime[@]}")
case "${1:-run}" in
  test) wanted+=("${testing[@]}") ;;
  bench) wanted+=("${testing[@]}" "${bench[@]}") ;;
  package) wanted+=("${packaging[@]}") ;;
  fuzz) wanted+=("${fuzz[@]}") ;;
esac

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
