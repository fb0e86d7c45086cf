#!/usr/bin/env bash
# A click starts a game on the play board; arrow keys change nothing during
# it; the game ends on the result screen, after which Up works again.
set -euo pipefail
source "$(dirname "$0")/../e2e_case.sh"

is_black() { [[ "$1" =~ ^(srgb\(0,0,0\)|black|gray\(0\))$ ]]; }
is_white() { [[ "$1" =~ ^(srgb\(255,255,255\)|white|gray\(255\))$ ]]; }

# Waits for the result screen and prints the number of trials it shows.
wait_for_result() {
  local n
  for n in $(seq 0 30); do "$TALVEX_RENDER_BOARD" result "$n" "$work/result-$n.png"; done
  for _ in $(seq 240); do
    screenshot "$work/now.png"
    for n in $(seq 0 30); do
      if [[ "$(differing "$work/now.png" "$work/result-$n.png")" == 0 ]]; then
        echo "$n"
        return 0
      fi
    done
    sleep 0.25
  done
  fail "no result screen within 60s"
}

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
