# The checks of the program's X11 window under a desktop session, on Xvfb or
# on a compositor's XWayland, written once against what a session file
# provides (desktop_test.sh lists it): only what depends on the desktop. The
# platform Qt chose is X11; the outer frame is centred within 1 px and never
# moved once mapped; no maximise (nor minimise where the manager honours the
# window's hints); a size the user cannot change; a fullscreen request that
# leaves the whole board in view, where it was; where the session tiles,
# the board whole and unscaled in the middle of its tile, and floating
# again, back in its own size and place; the title following the arrow
# keys; a click that draws the grid; and a close as the desktop sends it
# ending the program with status 0 once that game is over. Whole games are
# the end-to-end tests' job.

# outer_frame: sets outer_x, outer_y, outer_width and outer_height from the
# client area's position and the session's frame around it.
outer_frame() {
  local client_x client_y left right top bottom
  session_frame
  read -r left right top bottom <<<"$frame"
  read -r client_x client_y < <(client_position)
  outer_x=$((client_x - left)) outer_y=$((client_y - top))
  outer_width=$((WINDOW_WIDTH + left + right)) outer_height=$((WINDOW_HEIGHT + top + bottom))
}

check_centred() {
  outer_frame
  echo "frame (l, r, t, b): ${frame// /, }"
  skipped placement && return 0
  # shellcheck disable=SC2086 # the frame's four numbers
  session_centred $frame
  echo "outer frame ${outer_width} x ${outer_height} at $outer_x, $outer_y; centred: $want_x, $want_y"
  ((outer_x - want_x <= 1 && want_x - outer_x <= 1 && outer_y - want_y <= 1 && want_y - outer_y <= 1)) \
    || fail "outer frame at $outer_x,$outer_y, not within 1 px of $want_x,$want_y"
}

check_actions() {
  local actions
  actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
  echo "allowed actions: ${actions#*= }"
  if grep -q MAXIMIZE <<<"$actions"; then fail "maximise allowed: $actions"; fi
  if [[ "$session_offers_minimise" != yes ]] && grep -q MINIMIZE <<<"$actions"; then
    fail "minimise allowed: $actions"
  fi
}

# window_size: the client area as the server has it.
window_size() { xwininfo -id "$window" | sed -n 's/.*Width: *//p; s/.*Height: *//p' | paste -sd x; }
in_its_own_state() {
  [[ "$(window_size)" == "${WINDOW_WIDTH}x${WINDOW_HEIGHT}" ]] \
    && ! xprop -id "$window" _NET_WM_STATE | grep -q FULLSCREEN
}

# A resize as the player tries one, then a fullscreen request, as a key
# binding of the manager's would send: the player must go on seeing the
# whole board, where it was. The manager handles its requests in their
# order, so the size after the fullscreen request tells of both.
check_fixed_size() {
  local state
  session_resize
  screenshot "$work/before.png"
  # The program takes a resize within a second of its undoing a fullscreen
  # state for the manager's answer to it, and keeps its own size: a tile
  # that came then would be undone too. Where a tiled case follows, the
  # state's changes are watched, so that the tile can wait for that second
  # to pass.
  if [[ "$session_tiles" == yes ]]; then
    # Unbounded: it watches until the case ends it.
    command xprop -spy -id "$window" _NET_WM_STATE >"$work/states" 2>&1 &
    spy_pid=$!
    on_exit 'kill "$spy_pid" 2>/dev/null'
    wait_until 10 "first line of xprop -spy" test -s "$work/states"
  fi
  bounded "$CLIENT_SECONDS" "$TALVEX_REQUEST_FULLSCREEN" "$window" || fail "cannot request fullscreen"
  # Nothing marks that the manager has handled the request, or refused it:
  # it gets a second, and then, if it made the window fullscreen, until the
  # program has undone that.
  sleep 1
  within 30 in_its_own_state || true
  state=$(xprop -id "$window" _NET_WM_STATE)
  echo "after a fullscreen request: $(window_size), ${state#*= }"
  session_after_fullscreen
  [[ "$(window_size)" == "${WINDOW_WIDTH}x${WINDOW_HEIGHT}" ]] || fail "resized or fullscreen: $(window_size)"
  if grep -q FULLSCREEN <<<"$state"; then fail "still fullscreen: $state"; fi
  screenshot "$work/after.png"
  [[ "$(differing "$work/before.png" "$work/after.png")" == 0 ]] || fail "the board changed in $(differing "$work/before.png" "$work/after.png") pixels"
  check_not_moved
}

check_not_moved() {
  [[ -z "${session_skips[placement]:-}" ]] || return 0
  local was_x=$outer_x was_y=$outer_y
  outer_frame
  [[ "$outer_x,$outer_y" == "$was_x,$was_y" ]] || fail "moved from $was_x,$was_y to $outer_x,$outer_y"
}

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
  local was_x=$outer_x was_y=$outer_y
  outer_frame
  [[ "$(window_size)" == "${WINDOW_WIDTH}x${WINDOW_HEIGHT}" && "$outer_x,$outer_y" == "$was_x,$was_y" ]]
}
fullscreen_seen() { grep -q FULLSCREEN "$work/states"; }
# states_age_ms: how long ago the spy wrote its last line.
states_age_ms() { echo $(($(now_ms) - $(date -r "$work/states" +%s%3N))); }
states_quiet_for() { (($(states_age_ms) >= $1)); }
fullscreen_gone() {
  awk '/FULLSCREEN/ { seen = 1; next } seen { gone = 1 } END { exit !gone }' "$work/states"
}

# Tiled, the window fills its tile whatever its size hints say; the board
# stays as it was, unscaled in the middle, with the window's colour around.
check_tiling() {
  local tile board_x board_y shown around board_right board_bottom colours was_x=$outer_x was_y=$outer_y
  # A fullscreen state that the manager set has been undone (not every
  # request is granted), and the program's second for the answer is over.
  # That second starts as the program undoes the state, before the manager
  # takes the state off again, the spy's last line: a state that came and
  # went between two of the spy's reads shows in no line, but still in the
  # lines' time. Nothing outside shows the second's end: it is waited out.
  if fullscreen_seen; then wait_until 30 "fullscreen state undone" fullscreen_gone; fi
  wait_until 30 "the window's state unchanged for 1.1 s" states_quiet_for 1100
  session_tile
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
  session_float
  within 30 floating_as_before || true
  [[ "$(window_size)" == "${WINDOW_WIDTH}x${WINDOW_HEIGHT}" ]] || fail "floating again: $(window_size)"
  outer_x=$was_x outer_y=$was_y
  check_not_moved
  shown=$(unlike_before "$work/floating.png" 0 0)
  [[ "$shown" == 0 ]] || fail "floating again, the board differs in $shown pixels"
}

# A manager may hand the focus to a new window a little later, and on a busy
# machine later still after the fullscreen request; the keys go to the
# window that has it.
has_focus() { [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$window" ]]; }
check_keys() {
  skipped input && return 0
  if ! within 10 has_focus; then
    # xfwm4 4.20 on a busy machine may leave the focus elsewhere after
    # undoing the fullscreen state; a player then clicks the window, as this
    # does.
    echo "no focus 10 s after the fullscreen request (it is on $(xdotool getwindowfocus 2>/dev/null)): activated"
    xdotool windowactivate "$window" 2>/dev/null || true
    wait_until 30 "focus from the manager" has_focus
  fi
  keys Up; expect_title "Talvex (Dual-3-Back)"
  keys Down Down; expect_title "Talvex (Dual-1-Back)"
}

shows_grid() {
  screenshot "$work/play.png"
  is_black "$(pixel "$work/play.png" 150 10)"
}
# XWayland does not let its pointer be moved from outside: there the click
# is sent to the window; on Xvfb the pointer clicks in the middle of the
# board.
check_click() {
  skipped input && return 0
  if [[ "$display" == xwayland ]]; then
    xdotool click --window "$window" 1
  else
    local X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    wait_until 30 "the pointer in the window" pointer_inside "$X" "$Y" "$WIDTH" "$HEIGHT"
    xdotool click 1
  fi
  wait_until 30 "grid after the click" shows_grid
}

# A close during a game takes effect when the game is over: at n = 1 and
# with no answer given, a few seconds on.
check_close() {
  session_close || fail "cannot close the window"
  wait_for_exit 30
}

# window_report: the window as the X server and the session last had it, for
# a check that gave up on it.
window_report() {
  [[ -n "$window" ]] || return 0
  echo "the window: $(window_size) at $(client_position), $(xprop -id "$window" _NET_WM_STATE)"
  session_window_report
  if [[ -s "$work/states" ]]; then
    echo "its states as they changed, the last $(states_age_ms) ms ago:"
    cat "$work/states"
  fi
}

window_checks() {
  on_fail window_report
  session_ready
  echo "window manager: $manager; frame announced before mapping: $announced_frame"
  # Not start_program: XWayland does not let its pointer be moved from
  # outside.
  env QT_DEBUG_PLUGINS=1 "$TALVEX" >"$work/talvex.log" 2>&1 &
  app_pid=$!
  wait_for_window 30 || fail "no window within 30s: $(tail -5 "$work/talvex.log")"
  [[ "$(loaded_platform "$work/talvex.log")" == xcb ]] \
    || fail "runs on $(loaded_platform "$work/talvex.log"), not on X11"
  expect_title "Talvex (Dual-2-Back)"
  session_after_map
  check_centred
  check_actions
  check_fixed_size
  if [[ "$session_tiles" == yes ]]; then check_tiling; fi
  check_keys
  check_click
  check_close
}
