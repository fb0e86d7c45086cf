#!/usr/bin/env bash
# One end-to-end case: starts its own Xvfb on a free display, runs the real
# program in it, drives it with xdotool and reads it back with xprop and
# screenshots.   e2e.sh CASE TALVEX RENDER_BOARD SEND_CLOSE
set -euo pipefail

case_name=$1 talvex=$2 render=$3 send_close=$4
fail() { echo "FAIL ($case_name): $*" >&2; exit 1; }

# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"

start_talvex() {
  QT_QPA_PLATFORM=xcb "$talvex" >"$work/talvex.log" 2>&1 &
  app_pid=$!
  wait_for_window 5 || fail "no window appeared"
  xdotool mousemove --sync 600 500  # the pointer gives the window the keyboard focus
  sleep 0.3
}

title() { xprop -id "$window" _NET_WM_NAME | sed -e 's/^[^"]*"//' -e 's/"$//'; }

expect_title() {
  local want=$1 got
  for _ in $(seq 20); do got=$(title); [[ "$got" == "$want" ]] && return 0; sleep 0.05; done
  fail "title is '$got', expected '$want'"
}

keys() { for key in "$@"; do xdotool key --delay 20 "$key"; done; }

shot() { import -window "$window" "$1"; }

# The number of pixels in which two images differ.
differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }

wait_for_exit() {
  local seconds=$1
  for _ in $(seq $((seconds * 20))); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$app_pid" 2>/dev/null && fail "still running after ${seconds}s"
  local status=0
  wait "$app_pid" || status=$?
  app_pid=''
  [[ $status -eq 0 ]] || fail "exit status $status"
}

# Waits for the result screen and prints the number of trials it shows.
wait_for_result() {
  for n in $(seq 0 30); do "$render" result "$n" "$work/result-$n.png"; done
  for _ in $(seq 240); do
    shot "$work/now.png"
    for n in $(seq 0 30); do
      if [[ "$(differing "$work/now.png" "$work/result-$n.png")" == 0 ]]; then
        echo "$n"
        return 0
      fi
    done
    sleep 0.25
  done
  fail "no result screen within 60s"
}

start_xvfb || fail "no X server"
start_talvex

case "$case_name" in
  start_screen)
    "$render" start "$work/expected.png"
    shot "$work/start.png"
    diff=$(differing "$work/start.png" "$work/expected.png")
    [[ "$diff" == 0 ]] || fail "start screen differs from the board's rendering in $diff pixels"
    ;;
  title_keys)
    expect_title "Talvex (Dual-2-Back)"
    keys Down; expect_title "Talvex (Dual-1-Back)"
    keys Down; expect_title "Talvex (Dual-1-Back)"
    keys $(printf 'Up %.0s' $(seq 21)); expect_title "Talvex (Dual-22-Back)"
    keys shift+Up KP_Down; expect_title "Talvex (Dual-22-Back)"
    ;;
  game)
    keys Down; expect_title "Talvex (Dual-1-Back)"
    xdotool click 1
    sleep 0.5
    shot "$work/play.png"
    for point in "150 10" "301 440" "10 150" "440 301"; do
      [[ "$(pixel "$work/play.png" $point)" =~ ^(srgb\(0,0,0\)|black|gray\(0\))$ ]] \
        || fail "no grid line at $point: $(pixel "$work/play.png" $point)"
    done
    [[ "$(pixel "$work/play.png" 150 460)" =~ ^(srgb\(255,255,255\)|white|gray\(255\))$ ]] \
      || fail "a grid line reaches the footer"
    keys Up Up; sleep 0.2
    expect_title "Talvex (Dual-1-Back)"
    passed=$(wait_for_result)
    echo "result screen shows $passed passed trials"
    keys Up; expect_title "Talvex (Dual-2-Back)"
    ;;
  window_geometry)
    info=$(xwininfo -id "$window")
    grep -q 'Width: 452' <<<"$info" || fail "width: $info"
    grep -q 'Height: 472' <<<"$info" || fail "height: $info"
    grep -q 'Absolute upper-left X:  414' <<<"$info" || fail "not centred: $info"
    grep -q 'Absolute upper-left Y:  276' <<<"$info" || fail "not centred: $info"
    hints=$(xprop -id "$window" WM_NORMAL_HINTS)
    grep -q 'minimum size: 452 by 472' <<<"$hints" || fail "resizable: $hints"
    grep -q 'maximum size: 452 by 472' <<<"$hints" || fail "resizable: $hints"
    ;;
  close_between_games)
    "$send_close" "$window"
    wait_for_exit 5
    ;;
  close_during_game)
    keys Down
    xdotool click 1
    sleep 1
    "$send_close" "$window"
    sleep 1.5
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended during the game"
    xwininfo -id "$window" | grep -q 'IsViewable' || fail "the window closed during the game"
    wait_for_exit 60
    ;;
  *) fail "unknown case" ;;
esac
echo "PASS ($case_name)"
