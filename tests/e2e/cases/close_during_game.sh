#!/usr/bin/env bash
# A close request during a game is only noted: the window stays and the game
# goes on until it is over, then the program ends with status 0.
set -euo pipefail
source "$(dirname "$0")/../e2e_case.sh"

# At Backshift 4 the warm-up alone lasts 10 s, so boards that the program
# draws after the close follow it however late a loaded machine lets this
# case send it; at Backshift 1 the game could be over by then.
keys Up Up; expect_title "Talvex (Dual-4-Back)"
render_stimuli "$work/stimuli"
xdotool click 1
wait_for_stimulus "$work/stimuli" "$work/at-close.png" >/dev/null
send_close
board_changed() {
  screenshot "$work/now.png" 2>/dev/null || fail "the window closed during the game"
  [[ "$(differing "$work/now.png" "$work/at-close.png")" != 0 ]]
}
# A board drawn after the close shows that the window stayed; the program
# may end any time after that, once its game is over.
wait_until 10 "board drawn after the close" board_changed
wait_for_exit 60
echo "PASS ($test_case)"
