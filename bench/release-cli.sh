# Sourced by the benchmark scripts: moves to the project's top folder,
# installs what the benchmarks need, and sets CLI to the vexelto-cli to
# time: the one given in CLI, or a release build in BUILD (default build/).
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$(pwd)
build=${BUILD:-$root/build}
py=/usr/bin/python3 # Debian's, which has python3-pil and python3-numpy
scripts/ensure-packages.sh bench
if [ -z "${CLI:-}" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVEXELTO_BUILD_TESTS=OFF > /dev/null
  cmake --build "$build" -j"$(nproc)" --target vexelto-cli > /dev/null
  CLI=$build/vexelto-cli
fi
