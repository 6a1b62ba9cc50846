#!/usr/bin/env bash
# Runs one of the rig's Python scripts in a Wine session of its own against
# the programs of a Windows build dir, with the options every such script
# takes (--ostrel-exe, --vhid, --foreground, --corpus) set from it: from
# rig_programs.sh, which CMake writes at the top of the build dir.
#
#   run_rig_script.sh <build dir> <session state dir> <script.py> [arguments]
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build_dir=$1 state=$2 script=$3
shift 3

# Where the build put the programs: rig_programs.sh, written by CMake.
ostrel_exe='' vhid_exe='' foreground_exe='' desktop_keeper_exe='' corpus_dir=''
# shellcheck source=/dev/null
source "$build_dir/rig_programs.sh"
trap 'tests/support/wine/session.sh stop "$state"' EXIT
tests/support/wine/session.sh start "$state" "$desktop_keeper_exe"
OSTREL_WINE_TIMEOUT=${OSTREL_WINE_TIMEOUT:-900} tests/support/wine/run_in_wine.sh \
  "$state" /usr/bin/python3 -B "$root/tests/e2e/$script" \
  --ostrel-exe "$ostrel_exe" --vhid "$vhid_exe" \
  --foreground "$foreground_exe" --corpus "$corpus_dir" "$@"
