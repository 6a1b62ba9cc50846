#!/usr/bin/env bash
# Builds ostrel.exe with the latency probe (-DOSTREL_LATENCY_PROBE=ON, in
# build/latency; the normal builds never carry it) and runs
# latency_benchmark.py in a Wine session of its own.
#
#   tests/e2e_controller/run_latency_benchmark.sh [--count N]
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build_dir=$root/build/latency
state=$build_dir/wine

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DOSTREL_LATENCY_PROBE=ON >/dev/null
cmake --build "$build_dir" -j 2 --target ostrel vhid ostrel_vhid_driver \
  ostrel_e2e_foreground wine_desktop_keeper

corpus=$(sed -n 's/^OSTREL_CORPUS_DIR:PATH=//p' "$build_dir/CMakeCache.txt")
trap 'tests/wine/session.sh stop "$state"' EXIT
tests/wine/session.sh start "$state" \
  "$build_dir/tests/windows/wine_desktop_keeper.exe"
OSTREL_WINE_TIMEOUT=${OSTREL_WINE_TIMEOUT:-900} tests/wine/run_in_wine.sh \
  "$state" /usr/bin/python3 -B "$root/tests/e2e_controller/latency_benchmark.py" \
  --ostrel-exe "$build_dir/shell/ostrel.exe" \
  --vhid "$build_dir/tests/windows/virtual_controller/vhid.exe" \
  --foreground "$build_dir/tests/windows/e2e_controller/ostrel_e2e_foreground.exe" \
  --corpus "$corpus" "$@"
