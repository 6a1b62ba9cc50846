#!/usr/bin/env bash
# One Wine session for a test run: an Xvfb display, a fresh Wine prefix and
# a wineserver that stays up until "stop", so that each test program starts
# in a second instead of paying for prefix creation and server start-up.
#
#   session.sh start <state dir> [desktop_keeper.exe]
#                                  make the session (replacing a stale one)
#   session.sh stop  <state dir>   end it; safe to call twice
#
# Windows live on a Wine virtual desktop the size of the screen: there is no
# window manager on Xvfb, and without one Wine waits seconds for each
# activated window to be withdrawn when it is destroyed. The desktop keeper
# (tests/support/wine/desktop_keeper.c) holds the desktop open between programs.
#
# The state dir holds: display (":N"), xvfb.pid, prefix/, logs.
set -euo pipefail

usage() {
  echo "usage: $0 start <state dir> [desktop_keeper.exe] | stop <state dir>" >&2
  exit 2
}
(($# == 2 || $# == 3)) || usage
action=$1
state=$2
keeper=${3:-}
[[ $state == /* ]] || state="$PWD/$state"
prefix="$state/prefix"

export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# No Mono/Gecko install prompts and no desktop menu entries in $HOME.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

screen_size=1280x1024

log() { echo "session: $*" >&2; }

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# True when pid $1 is alive and runs the program named $2. Guards against
# signalling an unrelated process that reused a recorded pid.
pid_runs() {
  local pid=$1 name=$2 exe
  [[ -n $pid && -d /proc/$pid ]] || return 1
  exe=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) || return 1
  [[ $exe == *"$name"* ]]
}

stop_wineserver() {
  [[ -d $prefix ]] || return 0
  # -k ends every Wine process of this prefix along with the server.
  wineserver -k 2>/dev/null || true
  wait_for 30 bash -c '! wineserver -k0 2>/dev/null' || true
}

stop_xvfb() {
  local pid
  pid=$(cat "$state/xvfb.pid" 2>/dev/null || true)
  if pid_runs "$pid" Xvfb; then
    kill "$pid" 2>/dev/null || true
    if ! wait_for 10 bash -c "! kill -0 $pid 2>/dev/null"; then
      kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
  rm -f "$state/xvfb.pid" "$state/display"
}

desktop_running() {
  local pid
  for pid in $(pgrep -x explorer.exe); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null |
      grep -qxF "WINEPREFIX=$prefix" && return 0
  done
  return 1
}

stop_session() {
  stop_wineserver
  stop_xvfb
}

start_xvfb() {
  local fifo="$state/displayfd" display_number=""
  rm -f "$fifo"
  mkfifo "$fifo"
  # -displayfd lets the server pick a free display number itself and
  # reports it only once it accepts connections: no guessing, no race
  # with other sessions on the machine. setsid keeps it out of the test
  # runner's process group, and its output goes to a file so that the
  # runner does not wait on our pipe for the whole session.
  setsid Xvfb -displayfd 3 -screen 0 "${screen_size}x24" -nolisten tcp -noreset \
    3>"$fifo" </dev/null >"$state/xvfb.log" 2>&1 &
  echo $! >"$state/xvfb.pid"
  read -r -t 30 display_number <"$fifo" || true
  rm -f "$fifo"
  if [[ -z $display_number ]]; then
    log "Xvfb did not start; see $state/xvfb.log"
    cat "$state/xvfb.log" >&2 || true
    return 1
  fi
  echo ":$display_number" >"$state/display"
  export DISPLAY=":$display_number"
  log "Xvfb on $DISPLAY"
}

configure_virtual_desktop() {
  wine reg.exe add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f &&
    wine reg.exe add 'HKCU\Software\Wine\Explorer\Desktops' /v Default \
      /d "$screen_size" /f
}

start_wine() {
  rm -rf "$prefix"
  local t0=$SECONDS
  if ! wineboot --init >"$state/wineboot.log" 2>&1; then
    log "wineboot failed; see $state/wineboot.log"
    return 1
  fi
  wineserver -w
  # An infinite persistence timeout: the server and the system processes
  # it starts (services, device manager, desktop) live until "stop".
  setsid wineserver -p </dev/null >"$state/wineserver.log" 2>&1
  if ! configure_virtual_desktop >>"$state/wineserver.log" 2>&1; then
    log "could not configure the virtual desktop; see $state/wineserver.log"
    return 1
  fi
  # Start the system processes and the desktop now, detached from any test,
  # so that no test's clean-up ends them and no test waits for them. The
  # desktop comes up with the first window.
  if [[ -n $keeper ]]; then
    setsid wine "$keeper" </dev/null >>"$state/wineserver.log" 2>&1 &
  else
    setsid wine rundll32.exe user32.dll,GetDesktopWindow \
      </dev/null >>"$state/wineserver.log" 2>&1
  fi
  if ! wait_for 30 desktop_running; then
    log "the Wine desktop process did not start"
    return 1
  fi
  log "Wine prefix ready in $((SECONDS - t0)) s: $prefix"
}

case $action in
  start)
    mkdir -p "$state"
    stop_session
    if ! start_xvfb || ! start_wine; then
      stop_session
      exit 1
    fi
    ;;
  stop)
    [[ -d $state ]] || exit 0
    stop_session
    ;;
  *) usage ;;
esac
