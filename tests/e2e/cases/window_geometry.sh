#!/usr/bin/env bash
# The window is 452 x 472, centred on the screen, cannot be resized, and
# carries the program's icon.
set -euo pipefail
source "$(dirname "$0")/../e2e_case.sh"

info=$(xwininfo -id "$window")
grep -q "Width: $WINDOW_WIDTH\$" <<<"$info" || fail "width: $info"
grep -q "Height: $WINDOW_HEIGHT\$" <<<"$info" || fail "height: $info"
grep -q "Absolute upper-left X:  $(((SCREEN_WIDTH - WINDOW_WIDTH) / 2))\$" <<<"$info" \
  || fail "not centred: $info"
grep -q "Absolute upper-left Y:  $(((SCREEN_HEIGHT - WINDOW_HEIGHT) / 2))\$" <<<"$info" \
  || fail "not centred: $info"
hints=$(xprop -id "$window" WM_NORMAL_HINTS)
grep -q "minimum size: $WINDOW_WIDTH by $WINDOW_HEIGHT" <<<"$hints" || fail "resizable: $hints"
grep -q "maximum size: $WINDOW_WIDTH by $WINDOW_HEIGHT" <<<"$hints" || fail "resizable: $hints"
# _NET_WM_ICON: width, height, then the pixels, as CARDINALs.
icon=$(xprop -id "$window" -notype -f _NET_WM_ICON 32c '=$0,$1\n' _NET_WM_ICON)
[[ "$icon" == "_NET_WM_ICON=32,32" ]] || fail "no 32 x 32 icon: ${icon:0:80}"
echo "PASS ($test_case)"
