#!/usr/bin/env bash
# A close request during a game is only noted: the window stays until the
# game is over, then the program ends with status 0.
set -euo pipefail
source "$(dirname "$0")/../e2e_case.sh"

keys Down
xdotool click 1
sleep 1
"$TALVEX_SEND_CLOSE" "$window"
sleep 1.5
kill -0 "$app_pid" 2>/dev/null || fail "the program ended during the game"
xwininfo -id "$window" | grep -q 'IsViewable' || fail "the window closed during the game"
wait_for_exit 60
echo "PASS ($test_case)"
