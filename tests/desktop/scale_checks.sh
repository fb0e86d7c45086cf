# The checks of the program in a player's session on a laptop's panel at a
# scale, written once against what a session file provides (desktop_test.sh
# lists it): the program chooses the platform that the session file names
# for that scale, its window is centred, and the board on the panel,
# read back through the compositor, is the program's own drawing at that
# ratio. Where the program runs natively, a game's window then moves to a
# panel of another scale, or its panel takes another scale, while a trial's
# digit stands, and the digit is drawn anew at the new ratio, with the
# trial's timing unchanged.
#
# A session file with the scaled display defines, beside session_start:
#   session_platform_at SCALE       the platform the program must choose
#   session_client_area TITLE       "OUTPUT X Y": the output of the window
#                                   titled TITLE… and its client area's
#                                   logical position there; fails before
#                                   the window is mapped
#   session_board_shot AREA SCALE FILE
#                                   the board as the panel shows it, in
#                                   device pixels, from the client area in
#                                   AREA
#   session_board_cut SCALE         whether the window's own decoration
#                                   leaves the board's last device column
#                                   and row outside Qt's buffer at SCALE
#                                   (board_shown says why); not by default
#   session_centre                  sets want_x and want_y, where the
#                                   client area lies when the window is
#                                   centred, in logical pixels
#   session_app_id TITLE            the window's Wayland app_id
#   session_close_window TITLE      a close as the desktop sends it
#   session_add_output SCALE        a second panel at SCALE; prints its name
#   session_focus_output OUTPUT     where the next window opens
#   session_move_window TITLE OUTPUT
#   session_rescale SCALE           (instead of the three above) sets the
#                                   window's panel to SCALE
#   session_other_scale             the scale to change to, where the
#                                   session has no exact 150 % or 200 %
#   session_ratio_change_reason     why the ratio change is not checked
#                                   where the session can change neither
#                                   or the program runs on X11
# and, where the session takes a player's input from outside, natively:
#   session_keys KEY...             keys to the window that has the focus
#   session_click BUTTON            a click in the middle of the board,
#                                   whose client area is in $area
#   session_title                   the window's title
#   session_window_requests         maximise, fullscreen and a larger size,
#                                   as the desktop's own actions ask them
#   session_window_state            "WIDTHxHEIGHT fullscreen|windowed"
#   session_watch_removal, then session_removal_ms
#                                   when the window went from the desktop
# A session that finds the board on the panel by its picture looks for
# $board_picture, the board that the check expects there.

readonly START_TITLE="Talvex (Dual-2-Back)" GAME_TITLE="Talvex"
home_output=''
# Antialiased edges may come out a shade apart: at most 0.2 % of the
# board's device pixels may differ. Qt before 6.5 knows only whole scales:
# natively at 150 % it draws at 200 % and the compositor scales that down,
# which is the best it can do, and which leaves 1.6 % of the pixels apart.
readonly BOARD_OFF_PER_MILLE=2 WHOLE_SCALE_QT_OFF_PER_MILLE=30
# A game without answers ends within seconds; a minute means a stall.
readonly SCALED_GAME_SECONDS=60

# qt_knows_fractional_scales: whether Qt draws natively at a fractional scale.
qt_knows_fractional_scales() {
  [[ "$(printf '%s\n' 6.5 "$TALVEX_QT_VERSION" | sort -V | head -1)" == 6.5 ]]
}
is_whole() { [[ "$1" =~ ^[0-9]+$ ]]; }

# device_box X Y SCALE: the board's device pixels on its output, as
# ImageMagick's crop geometry, from its client area's logical position.
device_box() {
  awk -v x="$1" -v y="$2" -v s="$3" -v w="$WINDOW_WIDTH" -v h="$WINDOW_HEIGHT" 'function ceil(v) { return v == int(v) ? v : int(v) + 1 }
    BEGIN { printf "%dx%d+%d+%d", ceil(w * s), ceil(h * s), int(x * s + 0.5), int(y * s + 0.5) }'
}

# allowed_off SCALE PLATFORM: how many of the board's device pixels may
# differ at SCALE on PLATFORM.
allowed_off() {
  local per_mille=$BOARD_OFF_PER_MILLE
  if [[ "$2" == wayland ]] && ! is_whole "$1" && ! qt_knows_fractional_scales; then
    per_mille=$WHOLE_SCALE_QT_OFF_PER_MILLE
  fi
  awk -v s="$1" -v w="$WINDOW_WIDTH" -v h="$WINDOW_HEIGHT" -v p="$per_mille" \
    'function ceil(v) { return v == int(v) ? v : int(v) + 1 } BEGIN { print int(ceil(w * s) * ceil(h * s) * p / 1000) }'
}

# board_shown TITLE SCALE PICTURE ALLOWED: whether the board of the window
# titled TITLE…, on the screen now, differs from PICTURE in ALLOWED device
# pixels at most; sets $off, the pixels that differ, and $area ("OUTPUT X
# Y"), and $shot_ms, the system clock's milliseconds once the panel's
# picture was taken.
#
# Under Qt's own decoration at a fractional scale, Qt cuts the board's last
# device column and row: it finds the board's pixels in the window's buffer
# by rounding each of the decoration's margins to device pixels on its own
# (QWaylandShmBuffer::imageInsideMargins): two margins of 11 logical pixels
# at 150 % take 17 and 17 of the 33 device pixels beside the board, and
# leave the board 677 of its 678. There the board is compared without them.
board_shown() {
  off='' board_picture=$3
  client_area_known "$1" || return 1
  session_board_shot "$area" "$2" "$work/on-screen.png" || return 1
  shot_ms=$(now_ms)
  local expected=$3
  if session_board_cut "$2"; then
    convert "$work/on-screen.png" -gravity SouthEast -chop 1x1 +repage "$work/on-screen.png"
    convert "$3" -gravity SouthEast -chop 1x1 +repage "$work/expected-cut.png"
    expected=$work/expected-cut.png
  fi
  off=$(differing "$work/on-screen.png" "$expected")
  # ImageMagick 7 counts a pixel that differs in some channels as a part.
  [[ "$off" =~ ^[0-9.]+$ ]] || return 1
  off=$(printf '%.0f' "$off")
  ((off <= $4))
}
# is_centred: whether the client area in $area lies within 2 px of
# want_x,want_y; reads it anew.
is_centred() {
  client_area_known "$START_TITLE" || return 1
  local x y
  read -r _ x y <<<"$area"
  ((x - want_x <= 2 && want_x - x <= 2 && y - want_y <= 2 && want_y - y <= 2))
}
# check_chosen_platform EXPECTED: the platform Qt loaded, in $platform.
check_chosen_platform() {
  platform=$(loaded_platform "$work/talvex.log")
  [[ "$platform" =~ ^wayland(-generic|-egl)?$ ]] && platform=wayland
  [[ "$platform" == "$1" ]] || fail "at $scale the program runs on $platform, not on $1"
}
client_area_known() { area=$(session_client_area "$1") && [[ -n "$area" ]]; }

# check_scaled_start: the program's start screen on the panel at the scale.
check_scaled_start() {
  local expected platform picture=$work/start-$scale.png allowed output x y want_x want_y
  expected=$(session_platform_at "$scale")
  "$TALVEX_RENDER_BOARD" --ratio "$scale" start "$picture" 2>/dev/null || fail "cannot render the start screen at $scale"
  board_picture=$picture
  session_ready
  env QT_DEBUG_PLUGINS=1 WAYLAND_DEBUG=1 "$TALVEX" >"$work/talvex.log" 2>&1 &
  app_pid=$!
  on_exit '[[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null'
  within 30 client_area_known "$START_TITLE" \
    || fail "no window titled \"$START_TITLE\" on the compositor within 30 s"
  check_chosen_platform "$expected"
  # An X11 window's frame and close go through its X window.
  [[ "$platform" == xcb ]] && { wait_for_window 30 || fail "no X11 window of the program's"; }
  if [[ "$platform" == wayland ]]; then
    [[ "$(session_app_id "$START_TITLE")" == "$TALVEX_APP_ID" ]] \
      || fail "the window's app_id is \"$(session_app_id "$START_TITLE")\", not $TALVEX_APP_ID"
  fi

  local board
  allowed=$(allowed_off "$scale" "$platform") off=''
  if ! within 20 board_shown "$START_TITLE" "$scale" "$picture" "$allowed"; then
    [[ -n "$off" ]] || fail "at $scale the panel nowhere shows the board as the program draws it at that ratio"
    fail "at $scale the board on the panel is not the program's drawing at that ratio: $off device pixels differ, more than $allowed"
  fi
  board="$off of $(device_box 0 0 "$scale" | cut -d+ -f1) device pixels off (at most $allowed)"
  if session_board_cut "$scale"; then
    board+=", without the last device column and row, which Qt's decoration cuts"
  fi
  # The compositor may place the window only after its first frame.
  session_centre
  within 5 is_centred || true
  read -r output x y <<<"$area"
  home_output=$output
  is_centred || fail "the client area is at $x,$y on $output, not centred at $want_x,$want_y"
  echo "scaled session: $session $display at $scale: platform $platform, $board, client area at $x,$y ($((x - want_x)),$((y - want_y)) from the centre)"

  session_close_window "$START_TITLE"
  wait_for_pid 20 "$app_pid" "the program after the compositor's close" "$work/talvex.log" || true
  app_pid=''
}

# native_title_is TITLE: whether the window's title is TITLE now.
native_title_is() { [[ "$(session_title)" == "$1" ]]; }
expect_native_title() {
  within 10 native_title_is "$1" || fail "the title is \"$(session_title)\", not \"$1\""
}
start_screen_gone() {
  ! board_shown "Talvex (Dual-1-Back)" "$scale" "$work/start-$scale.png" "$(allowed_off "$scale" wayland)"
}
removal_told() { [[ -n "$(session_removal_ms)" ]]; }
in_own_state() { [[ "$(session_window_state)" == "${WINDOW_WIDTH}x$WINDOW_HEIGHT windowed" ]]; }

# check_native_input: natively, what a player does with the window, where
# the session takes input from outside. The desktop's maximise, fullscreen
# and resize leave it in its size, windowed; the arrow keys set Backshift in
# its title; a right click starts no game (the arrow key after it still
# changes the title, as it does only outside a game) and a left click does;
# the desktop's close during that game takes effect once it is over, with
# status 0. At Backshift 1 and with no answer given the game is over at the
# earliest 4.5 s after it starts, its warm-up digit standing 2 s without a
# pump: a close taken at once would show by the warm-up's end, 2.5 s on.
check_native_input() {
  if [[ "$(session_platform_at "$scale")" != wayland ]]; then return 0; fi
  if ! declare -F session_keys >/dev/null; then
    echo "native input: not checked: nothing can type or click into the session from outside"
    return 0
  fi
  "$TALVEX" >"$work/input.log" 2>&1 &
  app_pid=$!
  within 30 client_area_known "$START_TITLE" \
    || fail "no window titled \"$START_TITLE\" on the compositor within 30 s"
  session_window_requests || fail "the session took no window requests"
  session_keys Up
  expect_native_title "Talvex (Dual-3-Back)"
  within 10 in_own_state \
    || fail "after maximise, fullscreen and resize the window is $(session_window_state), not ${WINDOW_WIDTH}x$WINDOW_HEIGHT windowed"
  session_keys Down Down
  expect_native_title "Talvex (Dual-1-Back)"
  client_area_known "$START_TITLE" || fail "the window is gone"
  session_click 3
  session_keys Up
  expect_native_title "Talvex (Dual-2-Back)"
  session_keys Down
  expect_native_title "Talvex (Dual-1-Back)"
  session_click 1
  # The close once the game's board has replaced the start screen: sent
  # before the click reached the window, it would end the program at once.
  within 10 start_screen_gone || fail "a left click started no game"
  local closed status=0 took
  session_watch_removal || fail "the session does not tell when a window goes"
  closed=$(now_ms)
  session_close_window "$GAME_TITLE" || fail "cannot close the window"
  wait_for_pid 30 "$app_pid" "the program after a close during the game" "$work/input.log" \
    || status=$?
  app_pid=''
  ((status == 0)) || fail "the program ended with status $status after a close during the game"
  within 5 removal_told || fail "the session did not tell when the window went"
  took=$(($(session_removal_ms) - closed))
  ((took >= 3000)) || fail "the window went $took ms after a close during the game, before the game could be over"
  echo "native input: the window stayed ${WINDOW_WIDTH}x$WINDOW_HEIGHT, windowed, after maximise, fullscreen and resize; the arrows set the title; a right click started no game, a left one did; a close during it took the window away $took ms on, the program ending with status 0"
}

# other_scale: the scale of the panel that the game's window moves to, or
# that its panel takes.
other_scale() {
  if declare -F session_other_scale >/dev/null; then session_other_scale
  elif ! qt_knows_fractional_scales; then echo 1
  elif [[ "$scale" == 2 ]]; then echo 1.5
  else echo 2
  fi
}

# change_during_trial OUTPUT NEW_SCALE STIMULI COMMAND...: plays a game at
# Backshift 1 and runs COMMAND, which changes the window's ratio to
# NEW_SCALE, as soon as its first trial's digit stands; succeeds once the
# digit is on OUTPUT exactly as drawn at NEW_SCALE, before the trial ends,
# and leaves the game's log in $work/ratio-game.log.
change_during_trial() {
  local output=$1 new_scale=$2 stimuli=$3 log=$work/ratio-game.log line col row digit allowed
  shift 3
  "$TALVEX_PLATFORM_GAME" wayland 1 >"$log" 2>&1 &
  local game_pid=$!
  on_exit "kill $game_pid 2>/dev/null"
  within 30 grep -q '^trial 1 drawn' "$log" || fail "the game drew no trial within 30 s: $(cat "$log")"
  line=$(grep '^trial 1 drawn' "$log")
  [[ "$line" =~ cell\ ([0-2])\ ([0-2]),\ digit\ ([0-9]) ]] || fail "cannot read \"$line\""
  col=${BASH_REMATCH[1]} row=${BASH_REMATCH[2]} digit=${BASH_REMATCH[3]}
  "$@" || fail "cannot change the window's ratio: $*"
  allowed=$(allowed_off "$new_scale" wayland) off=''
  # Screenshots are taken from the change until the trial's end. The board
  # shows this picture, the digit at the new ratio, only from the change
  # until the digit is cleared, and again only where a later trial draws the
  # same stimulus: so a picture that matches counts if its screenshot was
  # done before the next trial was drawn, or there was none. A loaded
  # machine's screenshot may end well after the trial has.
  local matched='' deadline=$((SECONDS + 30)) next
  until grep -q '^trial 1 cleared' "$log" || ((SECONDS > deadline)); do
    if board_shown "$GAME_TITLE" "$new_scale" "$stimuli/$col-$row-$digit.png" "$allowed" \
      && [[ "$area" == "$output "* ]]; then
      matched=$shot_ms
      break
    fi
  done
  wait_for_pid "$SCALED_GAME_SECONDS" "$game_pid" "the game on native Wayland" "$log" \
    || fail "the game failed: $(cat "$log")"
  cat "$log"
  [[ -n "$matched" ]] || return 1
  next=$(sed -n 's/^trial 2 drawn at \([0-9]*\).*/\1/p' "$log")
  if [[ -n "$next" ]] && ((matched >= next)); then
    echo "the screenshot that showed the digit was done $((matched - next)) ms after trial 2 was drawn"
    return 1
  fi
  echo "the digit on $output at $new_scale: $off device pixels off (at most $allowed)," \
    "in a screenshot done $((matched - $(sed -n 's/^trial 1 drawn at \([0-9]*\).*/\1/p' "$log"))) ms after the digit was drawn"
}

# check_ratio_change: a trial's digit drawn anew when the window's ratio
# changes, and the trial's timing kept. The window moves to a second panel
# of another scale where the session has one (session_add_output), or its
# panel takes another scale (session_rescale).
check_ratio_change() {
  local new_scale output how change stimuli=$work/stimuli-new attempt drawn cleared ratio
  new_scale=$(other_scale)
  if [[ "$(session_platform_at "$scale")" != wayland ]]; then
    echo "ratio change: not checked at $scale: $(session_ratio_change_reason)"
    return 0
  elif declare -F session_add_output >/dev/null; then
    output=$(session_add_output "$new_scale") || fail "the compositor adds no panel at $new_scale"
    how="moved to $output" change=(session_move_window "$GAME_TITLE" "$output")
  elif declare -F session_rescale >/dev/null; then
    output=$home_output
    how="its panel set to $new_scale" change=(session_rescale "$new_scale")
  else
    echo "ratio change: not checked at $scale: $(session_ratio_change_reason)"
    return 0
  fi
  mkdir "$stimuli"
  "$TALVEX_RENDER_BOARD" --ratio "$new_scale" stimuli "$stimuli" 2>/dev/null \
    || fail "cannot render the stimuli at $new_scale"
  # A loaded machine's screenshots may all come after the trial's end: such
  # a game proves nothing either way and is played again, up to three times.
  for ((attempt = 1; attempt <= 3; attempt++)); do
    if declare -F session_add_output >/dev/null; then
      session_focus_output "$home_output"
    else
      session_rescale "$scale" || fail "cannot set the panel back to $scale"
    fi
    change_during_trial "$output" "$new_scale" "$stimuli" "${change[@]}" && break
    echo "game $attempt: no screenshot taken while the digit stood showed it at $new_scale alone (last: $off device pixels off)"
    ((attempt < 3)) || fail "in 3 games the digit standing was not drawn anew at $new_scale on $output"
  done
  drawn=$(sed -n 's/^trial 1 drawn at \([0-9]*\).*/\1/p' "$work/ratio-game.log")
  read -r cleared ratio < <(sed -n 's/^trial 1 cleared at \([0-9]*\), ratio \(.*\)/\1 \2/p' "$work/ratio-game.log")
  [[ "$ratio" == "$new_scale" ]] || fail "the board's ratio is $ratio after the change, not $new_scale"
  # The answer window lasts 2000 ms, ended by the clock; a redraw that held up
  # the game's pump would show as a later end.
  (((cleared - drawn) >= 2000 && (cleared - drawn) <= 2250)) \
    || fail "the trial lasted $((cleared - drawn)) ms, not 2000"
  echo "ratio change: from $scale to $new_scale while the digit stood, the window $how; the trial lasted $((cleared - drawn)) ms"
}

scale_checks() {
  check_scaled_start
  check_native_input
  check_ratio_change
}
