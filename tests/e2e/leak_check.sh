#!/usr/bin/env bash
# Plays one real game under valgrind's memcheck in its own Xvfb, driven with
# xdotool, closes the window mid-game, and fails on any leak or memory error.
# One-time allocations of the toolkit and the libraries below it (fontconfig,
# glib, xcb, ...) that live until exit are suppressed by toolkit.supp, which
# names only other libraries' frames: nothing allocated by our own code is
# suppressed.
#   leak_check.sh TALVEX SEND_CLOSE SUPPRESSIONS
set -euo pipefail
talvex=$1 send_close=$2 suppressions=$3
# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"
fail() { echo "FAIL: $*" >&2; [[ -f "$work/valgrind.log" ]] && tail -80 "$work/valgrind.log" >&2; exit 1; }

start_xvfb || fail "no X server"

valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect \
  --errors-for-leak-kinds=definite,indirect --error-exitcode=99 \
  --suppressions="$suppressions" --gen-suppressions=all --num-callers=30 \
  --child-silent-after-fork=yes \
  --log-file="$work/valgrind.log" "$talvex" &
app_pid=$!

wait_for_window 120 || fail "no window under valgrind within 120 s"
xdotool mousemove --sync 600 500
sleep 1
xdotool key Down      # Backshift 1: a short warm-up
sleep 0.5
xdotool click 1       # a game
sleep 4
xdotool key f j x     # answers and a beep
sleep 1
"$send_close" "$window"   # noted; the program ends when the game is over

for _ in $(seq 1800); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "still running 3 minutes after the close request"
status=0
wait "$app_pid" || status=$?
app_pid=''
if [[ -n "${KEEP_VALGRIND_LOG:-}" ]]; then cp "$work/valgrind.log" "$KEEP_VALGRIND_LOG"; fi
grep -E 'definitely lost|indirectly lost|ERROR SUMMARY' "$work/valgrind.log" || true
[[ $status -eq 0 ]] || fail "valgrind reported errors or leaks (exit status $status)"
echo "PASS: no leak and no memory error"
