#!/usr/bin/env bash
# Right and middle clicks start no game; a left click starts one on the play
# board; arrow keys change nothing during it; the game ends on the result
# screen, after which Up works again.
set -euo pipefail
source "$(dirname "$0")/../e2e_case.sh"

wait_for_picture start
# A Down after the clicks is handled once they are: it changes the title
# only while no game runs.
xdotool click 3 click 2
keys Down; expect_title "Talvex (Dual-1-Back)"
screenshot "$work/after-clicks.png"
[[ "$(differing "$work/after-clicks.png" "$(reference_picture start)")" == 0 ]] \
  || fail "the start screen changed after a right and a middle click"

xdotool click 1
wait_until 10 "play board" shows_play_board
# Handled at the game's next pump, seconds before its first trial can end.
keys Up Up
passed=$(wait_for_result)
echo "result screen shows $passed passed trials"
expect_title "Talvex (Dual-1-Back)"
keys Up; expect_title "Talvex (Dual-2-Back)"
echo "PASS ($test_case)"
