#!/usr/bin/env bash
# Right and middle clicks start no game; a left click starts one on the play
# board; arrow keys change nothing during it; the game ends on the result
# screen, after which Up works again.
set -euo pipefail
source "$(dirname "$0")/../e2e_case.sh"

wait_for_picture start
# Ups after the clicks are handled once they are: they change the title
# only while no game runs.
xdotool click 3 click 2
keys Up Up; expect_title "Talvex (Dual-4-Back)"
screenshot "$work/after-clicks.png"
[[ "$(differing "$work/after-clicks.png" "$(reference_picture start)")" == 0 ]] \
  || fail "the start screen changed after a right and a middle click"

xdotool click 1
wait_until 10 "play board" shows_play_board
# At Backshift 4 the warm-up alone lasts 10 s: the keys wait in the queue
# for the game's next pump, and the game still runs after they were sent.
keys Up Up
shows_play_board || fail "the game had ended before its keys were sent: the machine is too slow for this check"
passed=$(wait_for_result)
echo "result screen shows $passed passed trials"
expect_title "Talvex (Dual-4-Back)"
keys Up; expect_title "Talvex (Dual-5-Back)"
echo "PASS ($test_case)"
