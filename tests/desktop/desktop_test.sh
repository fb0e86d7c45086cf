#!/usr/bin/env bash
# The real program in a real desktop session. SESSION names a file in
# sessions/ that says how that desktop starts (privately, on a runtime folder,
# session bus and home of the test's own), how to know that it is ready, how
# to read its frame, and how to tile, fullscreen and close under it, each
# departure from the others with its reason. DISPLAY says where the program's
# window goes: x11 (the session's window manager on Xvfb), xwayland (the
# compositor's XWayland) or wayland (natively); or scaled: the session as a
# player has it, XWayland on and the program choosing its platform, on a
# laptop's 1280 x 800 panel at SCALE. The checks are written once, against
# what a session file provides: window_checks.sh for an X11 window,
# native_checks.sh for a native Wayland one, scale_checks.sh for the scaled
# session. CTest passes the programs in TALVEX, TALVEX_SEND_CLOSE,
# TALVEX_FRAME_ESTIMATE, TALVEX_REQUEST_FULLSCREEN, TALVEX_PLATFORM_GAME and
# TALVEX_RENDER_BOARD, and the Qt version in TALVEX_QT_VERSION.
#   desktop_test.sh SESSION x11|xwayland|wayland
#   desktop_test.sh SESSION scaled SCALE
#
# A session file sets session_displays, the displays it has, and defines:
#   session_start DISPLAY      starts the desktop, sets wm_pid, and points
#                              DISPLAY or WAYLAND_DISPLAY at it
#   session_ready              (X11) waits until the manager is ready; sets
#                              manager and announced_frame
# and, where the desktop departs from the defaults below:
#   session_frame              sets frame, "left right top bottom"
#   session_centred L R T B    sets want_x and want_y, the outer frame's
#                              place when centred
#   session_after_map          the session's own checks of the new window
#   session_resize             a resize as the player tries it
#   session_after_fullscreen   what to show after a fullscreen request
#   session_window_report      what to show of the window when a check of
#                              it fails
#   session_close              a close as the desktop sends it
#   session_tiles=yes          with session_tile and session_float
#   session_offers_minimise=yes
#   session_screenshot FILE    (Wayland) a screenshot of the whole output
#   session_skips[CHECK]=WHY   a check that does not apply, and why
# and for the scaled display, what scale_checks.sh lists.
set -euo pipefail
session=$1 display=$2 scale=${3:-1}
readonly PANEL_WIDTH=1280 PANEL_HEIGHT=800
here=$(dirname "$0")
# shellcheck source=../../scripts/lib/x_session.sh
source "$here/../../scripts/lib/x_session.sh"
# shellcheck source=../../scripts/lib/board_reading.sh
source "$here/../../scripts/lib/board_reading.sh"
# shellcheck source=../../scripts/lib/desktop_session.sh
source "$here/../../scripts/lib/desktop_session.sh"
test_case=$session.$display
[[ "$display" == scaled* ]] && test_case+=".$scale"
on_fail '[[ -f "$work/wm.log" ]] && tail -5 "$work/wm.log"; tail -5 "$work/talvex.log" 2>/dev/null'

# Each desktop gets a home of its own, as in a desktop session: it keeps
# their settings out of the machine's.
mkdir -p "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_SESSION_TYPE

wm_pid='' manager='' announced_frame='' frame=''
on_exit '[[ -n "$wm_pid" ]] && { pkill -P "$wm_pid" 2>/dev/null; kill "$wm_pid" 2>/dev/null; }'

# The defaults, for a window manager that sets _NET_FRAME_EXTENTS, centres
# the whole outer frame, refuses what the window's hints refuse and closes
# the window as its close button does.
session_frame() { frame_from_extents; }
default_centred() {
  want_x=$(((SCREEN_WIDTH - WINDOW_WIDTH - $1 - $2) / 2))
  want_y=$(((SCREEN_HEIGHT - WINDOW_HEIGHT - $3 - $4) / 2))
}
session_centred() { default_centred "$@"; }
session_after_map() { :; }
session_resize() { xdotool windowsize "$window" 600 600; }
session_after_fullscreen() { :; }
session_window_report() { :; }
session_close() { send_close; }
session_tiles=no session_offers_minimise=no
# The scaled display's, for an X11 session, whose X screen is the panel in
# device pixels, with the scale set as the desktop sets it (x11_scale).
session_platform_at() { echo xcb; }
session_board_cut() { false; }
session_client_area() { x11_client_area "$@"; }
x11_client_area() {
  local candidate x y
  for candidate in $(xdotool search --onlyvisible --classname '^talvex$' 2>/dev/null); do
    [[ "$(xdotool getwindowname "$candidate" 2>/dev/null)" == "$1"* ]] || continue
    read -r x y < <(xwininfo -id "$candidate" \
      | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }')
    awk -v x="$x" -v y="$y" -v s="$scale" 'BEGIN { printf "screen %d %d\n", x / s + 0.5, y / s + 0.5 }'
    window=$candidate
    return 0
  done
  return 1
}
# The window's own pixels, which X shows unscaled.
session_board_shot() { grab_window "$3"; }
# The outer frame is centred; its extents are in device pixels.
session_centre() { x11_centre; }
x11_centre() {
  local left right top bottom
  session_frame
  read -r left right top bottom <<<"$frame"
  read -r want_x want_y < <(awk -v l="$left" -v r="$right" -v t="$top" -v b="$bottom" -v s="$scale" \
    -v pw="$PANEL_WIDTH" -v ph="$PANEL_HEIGHT" -v w="$WINDOW_WIDTH" -v h="$WINDOW_HEIGHT" \
    'BEGIN { printf "%d %d\n", (pw - w - (l + r) / s) / 2 + l / s, (ph - h - (t + b) / s) / 2 + t / s }')
  echo "the window manager's frame: $frame device pixels"
}
session_app_id() { :; }
session_close_window() { send_close; }
session_ratio_change_reason() {
  echo "the program runs on X11, where Qt keeps the ratio that Xft.dpi gave it at the start"
}
declare -A session_skips=()
# skipped CHECK: whether the session leaves CHECK out, saying why.
skipped() {
  [[ -n "${session_skips[$1]:-}" ]] || return 1
  echo "$1: not checked under $session: ${session_skips[$1]}"
}

[[ -f "$here/sessions/$session.sh" ]] || fail "no session file sessions/$session.sh"
# shellcheck source=/dev/null
source "$here/sessions/$session.sh"
[[ " ${session_displays[*]} " == *" $display "* ]] \
  || fail "the $session session has no $display display, only: ${session_displays[*]}"

session_start "$display"
# An expansion error (bash's arithmetic on a fraction, say) ends the command
# it is in, here the whole case below, without ending the script: the mark
# shows that the checks ran to their end.
checks_ran=no
case "$display" in
  x11 | xwayland)
    # shellcheck source=window_checks.sh
    source "$here/window_checks.sh"
    window_checks
    checks_ran=yes
    ;;
  wayland)
    # shellcheck source=native_checks.sh
    source "$here/native_checks.sh"
    native_checks
    checks_ran=yes
    ;;
  scaled*)
    # shellcheck source=scale_checks.sh
    source "$here/scale_checks.sh"
    scale_checks
    checks_ran=yes
    ;;
  *) fail "unknown display $display" ;;
esac
[[ "$checks_ran" == yes ]] || fail "the checks stopped before their end"
echo "PASS ($test_case)"
