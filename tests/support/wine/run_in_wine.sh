#!/usr/bin/env bash
# Runs one test program in the Wine session made by session.sh:
#
#   run_in_wine.sh <state dir> <program> [args...]
#
# A program ending in .exe runs under wine; anything else (a script that
# starts Wine programs itself) runs on the host with the session's
# WINEPREFIX, WINEDEBUG and DISPLAY exported. The exit code is the
# program's. Everything the program started in its process group is ended
# when it returns, so that a failed test leaves nothing behind for the
# next one. OSTREL_WINE_TIMEOUT (seconds, default 240) bounds the run;
# OSTREL_WINEDEBUG overrides WINEDEBUG=-all when debugging a test.
set -uo pipefail

if (($# < 2)); then
  echo "usage: $0 <state dir> <program> [args...]" >&2
  exit 2
fi
state=$1
shift
[[ $state == /* ]] || state="$PWD/$state"

if [[ ! -s $state/display || ! -d $state/prefix ]]; then
  echo "run_in_wine: no Wine session in $state; run tests through ctest," \
    "or: tests/support/wine/session.sh start $state" >&2
  exit 2
fi

export WINEPREFIX="$state/prefix"
export WINEDEBUG="${OSTREL_WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
DISPLAY=$(cat "$state/display")
export DISPLAY
timeout_s=${OSTREL_WINE_TIMEOUT:-240}

program=$1
shift
shopt -s nocasematch
if [[ $program == *.exe ]]; then
  command=(wine "$program" "$@")
else
  command=("$program" "$@")
fi
shopt -u nocasematch

# A new session makes the program the leader of its own process group;
# Wine keeps a Windows child in its parent's group unless the child was
# started detached, so the group holds everything this test started.
setsid "${command[@]}" &
leader=$!

group_alive() { kill -0 -- "-$leader" 2>/dev/null; }

end_group() {
  local deadline
  group_alive || return 0
  kill -TERM -- "-$leader" 2>/dev/null
  deadline=$((SECONDS + 5))
  while group_alive && ((SECONDS < deadline)); do sleep 0.1; done
  kill -KILL -- "-$leader" 2>/dev/null
}

watchdog=""
# shellcheck disable=SC2317  # reached through the trap below
on_signal() {
  [[ -n $watchdog ]] && kill "$watchdog" 2>/dev/null
  end_group
  exit 130
}
trap on_signal INT TERM HUP

# A watchdog instead of relying on the runner's timeout alone: the runner
# only kills our own process tree, and Wine's children are reparented away
# from it.
(
  trap 'kill "$sleeper" 2>/dev/null; exit 0' TERM
  sleep "$timeout_s" &
  sleeper=$!
  wait "$sleeper"
  echo "run_in_wine: timed out after ${timeout_s} s: $program" >&2
  end_group
) &
watchdog=$!

wait "$leader"
status=$?

kill "$watchdog" 2>/dev/null
wait "$watchdog" 2>/dev/null

# A moment for what is already on its way out (a Windows child ending with
# its parent) before anything counts as left behind.
deadline=$((SECONDS + 3))
while group_alive && ((SECONDS < deadline)); do sleep 0.1; done
if group_alive; then
  echo "run_in_wine: ending processes left behind by $program:" >&2
  ps -o pid=,args= -g "$leader" >&2 || true
  end_group
fi
exit "$status"
