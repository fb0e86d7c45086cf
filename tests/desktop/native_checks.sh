# The checks of the program as a native Wayland client under a desktop
# session, written once against what a session file provides (desktop_test.sh
# lists it): it loads Qt's Wayland plugin and opens its window, titled, on
# the compositor; the real window plays a whole game and closes, as nothing
# can type or click into a headless compositor from outside; and where the
# session takes screenshots, games at Backshift 2 and 3 show every warm-up
# digit on the screen, in screenshots taken two frames (33 ms) after each
# digit is drawn and after it is cleared.

# A game without answers ends at its first trial four times in five, so a
# whole game, warm-up and result screen included, takes seconds; a minute
# means that the program or the compositor has stalled.
readonly GAME_SECONDS=60

# dark_pixels IMAGE: the number of pixels darker than 8 % grey: the grid,
# the texts and the digits, and where the compositor paints black, its
# background.
dark_pixels() {
  convert "$1" -colorspace gray -threshold 8% -depth 8 gray:- | tr -d '\377' | wc -c
}

# play_warm_up N SHOTS: plays a game at Backshift N on the compositor and
# takes a screenshot two frames after each warm-up digit is drawn and after
# it is cleared, SHOTS-DIGIT-drawn|cleared.png; SHOTS lists each shot's step,
# the step's time and the shot's start and end.
play_warm_up() {
  local n=$1 shots=$2 log=$2.log steps=0 line at what digit start end
  "$TALVEX_PLATFORM_GAME" wayland "$n" >"$log" 2>&1 &
  local game_pid=$!
  on_exit "kill $game_pid 2>/dev/null"
  local deadline=$((SECONDS + 30))
  while ((steps < 2 * n)); do
    line=$(grep -E '^warm-up digit' "$log" 2>/dev/null | sed -n "$((steps + 1))p") || true
    if [[ -z "$line" ]]; then
      kill -0 "$game_pid" 2>/dev/null || fail "the game at $n ended early: $(cat "$log")"
      ((SECONDS < deadline)) || fail "the game at $n drew no warm-up digit $((steps / 2 + 1))"
      sleep 0.01
      continue
    fi
    [[ "$line" =~ ^warm-up\ digit\ ([0-9]+)\ (drawn|cleared)\ at\ ([0-9]+)(:.*)?$ ]] \
      || fail "cannot read \"$line\""
    digit=${BASH_REMATCH[1]} what=${BASH_REMATCH[2]} at=${BASH_REMATCH[3]}
    # Waits for the moment two frames of a 60 Hz output after the step, however
    # late the log was read.
    start=$(now_ms)
    ((start < at + 33)) && sleep "0.0$(printf '%02d' $((at + 33 - start)))"
    start=$(now_ms)
    session_screenshot "$shots-$digit-$what.png" || fail "the compositor took no screenshot"
    end=$(now_ms)
    echo "$digit-$what $at $start $end" >>"$shots"
    steps=$((steps + 1))
  done
  wait_for_pid "$GAME_SECONDS" "$game_pid" "the game at Backshift $n" "$log" \
    || fail "the game at $n failed: $(cat "$log")"
  cat "$log"
}
# empty_board_ink N SHOTS: the empty board's ink, the least of the shots
# after a clearing that ended before the next digit, 500 ms on; nothing if
# every such shot ended later, as one may on a loaded machine.
empty_board_ink() {
  local n=$1 shots=$2 digit at start end ink blank=''
  for ((digit = 1; digit <= n; digit++)); do
    read -r _ at start end < <(grep "^$digit-cleared " "$shots")
    ((end < at + 500)) || continue
    ink=$(dark_pixels "$shots-$digit-cleared.png")
    [[ -n "$blank" ]] && ((blank <= ink)) || blank=$ink
  done
  echo "$blank"
}

# late_drawn_shot N SHOTS: the first warm-up digit whose screenshot ended
# only after the digit was cleared, as "DIGIT END CLEARED" in milliseconds
# after it was drawn; nothing if every one ended in time.
late_drawn_shot() {
  local n=$1 shots=$2 digit at start end cleared
  for ((digit = 1; digit <= n; digit++)); do
    read -r _ at start end < <(grep "^$digit-drawn " "$shots")
    cleared=$(sed -n "s/^warm-up digit $digit cleared at //p" "$shots.log")
    ((end < cleared)) || { echo "$digit $((end - at)) $((cleared - at))"; return 0; }
  done
}

# warm_up_on_screen N: checks that each warm-up digit of a game at Backshift
# N, in its screenshot taken before the digit was cleared, shows a digit's
# worth of ink more than the empty board. Without a screenshot of the empty
# board, or with one of a digit that ended only after the digit was cleared
# (both seen on a loaded machine), the game proves nothing either way, so it
# is played again, up to three times.
warm_up_on_screen() {
  local n=$1 attempt shots blank='' late='' digit at start end drawn shown
  for ((attempt = 1; attempt <= 3; attempt++)); do
    shots=$work/shots-$n-$attempt
    play_warm_up "$n" "$shots"
    blank=$(empty_board_ink "$n" "$shots")
    late=$(late_drawn_shot "$n" "$shots")
    [[ -n "$blank" && -z "$late" ]] && break
    [[ -n "$blank" ]] || echo "at $n, game $attempt: no screenshot after a clearing ended within 500 ms of it"
    [[ -z "$late" ]] || echo "at $n, game $attempt: the screenshot of digit ${late%% *} ended at" \
      "+$(cut -d' ' -f2 <<<"$late") ms, after the digit was cleared at +${late##* } ms"
  done
  [[ -n "$blank" ]] || fail "at $n, in 3 games no screenshot after a clearing ended within 500 ms of it"
  [[ -z "$late" ]] || fail "at $n, in 3 games a screenshot of a digit ended after the digit was cleared"
  for ((digit = 1; digit <= n; digit++)); do
    read -r _ at start end < <(grep "^$digit-drawn " "$shots")
    drawn=$(dark_pixels "$shots-$digit-drawn.png")
    shown=$((drawn - blank))
    echo "Backshift $n, warm-up digit $digit: on screen in the shot from +$((start - at)) to +$((end - at)) ms ($shown pixels of ink more than the empty board)"
    # The thinnest digit, a 1, has about 870 pixels of black ink.
    ((shown >= 400)) || fail "warm-up digit $digit at Backshift $n is not on screen $((start - at)) ms after it was drawn"
  done
}

# check_native_window: the program itself loads the Wayland plugin and
# opens its window, titled, on the compositor.
check_native_window() {
  env QT_DEBUG_PLUGINS=1 WAYLAND_DEBUG=1 "$TALVEX" >"$work/talvex.log" 2>&1 &
  app_pid=$!
  within 30 grep -q 'set_title("Talvex (Dual-2-Back)")' "$work/talvex.log" || true
  # Qt 6.11 has one Wayland plugin; earlier ones a generic and an EGL one.
  [[ "$(loaded_platform "$work/talvex.log")" =~ ^wayland(-generic|-egl)?$ ]] \
    || fail "runs on $(loaded_platform "$work/talvex.log"), not natively on Wayland"
  # libwayland names objects interface@id, or interface#id from 1.22 on.
  grep -q 'xdg_toplevel[@#][0-9]*\.set_title("Talvex (Dual-2-Back)")' "$work/talvex.log" \
    || fail "no window titled \"Talvex (Dual-2-Back)\""
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=''
}

# check_native_game: a whole game in the real window, then a close.
check_native_game() {
  "$TALVEX_PLATFORM_GAME" wayland >"$work/game.log" 2>&1 &
  local game_pid=$!
  on_exit "kill $game_pid 2>/dev/null"
  wait_for_pid "$GAME_SECONDS" "$game_pid" "the game on native Wayland" "$work/game.log" \
    || fail "the game on native Wayland failed: $(cat "$work/game.log")"
  cat "$work/game.log"
}

native_checks() {
  check_native_window
  check_native_game
  skipped warm_up && return 0
  local n
  for n in 2 3; do warm_up_on_screen "$n"; done
}
