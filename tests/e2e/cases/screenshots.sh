#!/usr/bin/env bash
# The pictures in docs/screenshots show what the program draws today: the
# start picture is the window's start screen to the pixel, and the play
# picture is the board of one of the 90 stimuli as the board draws it, while
# the window in a game shows such a board too. A change to the board's
# drawing fails here until scripts/screenshots takes the pictures anew.
set -euo pipefail
source "$(dirname "$0")/../e2e_case.sh"
pictures=$(cd "$(dirname "$0")/../../../docs/screenshots" && pwd)

wait_for_picture start
[[ "$(pixels_signature "$pictures/start.png")" == "$(pixels_signature "$work/now.png")" ]] \
  || fail "start.png is not the start screen: $(differing "$pictures/start.png" "$work/now.png") pixels differ"

render_stimuli "$work/stimuli"
committed=$(stimulus_of "$pictures/play.png" "$work/stimuli") \
  || fail "play.png is no board that the program draws during a game"
xdotool click 1
shown=$(wait_for_stimulus "$work/stimuli" "$work/play.png")
echo "play.png: column, row, digit $committed; the game showed $shown"
echo "PASS ($test_case)"
