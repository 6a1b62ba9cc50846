#!/usr/bin/env bash
# The demo behind `scripts/run.sh --demo`: ostrel.exe with a virtual
# DualShock 3 playing a real capture (demo.py), the events in the stand-in
# view, and a screenshot in build/screenshots/demo.png; ostrel_record.exe
# records the play meanwhile into build/screenshots/demo-recording.jsonl,
# drawn in build/screenshots/demo-recording.png.
#
#   run_demo.sh <windows build dir> [--interval-ms N]
#
# On the user's display (DISPLAY set and reachable) it runs in the prefix of
# scripts/run.sh and leaves the window open until the user closes it.
# Without one it runs in a Wine session of its own
# (tests/support/wine/session.sh: Xvfb, a fresh prefix, a virtual desktop),
# closes the window itself and ends the session.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

if (($# < 1)); then
  echo "usage: $0 <windows build dir> [--interval-ms N]" >&2
  exit 2
fi
build_dir=$1
shift

screenshot=$root/build/screenshots/demo.png
# Where the build put the programs: rig_programs.sh, written by CMake.
ostrel_exe='' vhid_exe='' foreground_exe='' record_exe='' desktop_keeper_exe=''
corpus_dir=''
# shellcheck source=/dev/null
source "$build_dir/rig_programs.sh"
demo=(/usr/bin/python3 -B "$root/tests/e2e/demo.py"
  --ostrel-exe "$ostrel_exe" --vhid "$vhid_exe" --foreground "$foreground_exe"
  --corpus "$corpus_dir" --screenshot "$screenshot"
  --record-exe "$record_exe"
  --recording "$root/build/screenshots/demo-recording.jsonl"
  --plot "$root/build/screenshots/demo-recording.png" "$@")

say() { echo "run: $*" >&2; }

if [[ -n ${DISPLAY:-} ]] && timeout 10 xdpyinfo >/dev/null 2>&1; then
  export WINEPREFIX=$root/build/wine-run/prefix
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  if [[ ! -f $WINEPREFIX/.ostrel-ready ]]; then
    say "making a Wine prefix in $WINEPREFIX (once; takes a little while)"
    rm -rf "$WINEPREFIX"
    mkdir -p "$(dirname "$WINEPREFIX")"
    wineboot --init >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.ostrel-ready"
  fi
  say "demo on $DISPLAY"
  exec "${demo[@]}" --keep-open
fi

state=$root/build/wine-demo
trap 'tests/support/wine/session.sh stop "$state"' EXIT
say "no usable display; the demo runs in a Wine session on Xvfb"
tests/support/wine/session.sh start "$state" "$desktop_keeper_exe"
status=0
tests/support/wine/run_in_wine.sh "$state" "${demo[@]}" || status=$?
echo "demo ended with code $status"
exit "$status"
