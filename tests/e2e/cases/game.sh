#!/usr/bin/env bash
# A click starts a game on the play board; arrow keys change nothing during
# it; the game ends on the result screen, after which Up works again.
set -euo pipefail
source "$(dirname "$0")/../e2e_case.sh"

keys Down; expect_title "Talvex (Dual-1-Back)"
xdotool click 1
sleep 0.5
screenshot "$work/play.png"
for point in "150 10" "301 440" "10 150" "440 301"; do
  # shellcheck disable=SC2086
  is_black "$(pixel "$work/play.png" $point)" \
    || fail "no grid line at $point: $(pixel "$work/play.png" $point)"
done
is_white "$(pixel "$work/play.png" 150 460)" || fail "a grid line reaches the footer"
keys Up Up; sleep 0.2
expect_title "Talvex (Dual-1-Back)"
passed=$(wait_for_result)
echo "result screen shows $passed passed trials"
keys Up; expect_title "Talvex (Dual-2-Back)"
echo "PASS ($test_case)"
