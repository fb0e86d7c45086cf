#!/usr/bin/env bash
# The real program under a real window manager in its own Xvfb: the outer
# frame centred, no maximise (nor minimise where the manager honours the
# window's hints), a size the user cannot change, the title following the
# arrow keys, a game started by a click, and a close between games ending
# the program with status 0. CTest passes the programs in TALVEX,
# TALVEX_RENDER_BOARD and TALVEX_SEND_CLOSE.
#   wm_test.sh mutter|xfwm4|openbox
set -euo pipefail
wm=$1
# shellcheck source=../../scripts/lib/x_session.sh
source "$(dirname "$0")/../../scripts/lib/x_session.sh"
test_case=$wm
on_fail '[[ -f "$work/wm.log" ]] && tail -5 "$work/wm.log"'

start_xvfb
# Each manager gets a session bus of its own, as in a desktop session;
# HOME keeps their settings out of the machine's.
mkdir -p "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
case "$wm" in
  mutter) dbus-run-session -- mutter --x11 --replace --sm-disable >"$work/wm.log" 2>&1 & ;;
  xfwm4) dbus-run-session -- xfwm4 --replace --compositor=off >"$work/wm.log" 2>&1 & ;;
  openbox) openbox --replace >"$work/wm.log" 2>&1 & ;;
  *) fail "unknown window manager" ;;
esac
wm_pid=$!
on_exit 'pkill -P "$wm_pid" 2>/dev/null; kill "$wm_pid" 2>/dev/null'
# A window manager may name itself before its event loop runs, and a window
# mapped then can stay unmapped; so it counts as started once it answers a
# frame request. Its answer is the frame it announces for Talvex's window.
estimate=''
for _ in $(seq 100); do
  estimate=$(env QT_QPA_PLATFORM=xcb "$TALVEX_FRAME_ESTIMATE" 50) && break
  sleep 0.05
done
[[ -n "$estimate" ]] || fail "$wm did not start"

start_program 5 env QT_QPA_PLATFORM=xcb "$TALVEX"
expect_title "Talvex (Dual-2-Back)"

# Talvex places its window by the frame the window manager announced.
read -r e_left e_right e_top e_bottom <<<"$estimate"
# The outer frame: the client's position less the frame's left and top.
read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
info=$(xwininfo -id "$window")
x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
outer_x=$((x - left)) outer_y=$((y - top))
echo "frame extents $left, $right, $top, $bottom (estimated $e_left, $e_right, $e_top, $e_bottom);" \
  "outer frame at $outer_x, $outer_y"
if [[ "$e_left $e_right $e_top $e_bottom" != "$left $right $top $bottom" ]]; then
  # A manager that builds its frames only at mapping answers zero; then the
  # client area is what is centred. Any other wrong estimate is a fault.
  [[ "$e_left $e_right $e_top $e_bottom" == "0 0 0 0" ]] \
    || fail "the estimate differs from the frame"
  echo "$wm estimated no frame: the client area is centred"
fi
# The frame as estimated lies around the client; centred, it sits here.
want_x=$(((SCREEN_WIDTH - (WINDOW_WIDTH + e_left + e_right)) / 2 + e_left - left))
want_y=$(((SCREEN_HEIGHT - (WINDOW_HEIGHT + e_top + e_bottom)) / 2 + e_top - top))
[[ "$outer_x,$outer_y" == "$want_x,$want_y" ]] || fail "outer frame at $outer_x,$outer_y, not $want_x,$want_y"

actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
if grep -q MAXIMIZE <<<"$actions"; then fail "maximise allowed: $actions"; fi
# Openbox takes the Motif hints' decorations but not their functions.
if [[ "$wm" != openbox ]] && grep -q MINIMIZE <<<"$actions"; then fail "minimise allowed: $actions"; fi

xdotool windowsize "$window" 600 600
sleep 0.5
size=$(xwininfo -id "$window" | sed -n 's/.*Width: *//p; s/.*Height: *//p' | paste -sd x)
[[ "$size" == "${WINDOW_WIDTH}x${WINDOW_HEIGHT}" ]] || fail "resized to $size"

# A manager may hand the focus to a new window a little later; the keys go
# to the window that has it.
for _ in $(seq 40); do
  [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$window" ]] && break
  sleep 0.05
done
[[ "$(xdotool getwindowfocus)" == "$window" ]] || fail "$wm gave the window no focus"
keys Up; expect_title "Talvex (Dual-3-Back)"
keys Down Down; expect_title "Talvex (Dual-1-Back)"

xdotool click 1
sleep 0.5
screenshot "$work/play.png"
is_black "$(pixel "$work/play.png" 150 10)" || fail "no grid after the click"
wait_for_result >/dev/null
"$TALVEX_SEND_CLOSE" "$window"
wait_for_exit 5
echo "PASS ($test_case)"
