#!/usr/bin/env bash
# Runs one of the rig's Python scripts in a Wine session of its own against
# the programs of a Windows build dir, with the options every such script
# takes (--ostrel-exe, --vhid, --foreground, --corpus) set from it.
#
#   run_rig_script.sh <build dir> <session state dir> <script.py> [arguments]
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build_dir=$1 state=$2 script=$3
shift 3

corpus=$(sed -n 's/^OSTREL_CORPUS_DIR:PATH=//p' "$build_dir/CMakeCache.txt")
trap 'tests/wine/session.sh stop "$state"' EXIT
tests/wine/session.sh start "$state" \
  "$build_dir/tests/windows/wine_desktop_keeper.exe"
OSTREL_WINE_TIMEOUT=${OSTREL_WINE_TIMEOUT:-900} tests/wine/run_in_wine.sh \
  "$state" /usr/bin/python3 -B "$root/tests/e2e_controller/$script" \
  --ostrel-exe "$build_dir/runner/ostrel.exe" \
  --vhid "$build_dir/tests/windows/virtual_controller/vhid.exe" \
  --foreground "$build_dir/tests/windows/e2e_controller/ostrel_e2e_foreground.exe" \
  --corpus "$corpus" "$@"
