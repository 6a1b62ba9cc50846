#!/usr/bin/env bash
# shellcheck disable=SC2317  # functions reached through traps and loops
# Builds the app as the Flutter tool would (the stand-in SDK, the app and its
# plugin, installed as the bundle users ship) and runs the installed
# ostrel.exe under Wine; arguments go to the app.
#
# With a usable display (DISPLAY set and reachable) the app runs there until
# its window is closed. Without one it runs on a private Xvfb: the script
# waits for the window to show, saves a screenshot of it to
# build/screenshots/ostrel.png, closes it with Alt+F4 as a user would, and
# prints the exit code.
#
# --engine-artifacts DIR (first) builds on the SDK pieces in DIR, laid out as
# the SDK's bin/cache/artifacts/engine/windows-x64/, instead of the stand-in
# SDK (see scripts/flutter-ephemeral.sh).
# --demo (first, or after --engine-artifacts DIR) builds the demo's fixtures
# too; see below.
set -euo pipefail

ephemeral_options=()
if [[ ${1:-} == --engine-artifacts ]]; then
  if (($# < 2)) || [[ ! -d $2 ]]; then
    echo "run: --engine-artifacts needs an existing folder" >&2
    exit 2
  fi
  ephemeral_options=(--engine-artifacts "$(cd "$2" && pwd)")
  shift 2
fi
cd "$(dirname "$0")/.."
root=$PWD

run_dir=$root/build/wine-run
screenshot=$root/build/screenshots/ostrel.png
wait_limit=120 # seconds; a bound for a broken run, not a measure of speed

say() { echo "run: $*" >&2; }

configure() {
  scripts/flutter-ephemeral.sh "${ephemeral_options[@]}" >/dev/null
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DFLUTTER_TARGET_PLATFORM=windows-x64 "${@:2}" >/dev/null
}

# ---- --demo ------------------------------------------------------------------
# A virtual DualShock 3 plays a real capture into the app, the stand-in view
# lists the events, and a screenshot of them goes to
# build/screenshots/demo.png. Arguments after --demo go to the demo
# (--interval-ms N). See tests/e2e/run_demo.sh.
if [[ ${1:-} == --demo ]]; then
  shift
  scripts/install-deps.sh demo
  build_dir=$root/build/windows
  configure "$build_dir" -DOSTREL_DEVELOPER_TARGETS=ON
  cmake --build "$build_dir" -j 2 --target ostrel fvp_plugin vhid \
    ostrel_vhid_driver ostrel_e2e_foreground ostrel_record wine_desktop_keeper
  cmake --install "$build_dir" >/dev/null
  exec tests/e2e/run_demo.sh "$build_dir" "$@"
fi
# ---- end of --demo -----------------------------------------------------------

scripts/install-deps.sh run
build_dir=$root/build/app
configure "$build_dir"
cmake --build "$build_dir" -j 2 --target install >/dev/null
app_dir=$build_dir/runner
say "installed the bundle in ${app_dir#"$root"/}"

export WINEPREFIX=$run_dir/prefix
export WINEDEBUG=-all
# No Mono/Gecko install prompts and no desktop menu entries in $HOME.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# The prefix is made once and kept between runs.
make_prefix() {
  [[ -f $WINEPREFIX/.ostrel-ready ]] && return
  say "making a Wine prefix in $WINEPREFIX (once; takes a little while)"
  rm -rf "$WINEPREFIX"
  mkdir -p "$run_dir"
  wineboot --init >"$run_dir/wineboot.log" 2>&1
  wineserver -w
  touch "$WINEPREFIX/.ostrel-ready"
}

display_usable() {
  [[ -n ${DISPLAY:-} ]] && timeout 10 xdpyinfo >/dev/null 2>&1
}

if display_usable; then
  make_prefix
  say "running ostrel.exe on $DISPLAY; close its window to end it"
  status=0
  (cd "$app_dir" && wine ./ostrel.exe "$@") || status=$?
  echo "ostrel.exe exited with code $status"
  exit "$status"
fi

# No display: a private Xvfb, the app on it, and the user's part scripted.
xvfb_pid=""
app_pid=""
cleanup() {
  if [[ -n $app_pid ]] && kill -0 "$app_pid" 2>/dev/null; then
    kill "$app_pid" 2>/dev/null || true
  fi
  # -w: the next run must not meet a server that is still going down.
  wineserver -k 2>/dev/null && wineserver -w 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  return 0
}
trap cleanup EXIT

mkdir -p "$run_dir"
fifo=$run_dir/displayfd
rm -f "$fifo"
mkfifo "$fifo"
# -displayfd: Xvfb picks a free display itself and reports it when ready.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fifo" \
  </dev/null >"$run_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
display_number=""
read -r -t 30 display_number <"$fifo" || true
rm -f "$fifo"
if [[ -z $display_number ]]; then
  say "Xvfb did not start; see $run_dir/xvfb.log"
  exit 1
fi
export DISPLAY=:$display_number
say "no usable display; running on Xvfb $DISPLAY"

make_prefix
(cd "$app_dir" && exec wine ./ostrel.exe "$@") >"$run_dir/ostrel.log" 2>&1 &
app_pid=$!

app_running() { kill -0 "$app_pid" 2>/dev/null; }

# Polls `condition` until it holds, the app ends, or the limit passes.
wait_while_running() {
  local deadline=$((SECONDS + wait_limit))
  until "$@"; do
    app_running || return 1
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

window=""
find_window() {
  window=$(xdotool search --onlyvisible --name '^Ostrel$' 2>/dev/null |
    head -n 1) && [[ -n $window ]]
}
# Says why the app is not where it should be, and fails.
give_up() {
  if app_running; then
    say "$1 within $wait_limit s; log: $run_dir/ostrel.log"
  else
    local status=0
    wait "$app_pid" || status=$?
    app_pid=""
    say "$1: ostrel.exe ended with code $status; log: $run_dir/ostrel.log"
  fi
  exit 1
}

if ! wait_while_running find_window; then give_up "the window did not show"; fi
say "window visible"

# The window is shown with its first frame; take the picture once that frame
# is on the screen, not just the window's background.
mkdir -p "$(dirname "$screenshot")"
has_content() {
  import -window "$window" "$screenshot" 2>/dev/null &&
    (($(identify -format '%k' "$screenshot") > 1))
}
if ! wait_while_running has_content; then
  give_up "no screenshot of the window"
fi
say "screenshot saved to ${screenshot#"$root"/}"

# Alt+F4 reaches the window as the key presses of a user would.
xdotool mousemove --window "$window" 1 1
xdotool windowfocus "$window" 2>/dev/null || true
xdotool key --clearmodifiers alt+F4

deadline=$((SECONDS + wait_limit))
while app_running && ((SECONDS < deadline)); do sleep 0.2; done
if app_running; then
  say "the app did not end after Alt+F4"
  exit 1
fi
status=0
wait "$app_pid" || status=$?
app_pid=""
echo "ostrel.exe exited with code $status"
exit "$status"
