#!/usr/bin/env bash
# The window is 452 x 472, centred on the screen, cannot be resized, and
# carries the program's icon.
set -euo pipefail
source "$(dirname "$0")/../e2e_case.sh"

on_fail 'xwininfo -id "$window"; xprop -id "$window" WM_NORMAL_HINTS; icon | cut -c 1-80'
placed() {
  local info
  info=$(xwininfo -id "$window")
  grep -q "Width: $WINDOW_WIDTH\$" <<<"$info" && grep -q "Height: $WINDOW_HEIGHT\$" <<<"$info" \
    && grep -q "Absolute upper-left X:  $(((SCREEN_WIDTH - WINDOW_WIDTH) / 2))\$" <<<"$info" \
    && grep -q "Absolute upper-left Y:  $(((SCREEN_HEIGHT - WINDOW_HEIGHT) / 2))\$" <<<"$info"
}
wait_until 10 "centred window of $WINDOW_WIDTH x $WINDOW_HEIGHT" placed
fixed_size() {
  local hints
  hints=$(xprop -id "$window" WM_NORMAL_HINTS)
  grep -q "minimum size: $WINDOW_WIDTH by $WINDOW_HEIGHT" <<<"$hints" \
    && grep -q "maximum size: $WINDOW_WIDTH by $WINDOW_HEIGHT" <<<"$hints"
}
wait_until 10 "fixed size in WM_NORMAL_HINTS" fixed_size
# _NET_WM_ICON: width, height, then the pixels, as CARDINALs.
icon() { xprop -id "$window" -notype -f _NET_WM_ICON 32c '=$0,$1\n' _NET_WM_ICON; }
has_icon() { [[ "$(icon)" == "_NET_WM_ICON=32,32" ]]; }
wait_until 10 "32 x 32 icon" has_icon
echo "PASS ($test_case)"
