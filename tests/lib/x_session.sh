# shellcheck shell=bash
# Sourced by every script that runs the program on an X server of its own
# or a compositor's XWayland: the end-to-end cases, the sound and desktop
# tests, the leak check, the package test and the benchmarks. It starts
# Xvfb, finds, drives and reads the program's window, and at exit ends the
# program and the server, after the script's own exit hooks.
# shellcheck source=case.sh
source "$(dirname "${BASH_SOURCE[0]}")/case.sh"

# The virtual screen every session uses; positions are derived from it.
readonly SCREEN_WIDTH=1280 SCREEN_HEIGHT=1024
# The client area of the program's window.
# shellcheck disable=SC2034 # for the scripts that source this
readonly WINDOW_WIDTH=452 WINDOW_HEIGHT=472

xvfb_pid='' app_pid='' window=''
on_exit '[[ -z "$xvfb_pid" ]] || kill "$xvfb_pid" 2>/dev/null'
on_exit '[[ -z "$app_pid" ]] || kill "$app_pid" 2>/dev/null'

# start_xvfb [WIDTHxHEIGHT]: starts Xvfb, of the virtual screen's size or
# the one given, on a free display, waits until the display answers, and
# exports DISPLAY. -noreset keeps the server from resetting whenever its last
# client leaves, which would refuse a client connecting at that moment.
start_xvfb() {
  local attempt
  for attempt in 1 2 3; do
    rm -f "$work/display"
    exec 5>"$work/display"
    Xvfb -displayfd 5 -screen 0 "${1:-${SCREEN_WIDTH}x${SCREEN_HEIGHT}}x24" -nolisten tcp -noreset \
      >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 5>&-
    if within 30 test -s "$work/display"; then
      DISPLAY=":$(head -1 "$work/display")"
      export DISPLAY XDG_RUNTIME_DIR="$work"
      within 30 x_answers && return 0
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    echo "Xvfb attempt $attempt did not answer: $(tail -3 "$work/xvfb.log")" >&2
  done
  fail "no X server"
}

# wait_for_window SECONDS: waits for the program's window and sets $window.
# The checks wait for it generously (30 s): on a loaded machine, with cases
# starting side by side at a low priority, it took over 5 s; how fast the
# program starts is the benchmarks' to measure.
wait_for_window() {
  local start=$SECONDS deadline=$(($(now_us) + $1 * 1000000)) candidate
  window=''
  while (($(now_us) < deadline)); do
    # By class and title: some window managers title their frames after the
    # window they hold.
    for candidate in $(xdotool search --onlyvisible --classname '^talvex$' 2>/dev/null); do
      [[ "$(xdotool getwindowname "$candidate" 2>/dev/null)" == "Talvex ("* ]] || continue
      window=$candidate
      echo "the program's window after $((SECONDS - start)) s" >&2
      return 0
    done
    sleep 0.05
  done
  return 1
}

# start_program SECONDS COMMAND...: starts the program in the background,
# its output in $work/talvex.log, waits for its window and moves the pointer
# into it, which gives the window the keyboard focus.
start_program() {
  local seconds=$1
  shift
  "$@" >"$work/talvex.log" 2>&1 &
  app_pid=$!
  wait_for_window "$seconds" || fail "no window within ${seconds}s: $(tail -5 "$work/talvex.log")"
  local X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # No --sync: it would wait for ever where the pointer is already there,
  # as it is at the centre of a new screen. The server's answer says where
  # the pointer is once it has moved it.
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  wait_until 30 "the pointer in the window" pointer_inside "$X" "$Y" "$WIDTH" "$HEIGHT"
}

# pointer_inside X Y WIDTH HEIGHT: whether the pointer is in that rectangle.
pointer_inside() {
  # shellcheck disable=SC2034 # set with the others by xdotool --shell
  local X Y SCREEN WINDOW left=$1 top=$2 width=$3 height=$4
  eval "$(xdotool getmouselocation --shell)"
  ((X >= left && X < left + width && Y >= top && Y < top + height))
}

x_answers() { xdpyinfo >/dev/null 2>&1; }

# Every X client and compositor client that the tests run is bounded: an X
# server or compositor that stalls under load must fail the step that waits
# for it, and say so, not hold the case until CTest ends it without a word.
# 20 s is far beyond what any of them takes on a loaded machine. Where one
# must run longer (xprop -spy), the test calls it as "command xprop".
readonly CLIENT_SECONDS=20
xprop() { bounded "$CLIENT_SECONDS" xprop "$@"; }
xwininfo() { bounded "$CLIENT_SECONDS" xwininfo "$@"; }
xdotool() { bounded "$CLIENT_SECONDS" xdotool "$@"; }
xdpyinfo() { bounded "$CLIENT_SECONDS" xdpyinfo "$@"; }
xhost() { bounded "$CLIENT_SECONDS" xhost "$@"; }
swaymsg() { bounded "$CLIENT_SECONDS" swaymsg "$@"; }
xrdb() { bounded "$CLIENT_SECONDS" xrdb "$@"; }
i3-msg() { bounded "$CLIENT_SECONDS" i3-msg "$@"; }
grim() { bounded "$CLIENT_SECONDS" grim "$@"; }

# send_close: the close that the window's close button sends, through
# $TALVEX_SEND_CLOSE.
send_close() { bounded "$CLIENT_SECONDS" "$TALVEX_SEND_CLOSE" "$window"; }

# wait_for_exit SECONDS: waits for the program to end and fails unless it
# ended with status 0 in time.
wait_for_exit() {
  local seconds=$1 status=0
  if ! within "$seconds" has_ended "$app_pid"; then
    show_stalled "$app_pid"
    fail "still running after ${seconds}s: $(tail -5 "$work/talvex.log")"
  fi
  wait "$app_pid" || status=$?
  app_pid=''
  [[ $status -eq 0 ]] || fail "exit status $status"
}

# The window's title as the window manager reads it.
window_title() { xprop -id "$window" _NET_WM_NAME | sed -e 's/^[^"]*"//' -e 's/"$//'; }

# expect_title TEXT [SECONDS]: waits up to SECONDS (10) for the title to
# become TEXT.
expect_title() {
  local want=$1 deadline=$((SECONDS + ${2:-10})) got
  while :; do
    got=$(window_title)
    [[ "$got" == "$want" ]] && return 0
    ((SECONDS < deadline)) || fail "title is '$got', expected '$want'"
    sleep 0.05
  done
}

# keys KEY...: types each key, as xdotool names it.
keys() { local key; for key in "$@"; do xdotool key --delay 20 "$key"; done; }

# screenshot FILE: the window's client area as an image. -silent: import
# otherwise rings the X bell as it starts and ends, which the sound tests
# would take for the program's.
screenshot() { grab_window "$1"; }

# grab_window OUT: import of the window, bounded: a case once stalled for
# minutes without a word where its screenshots raced the window's end.
grab_window() {
  bounded "$CLIENT_SECONDS" import -silent -window "$window" "$@"
}

# window_signature: pixels_signature of what the window shows now, taken
# without a file in between.
window_signature() {
  grab_window -depth 8 rgb:- | sha256sum | cut -d' ' -f1
}

