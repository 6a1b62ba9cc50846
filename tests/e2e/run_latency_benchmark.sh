#!/usr/bin/env bash
# Builds ostrel.exe with the latency probe (the stand-in DLL built with
# OSTREL_STANDIN_LATENCY_PROBE=1, in
# build/latency; the normal builds never carry it) and runs
# latency_benchmark.py in a Wine session of its own.
#
#   tests/e2e/run_latency_benchmark.sh [--count N]
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build_dir=$root/build/latency
state=$build_dir/wine

scripts/flutter-ephemeral.sh >/dev/null
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DOSTREL_DEVELOPER_TARGETS=ON >/dev/null
# The stand-in Flutter tool builds its DLL with the probe (and the next
# ordinary build puts the plain one back).
OSTREL_STANDIN_LATENCY_PROBE=1 cmake --build "$build_dir" -j 2 --target \
  ostrel fvp_plugin vhid ostrel_vhid_driver ostrel_e2e_foreground \
  wine_desktop_keeper
cmake --install "$build_dir" >/dev/null

exec tests/e2e/run_rig_script.sh "$build_dir" "$state" \
  latency_benchmark.py "$@"
