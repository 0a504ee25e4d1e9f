#!/usr/bin/env bash
# Runs a test program on an X server of its own (Xvfb) of the given size, with a
# window manager (openbox) managing its windows, on Qt's xcb platform: windows get
# frames, and their place, size and maximised state are what the manager grants.
# Fails, never skips, when the server or the manager cannot start; stops both and
# removes what they wrote when the program ends, however it ends.
#   RunUnderWindowManager.sh WIDTHxHEIGHT PROGRAM [ARGUMENTS...]
set -uo pipefail

fail() {
  echo "RunUnderWindowManager: $*" >&2
  exit 1
}
[ $# -ge 2 ] || fail "usage: $0 WIDTHxHEIGHT PROGRAM [ARGUMENTS...]"
size=$1
shift
[[ $size =~ ^[0-9]+x[0-9]+$ ]] || fail "\"$size\" is not a screen size (WIDTHxHEIGHT)"
# A loaded machine of two cores starts both in well under a second; this only bounds a hang.
start_limit=${VELMORA_WM_START_SECONDS:-60}

for tool in Xvfb openbox; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-wm-XXXXXX") || fail "no temporary folder"
xvfb_pid=""
wm_pid=""
# Each runs in a process group of its own, stopped whole with what it started.
cleanup() {
  local pid
  for pid in $wm_pid $xvfb_pid; do
    kill -TERM -- "-$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Waits for one line on the pipe Pipe (open on descriptor Fd) while process Pid lives.
# Prints the line; fails naming What, with its log, when Pid ends or the limit passes.
await_line() {
  local fd=$1 pid=$2 what=$3 log=$4 line waited=0
  while ! IFS= read -r -t 1 -u "$fd" line; do
    if ! kill -0 "$pid" 2>/dev/null; then
      fail "$what ended before it was ready: $(cat "$log" 2>/dev/null)"
    fi
    waited=$((waited + 1))
    [ $waited -lt "$start_limit" ] || fail "$what was not ready in $start_limit s: $(cat "$log" 2>/dev/null)"
  done
  printf '%s' "$line"
}

# The server writes its display number to the pipe once it takes connections. Opened
# both ways, so that the wait is bounded by the read's time limit alone.
mkfifo "$work/display" "$work/wm-ready" || fail "cannot make pipes in $work"
exec 3<>"$work/display"
setsid Xvfb -displayfd 3 -nolisten tcp -screen 0 "${size}x24" >"$work/xvfb.log" 2>&1 3>"$work/display" &
xvfb_pid=$!
number=$(await_line 3 "$xvfb_pid" "Xvfb" "$work/xvfb.log") || exit 1
exec 3>&-
display=":$number"

# The manager runs its start-up command once it manages the screen; it keeps its
# settings and session files in the run's folder.
exec 4<>"$work/wm-ready"
mkdir -p "$work/home"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_DATA_HOME="$work/home/.local/share" DISPLAY="$display" \
  setsid openbox --sm-disable --startup "sh -c 'echo ready > \"$work/wm-ready\"'" >"$work/openbox.log" 2>&1 &
wm_pid=$!
await_line 4 "$wm_pid" "openbox on $display" "$work/openbox.log" >/dev/null || exit 1
exec 4>&-

echo "RunUnderWindowManager: $size on $display, openbox managing it"
DISPLAY="$display" QT_QPA_PLATFORM=xcb VELMORA_TEST_WINDOW_MANAGER=openbox "$@"
rc=$?
kill -0 "$wm_pid" 2>/dev/null || fail "openbox ended during the run (exit $rc of the program): $(cat "$work/openbox.log")"
exit $rc
