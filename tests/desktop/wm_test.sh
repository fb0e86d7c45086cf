#!/usr/bin/env bash
# The real program under a real window manager: in Xvfb (mutter, xfwm4,
# openbox, kwin_x11, i3), or on XWayland inside a Wayland compositor (KWin's
# Plasma session, mutter's GNOME session, sway). Under each, only what
# depends on the manager: the outer frame centred within 1 px and never moved
# once mapped, no maximise (nor minimise where the manager honours the
# window's hints), a size the user cannot change (sway grants every resize),
# a fullscreen request that leaves the whole board in view, the title
# following the arrow keys, a click that draws the grid, and a close as a
# close button sends it (under i3 and sway, their own kill) ending the
# program with status 0. Under i3 and sway the window floats, and tiled it
# shows the board whole in its middle; sway announces no frame, and there
# the client area is centred. Whole games are the end-to-end tests' job.
# Where mutter has no X11 session (mutter 50), CMake registers no mutter
# case. CTest passes the programs in TALVEX, TALVEX_SEND_CLOSE,
# TALVEX_FRAME_ESTIMATE and TALVEX_REQUEST_FULLSCREEN.
#   wm_test.sh mutter|xfwm4|openbox|kwin_x11|kwin_wayland|gnome_wayland|i3|sway
set -euo pipefail
wm=$1
# shellcheck source=../../scripts/lib/x_session.sh
source "$(dirname "$0")/../../scripts/lib/x_session.sh"
test_case=$wm
on_fail '[[ -f "$work/wm.log" ]] && tail -5 "$work/wm.log"'

# Each manager gets a session bus of its own, as in a desktop session;
# HOME keeps their settings out of the machine's.
mkdir -p "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_SESSION_TYPE

# start_compositor COMMAND...: starts a Wayland compositor with XWayland on a
# runtime folder of its own and points DISPLAY at its XWayland.
start_compositor() {
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  # XWayland wants its socket folder shared; Xvfb would make it so.
  [[ -d /tmp/.X11-unix ]] || mkdir -m 1777 /tmp/.X11-unix
  dbus-run-session -- "$@" >"$work/wm.log" 2>&1 &
  wm_pid=$!
  socket=''
  wait_until 60 "XWayland of $wm's" started_xwayland
  export DISPLAY=":${socket#X}" WAYLAND_DISPLAY=talvex-test XDG_SESSION_TYPE=wayland
  # mutter lets only clients with its XWayland's cookie in.
  cookie=''
  if [[ "$wm" == gnome_wayland ]]; then wait_until 30 "XWayland cookie of mutter's" has_cookie; fi
  [[ -n "$cookie" ]] && export XAUTHORITY=$cookie
  return 0
}
# started_xwayland: whether the compositor's Wayland socket and its X socket
# are there; sets $socket to the latter.
started_xwayland() {
  socket=$(x_socket_of "$wm_pid") && [[ -S "$XDG_RUNTIME_DIR/talvex-test" ]]
}
has_cookie() {
  cookie=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -1) && [[ -n "$cookie" ]]
}

# i3msg ARGS...: i3-msg on the socket of the test's own i3.
i3msg() { i3-msg -s "$work/i3.sock" "$@"; }
i3_answers() { i3msg -t get_version >/dev/null 2>&1; }
# wm_command COMMAND: a command of i3's or sway's own, as a key binding runs it.
wm_command() {
  if [[ "$wm" == sway ]]; then swaymsg -s "$sway_socket" "$1"; else i3msg "$1"; fi
}

# sway_node: the window as sway's tree has it, one line of JSON;
# nothing before sway manages it.
sway_node() {
  swaymsg -s "$sway_socket" -t get_tree \
    | jq -c --argjson id "$window" 'first(.. | objects | select(.window? == $id))'
}

wm_pid=''
on_exit '[[ -n "$wm_pid" ]] && { pkill -P "$wm_pid" 2>/dev/null; kill "$wm_pid" 2>/dev/null; }'
# What the installed mutter offers: mutter 50 runs only as a Wayland
# compositor, and has no session manager to leave.
mutter_help=''
if [[ "$wm" == mutter || "$wm" == gnome_wayland ]]; then
  mutter_help=$(mutter --help 2>&1 || true)
fi
mutter_options=()
[[ "$mutter_help" == *--sm-disable* ]] && mutter_options+=(--sm-disable)
case "$wm" in
  mutter)
    # CMake registers this case only where mutter has an X11 session.
    [[ "$mutter_help" == *--x11* ]] || fail "$(mutter --version 2>&1 | head -1) has no X11 session (no --x11)"
    start_xvfb
    dbus-run-session -- mutter --x11 --replace "${mutter_options[@]}" >"$work/wm.log" 2>&1 & ;;
  xfwm4) start_xvfb; dbus-run-session -- xfwm4 --replace --compositor=off >"$work/wm.log" 2>&1 & ;;
  openbox) start_xvfb; openbox --replace >"$work/wm.log" 2>&1 & ;;
  kwin_x11) start_xvfb; dbus-run-session -- kwin_x11 --replace >"$work/wm.log" 2>&1 & ;;
  i3)
    # A configuration of the test's own: no bar, no key bindings, and the IPC
    # socket in $work. A font of its own keeps i3 from starting its nagbar.
    printf '%s\n' '# i3 config file (v4)' 'font pango:monospace 8' "ipc-socket $work/i3.sock" \
      >"$work/i3.config"
    start_xvfb; i3 -c "$work/i3.config" >"$work/wm.log" 2>&1 & ;;
  kwin_wayland)
    # A copy: Debian's binary carries a file capability that a container may
    # not grant ("Operation not permitted"). Its platform plugin wants the
    # program's own name.
    mkdir "$work/bin"
    cp "$(command -v kwin_wayland)" "$work/bin/kwin_wayland"
    # KWin 6.7 asks the user before it takes the input that XWayland's XTEST
    # clients make (xdotool's keys); the test's own settings let it in.
    mkdir -p "$XDG_CONFIG_HOME"
    printf '%s\n' '[Xwayland]' 'XwaylandEisNoPrompt=true' >"$XDG_CONFIG_HOME/kwinrc"
    start_compositor "$work/bin/kwin_wayland" --virtual --xwayland --width "$SCREEN_WIDTH" \
      --height "$SCREEN_HEIGHT" --socket talvex-test ;;
  gnome_wayland)
    start_compositor mutter --wayland --headless --virtual-monitor "${SCREEN_WIDTH}x${SCREEN_HEIGHT}" \
      --wayland-display talvex-test "${mutter_options[@]}" ;;
  sway)
    # shellcheck source=../../scripts/lib/sway_session.sh
    source "$(dirname "$0")/../../scripts/lib/sway_session.sh"
    on_fail 'tail -5 "$work/sway.log"'
    start_sway xwayland
    wm_pid=$sway_pid
    # XWayland 24 hands XTEST's input to the compositor's EI, and where there
    # is none (sway offers none) it loses the first event while it falls back
    # to its own: a Shift before there is any window takes that loss.
    xdotool key shift
    ;;
  *) fail "unknown window manager" ;;
esac
[[ -n "$wm_pid" ]] || wm_pid=$!

# answers_frame_request: whether the manager announces a frame when asked;
# sets $estimate to it.
answers_frame_request() {
  estimate=$(bounded "$CLIENT_SECONDS" env QT_QPA_PLATFORM=xcb "$TALVEX_FRAME_ESTIMATE" 50)
}
# A manager counts as started once it names itself on the root window and,
# where it offers frame requests, answers one: a window mapped before its
# event loop runs could stay unmapped. The answer is the frame it announces.
manager_name() {
  local check
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
  [[ -n "$check" ]] && xprop -id "$check" _NET_WM_NAME 2>/dev/null | sed -n 's/.*= "\(.*\)"/\1/p'
}
manager_named() { name=$(manager_name) && [[ -n "$name" ]]; }
# A minute: on a loaded machine KWin's Wayland session took longer than 300
# polls.
name=''
wait_until 60 "$wm naming itself" manager_named
estimate='none'
case "$wm" in
  kwin_*) sleep 1 ;;  # KWin offers no frame requests
  i3)
    # i3 offers none either; it answers on its socket once its event loop runs.
    wait_until 30 "answer of i3's on its socket" i3_answers
    ;;
  sway) ;;  # its XWayland's window manager offers none, and sway has answered on its socket
  *)
    estimate=''
    wait_until 30 "answer of $wm's to a frame request" answers_frame_request
    ;;
esac
echo "window manager: $name; frame announced before mapping: $estimate"

# Not start_program: XWayland does not let its pointer be moved from outside.
"$TALVEX" >"$work/talvex.log" 2>&1 &
app_pid=$!
wait_for_window 30 || fail "no window within 30s: $(tail -5 "$work/talvex.log")"
expect_title "Talvex (Dual-2-Back)"

# outer_frame: the outer frame's position and size, "x y width height".
outer_frame() {
  local left right top bottom info x y
  if [[ "$wm" == i3 ]]; then
    # i3 sets no _NET_FRAME_EXTENTS: its frame is the window it puts ours in.
    local parent
    parent=$(xwininfo -id "$window" -tree | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    xwininfo -id "$parent" \
      | sed -n 's/.*Absolute upper-left [XY]: *//p; s/.*Width: *//p; s/.*Height: *//p' | paste -sd' '
    return
  fi
  if [[ "$wm" == sway ]]; then
    # sway sets no _NET_FRAME_EXTENTS either: its tree has the frame, the
    # title bar (deco_rect) above the rest (rect).
    sway_node | jq -r '"\(.rect.x) \(.rect.y - .deco_rect.height) \(.rect.width)" +
      " \(.rect.height + .deco_rect.height)"'
    return
  fi
  read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  info=$(xwininfo -id "$window")
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  echo "$((x - left)) $((y - top)) $((WINDOW_WIDTH + left + right)) $((WINDOW_HEIGHT + top + bottom))"
}
has_frame_extents() { xprop -id "$window" _NET_FRAME_EXTENTS | grep -q '= '; }
# client_position: the client area's position as the X server has it, "x y".
client_position() {
  xwininfo -id "$window" | sed -n 's/.*Absolute upper-left [XY]: *//p' | paste -sd' '
}
# sway_placed: whether sway floats the window in its own size, where the X
# server has it; sets $node to the window's node in sway's tree.
sway_placed() {
  node=$(sway_node)
  [[ -n "$node" ]] && jq -e --argjson width "$WINDOW_WIDTH" --argjson height "$WINDOW_HEIGHT" \
    --arg at "$(client_position)" '.type == "floating_con" and .window_rect.width == $width
      and .window_rect.height == $height
      and "\(.rect.x + .window_rect.x) \(.rect.y + .window_rect.y)" == $at' <<<"$node" >/dev/null
}
if [[ "$wm" == sway ]]; then
  # It floats because its size is fixed, in its own size; a tiled window
  # would fill the screen. Once sway has placed it, its tree and the X
  # server agree where the client area is.
  node=''
  within 30 sway_placed || true
  [[ -n "$node" ]] || fail "the window is not in sway's tree"
  jq -e '.type == "floating_con"' <<<"$node" >/dev/null \
    || fail "sway tiles the window: $(jq -c '{type, rect}' <<<"$node")"
  jq -e --argjson width "$WINDOW_WIDTH" --argjson height "$WINDOW_HEIGHT" \
    '.window_rect.width == $width and .window_rect.height == $height' <<<"$node" >/dev/null \
    || fail "sway floats the window in another size: $(jq -c .window_rect <<<"$node")"
  tree_at=$(jq -r '"\(.rect.x + .window_rect.x) \(.rect.y + .window_rect.y)"' <<<"$node")
  [[ "$tree_at" == "$(client_position)" ]] \
    || fail "sway's tree has the client area at $tree_at, the X server at $(client_position)"
  read -r left right top bottom < <(jq -r '"\(.window_rect.x)" +
    " \(.rect.width - .window_rect.x - .window_rect.width) \(.deco_rect.height + .window_rect.y)" +
    " \(.rect.height - .window_rect.y - .window_rect.height)"' <<<"$node")
  echo "sway floats the window; its frame (l, r, t, b): $left, $right, $top, $bottom;" \
    "client area at $(client_position)"
fi
if [[ "$wm" != i3 && "$wm" != sway ]]; then
  wait_until 30 "frame extents of $wm's" has_frame_extents
fi
read -r outer_x outer_y outer_width outer_height < <(outer_frame)
if [[ "$wm" == i3 ]]; then
  # It floats because its size is fixed; a tiled window would fill the screen.
  i3msg "[id=$window floating] focus" >/dev/null || fail "i3 tiles the window"
  read -r client_x client_y < <(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left [XY]: *//p' \
    | paste -sd' ')
  left=$((client_x - outer_x)) top=$((client_y - outer_y))
  right=$((outer_width - WINDOW_WIDTH - left)) bottom=$((outer_height - WINDOW_HEIGHT - top))
  echo "i3 floats the window; its frame (l, r, t, b): $left, $right, $top, $bottom"
fi
want_x=$(((SCREEN_WIDTH - outer_width) / 2)) want_y=$(((SCREEN_HEIGHT - outer_height) / 2))
if [[ "$estimate" == "0 0 0 0" && "$wm" != *_wayland ]]; then
  # mutter 48 on X11 announces an empty frame and puts a first window it
  # places itself in the corner: there the client area is centred, and the
  # frame sits its caption's height above the centre.
  read -r _ _ top _ < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  want_y=$(((SCREEN_HEIGHT - WINDOW_HEIGHT) / 2 - top))
  echo "$wm announced an empty frame: the client area is centred"
fi
if [[ "$wm" == sway ]]; then
  # sway announces no frame: it centres the client area, and the frame sits
  # its title bar's height above the centre.
  want_x=$(((SCREEN_WIDTH - WINDOW_WIDTH) / 2 - left))
  want_y=$(((SCREEN_HEIGHT - WINDOW_HEIGHT) / 2 - top))
  echo "sway announces no frame: the client area is centred"
fi
echo "outer frame ${outer_width} x ${outer_height} at $outer_x, $outer_y; centred: $want_x, $want_y"
((outer_x - want_x <= 1 && want_x - outer_x <= 1 && outer_y - want_y <= 1 && want_y - outer_y <= 1)) \
  || fail "outer frame at $outer_x,$outer_y, not within 1 px of $want_x,$want_y"

actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
echo "allowed actions: ${actions#*= }"
if grep -q MAXIMIZE <<<"$actions"; then fail "maximise allowed: $actions"; fi
# Openbox takes the Motif hints' decorations but not their functions, and
# KWin lets every normal window be minimised.
case "$wm" in
  openbox | kwin_*) ;;
  *) if grep -q MINIMIZE <<<"$actions"; then fail "minimise allowed: $actions"; fi ;;
esac

# window_size: the client area as the server has it.
window_size() { xwininfo -id "$window" | sed -n 's/.*Width: *//p; s/.*Height: *//p' | paste -sd x; }
in_its_own_state() {
  [[ "$(window_size)" == "${WINDOW_WIDTH}x${WINDOW_HEIGHT}" ]] \
    && ! xprop -id "$window" _NET_WM_STATE | grep -q FULLSCREEN
}
if [[ "$wm" == i3 ]]; then
  # i3 grants any client's configure request for a floating window; the
  # player resizes through i3's own command, which keeps the size hints.
  i3msg "[id=$window] resize set 600 600" >/dev/null
elif [[ "$wm" != sway ]]; then
  xdotool windowsize "$window" 600 600
fi
# sway grants both, its own command and any client's request, whatever the
# size hints: there the board in a size forced on it is the tiled case's.
# Elsewhere the size stays, as the check after the fullscreen request below
# sees: the manager handles its requests in their order.

# A fullscreen request, as a key binding of the manager's would send: the
# player must go on seeing the whole board, where it was.
screenshot "$work/before.png"
# The program takes a resize within a second of its undoing a fullscreen
# state for the manager's answer to it, and keeps its own size: a tile that
# came then would be undone too. Where a tiled case follows, the state's
# changes are watched, so that the tile can wait for that second to pass.
if [[ "$wm" == i3 || "$wm" == sway ]]; then
  # Unbounded: it watches until the case ends it.
  command xprop -spy -id "$window" _NET_WM_STATE >"$work/states" 2>&1 &
  spy_pid=$!
  on_exit 'kill "$spy_pid" 2>/dev/null'
  wait_until 10 "first line of xprop -spy" test -s "$work/states"
fi
bounded "$CLIENT_SECONDS" "$TALVEX_REQUEST_FULLSCREEN" "$window" || fail "cannot request fullscreen"
# Nothing marks that the manager has handled the request, or refused it: it
# gets a second, and then, if it made the window fullscreen, until the
# program has undone that.
sleep 1
within 30 in_its_own_state || true
state=$(xprop -id "$window" _NET_WM_STATE)
echo "after a fullscreen request: $(window_size), ${state#*= }"
# sway takes a floating window's size from what it draws, even a picture
# drawn for the fullscreen state it has just left.
if [[ "$wm" == sway ]]; then
  echo "sway's tree after it: $(sway_node | jq -c '{type, fullscreen_mode, rect, window_rect}')"
fi
[[ "$(window_size)" == "${WINDOW_WIDTH}x${WINDOW_HEIGHT}" ]] || fail "resized or fullscreen: $(window_size)"
if grep -q FULLSCREEN <<<"$state"; then fail "still fullscreen: $state"; fi
screenshot "$work/after.png"
[[ "$(differing "$work/before.png" "$work/after.png")" == 0 ]] || fail "the board changed"

# Never moved since it was mapped.
read -r now_x now_y _ < <(outer_frame)
[[ "$now_x,$now_y" == "$outer_x,$outer_y" ]] || fail "moved from $outer_x,$outer_y to $now_x,$now_y"

# unlike_before FILE X Y: takes a screenshot into FILE until its board-sized
# area at X, Y shows what the board showed before, 30 seconds at most, and
# prints in how many pixels it differs.
unlike_before() {
  count=''
  within 30 shows_board_before "$@" || true
  echo "$count"
}
shows_board_before() {
  screenshot "$1"
  convert "$1" -crop "${WINDOW_WIDTH}x${WINDOW_HEIGHT}+$2+$3" +repage "$work/board.png"
  count=$(differing "$work/before.png" "$work/board.png")
  [[ "$count" == 0 ]]
}
in_another_size() { [[ "$(window_size)" != "${WINDOW_WIDTH}x${WINDOW_HEIGHT}" ]]; }
# painted_around: whether a new screenshot shows the tile's corner in a
# colour of the window's own, which it sets in $around.
painted_around() {
  screenshot "$work/tiled.png"
  around=$(pixel "$work/tiled.png" 0 0)
  ! is_white "$around" && ! is_black "$around"
}
floating_as_before() {
  local now_x now_y
  read -r now_x now_y _ < <(outer_frame)
  [[ "$(window_size)" == "${WINDOW_WIDTH}x${WINDOW_HEIGHT}" && "$now_x,$now_y" == "$outer_x,$outer_y" ]]
}
if [[ "$wm" == i3 || "$wm" == sway ]]; then
  # Tiled, the window fills its tile whatever its size hints say; the board
  # stays as it was, unscaled in the middle, with the window's colour around.
  # A fullscreen state that the manager set has been undone (not every
  # request is granted), and the program's second for the answer is over.
  fullscreen_seen() { grep -q FULLSCREEN "$work/states"; }
  fullscreen_gone() {
    awk '/FULLSCREEN/ { seen = 1; next } seen { gone = 1 } END { exit !gone }' "$work/states"
  }
  if fullscreen_seen; then
    wait_until 30 "fullscreen state undone" fullscreen_gone
    # Nothing outside shows the end of the program's second: it is waited out.
    sleep 1.1
  fi
  wm_command "[id=$window] floating disable" >/dev/null
  wait_until 30 "tile for the window" in_another_size
  tile=$(window_size)
  board_x=$(((${tile%x*} - WINDOW_WIDTH) / 2)) board_y=$(((${tile#*x} - WINDOW_HEIGHT) / 2))
  shown=$(unlike_before "$work/tiled.png" "$board_x" "$board_y")
  # The tile's new area around the board may be shown before the window has
  # painted it in its colour.
  around=$(pixel "$work/tiled.png" 0 0)
  if is_white "$around" || is_black "$around"; then within 30 painted_around || true; fi
  echo "tiled: $tile, the board at $board_x, $board_y, $shown pixels unlike before, $around around"
  [[ "$shown" == 0 ]] || fail "tiled, the board at $board_x, $board_y differs in $shown pixels"
  # Painted over in the colour of the corner, the board's place leaves one colour.
  board_right=$((board_x + WINDOW_WIDTH - 1)) board_bottom=$((board_y + WINDOW_HEIGHT - 1))
  colours=$(convert "$work/tiled.png" -fill "$around" \
    -draw "rectangle $board_x,$board_y $board_right,$board_bottom" -format %k info:)
  [[ "$colours" == 1 ]] || fail "around the tiled board: $colours colours"
  if is_white "$around" || is_black "$around"; then fail "around the tiled board: $around"; fi
  # Floating again, it is back in its own size and place.
  wm_command "[id=$window] floating enable" >/dev/null
  within 30 floating_as_before || true
  [[ "$(window_size)" == "${WINDOW_WIDTH}x${WINDOW_HEIGHT}" ]] || fail "floating again: $(window_size)"
  read -r now_x now_y _ < <(outer_frame)
  [[ "$now_x,$now_y" == "$outer_x,$outer_y" ]] || fail "floating again at $now_x,$now_y"
  shown=$(unlike_before "$work/floating.png" 0 0)
  [[ "$shown" == 0 ]] || fail "floating again, the board differs in $shown pixels"
fi

# A manager may hand the focus to a new window a little later, and on a busy
# machine later still after the fullscreen request; the keys go to the
# window that has it.
has_focus() { [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$window" ]]; }
if ! within 10 has_focus; then
  # xfwm4 4.20 on a busy machine may leave the focus elsewhere after undoing
  # the fullscreen state; a player then clicks the window, as this does.
  echo "no focus 10 s after the fullscreen request (it is on $(xdotool getwindowfocus 2>/dev/null)): activated"
  xdotool windowactivate "$window" 2>/dev/null || true
  wait_until 30 "focus from $wm" has_focus
fi
keys Up; expect_title "Talvex (Dual-3-Back)"
keys Down Down; expect_title "Talvex (Dual-1-Back)"

shows_grid() {
  screenshot "$work/play.png"
  is_black "$(pixel "$work/play.png" 150 10)"
}
# XWayland does not let its pointer be moved from outside: there the click
# is sent to the window; on Xvfb the pointer clicks in the middle of the board.
if [[ "$wm" == *_wayland || "$wm" == sway ]]; then
  xdotool click --window "$window" 1
else
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  wait_until 30 "the pointer in the window" pointer_inside "$X" "$Y" "$WIDTH" "$HEIGHT"
  xdotool click 1
fi
wait_until 30 "grid after the click" shows_grid
# A close during a game takes effect when the game is over: at n = 1 and
# with no answer given, a few seconds on.
if [[ "$wm" == i3 || "$wm" == sway ]]; then
  wm_command "[id=$window] kill" >/dev/null
else
  send_close || fail "cannot send the close"
fi
wait_for_exit 30
echo "PASS ($test_case)"
