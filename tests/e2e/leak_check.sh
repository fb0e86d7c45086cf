#!/usr/bin/env bash
# Plays one real game under valgrind's memcheck in its own Xvfb, closes the
# window mid-game, and fails on any leak or memory error, or unless the game
# was seen to run: its play board, and a board drawn after the keys. One-time
# allocations of the toolkit and the libraries below it (fontconfig, glib,
# xcb, ...) that live until exit are suppressed by toolkit.supp, which names
# only other libraries' frames: nothing allocated by our own code is
# suppressed.
#   leak_check.sh TALVEX SEND_CLOSE SUPPRESSIONS
set -euo pipefail
talvex=$1 TALVEX_SEND_CLOSE=$2 suppressions=$3
# shellcheck source=../lib/x_session.sh
source "$(dirname "$0")/../lib/x_session.sh"
# shellcheck source=../lib/board_reading.sh
source "$(dirname "$0")/../lib/board_reading.sh"
on_fail 'tail -80 "$work/valgrind.log"'

start_xvfb
# There is no desktop portal to ask here; Qt 6.8's query for one, left
# unanswered without a session bus, would leak its watcher at exit.
export QT_NO_XDG_DESKTOP_PORTAL=1
start_program 120 valgrind --tool=memcheck --leak-check=full \
  --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
  --error-exitcode=99 --suppressions="$suppressions" --gen-suppressions=all --num-callers=30 \
  --child-silent-after-fork=yes --log-file="$work/valgrind.log" "$talvex"
# Backshift 1 keeps the warm-up short; the game gets answers and a beep, and
# the close request is only noted until the game is over. Valgrind runs the
# program some twenty times slower, hence the long deadlines.
xdotool key Down
expect_title "Talvex (Dual-1-Back)" 60
xdotool click 1
wait_until 60 "play board" shows_play_board
cp "$work/now.png" "$work/at-keys.png"
xdotool key f j x
board_changed() {
  screenshot "$work/now.png" && [[ "$(differing "$work/now.png" "$work/at-keys.png")" != 0 ]]
}
wait_until 60 "board drawn after the keys" board_changed
send_close
wait_for_exit 180

if [[ -n "${KEEP_VALGRIND_LOG:-}" ]]; then cp "$work/valgrind.log" "$KEEP_VALGRIND_LOG"; fi
grep -E 'definitely lost|indirectly lost|ERROR SUMMARY' "$work/valgrind.log" || true
echo "PASS: no leak and no memory error"
