#!/usr/bin/env bash
# Runs cpu_benchmark.py in a Wine session of its own against the programs of
# a build dir (default: build/windows of this tree, optimised with debug
# info). The dir must hold the installed bundle and the targets vhid,
# ostrel_vhid_driver, ostrel_e2e_foreground and wine_desktop_keeper; build
# them first, e.g.
#
#   scripts/flutter-ephemeral.sh
#   cmake -S . -B build/windows -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#     -DOSTREL_DEVELOPER_TARGETS=ON
#   cmake --build build/windows -j 2 --target ostrel fvp_plugin vhid \
#     ostrel_vhid_driver ostrel_e2e_foreground wine_desktop_keeper
#   cmake --install build/windows
#
#   tests/e2e/run_cpu_benchmark.sh [build dir] [--count N]
#                                             [--interval-ms N] [--idle-s S]
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build_dir=$root/build/windows
if (($# > 0)) && [[ $1 != --* ]]; then
  build_dir=$(cd "$1" && pwd)
  shift
fi
state=$build_dir/wine-cpu-benchmark

if [[ ! -f $build_dir/rig_programs.sh ]]; then
  echo "run_cpu_benchmark: $build_dir is not configured with" \
    "-DOSTREL_DEVELOPER_TARGETS=ON" >&2
  exit 2
fi
# Where the build put the programs: rig_programs.sh, written by CMake.
ostrel_exe='' vhid_exe='' foreground_exe='' desktop_keeper_exe=''
# shellcheck source=/dev/null
source "$build_dir/rig_programs.sh"
for exe in "$ostrel_exe" "$vhid_exe" "$foreground_exe" "$desktop_keeper_exe"; do
  if [[ ! -f $exe ]]; then
    echo "run_cpu_benchmark: $exe is missing; build it first" >&2
    exit 2
  fi
done

echo "build: $build_dir ($(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' \
  "$build_dir/CMakeCache.txt"))"
exec tests/e2e/run_rig_script.sh "$build_dir" "$state" \
  cpu_benchmark.py "$@"
