#!/usr/bin/env bash
# Up and Down step Backshift between 1 and any height, and the title follows:
# once for each press, with Shift or from the keypad too, and once for each
# repeat of a held key.
set -euo pipefail
source "$(dirname "$0")/../e2e_case.sh"

expect_title "Talvex (Dual-2-Back)"
keys Down; expect_title "Talvex (Dual-1-Back)"
keys Down; expect_title "Talvex (Dual-1-Back)"
# shellcheck disable=SC2046 # 21 words, one key each
keys $(printf 'Up %.0s' $(seq 21)); expect_title "Talvex (Dual-22-Back)"
# Each title is checked again by the next key's, so a key that stepped twice
# shows in the title after it.
keys shift+Up; expect_title "Talvex (Dual-23-Back)"
keys KP_Up; expect_title "Talvex (Dual-24-Back)"
keys KP_Down; expect_title "Talvex (Dual-23-Back)"
keys shift+Down; expect_title "Talvex (Dual-22-Back)"
keys Down; expect_title "Talvex (Dual-21-Back)"

# A held Up: the X server repeats it 25 times a second after 250 ms; xev
# counts the presses that reach the window, and each one steps once.
xset r rate 250 25
xev -id "$window" -event keyboard >"$work/xev.log" &
on_exit "kill $! 2>/dev/null || true"
# xev_count TYPE KEYSYM: how many events of that type and key xev has seen.
xev_count() {
  awk -v type="$1" -v key=", $2)" '
    /^[A-Za-z]+ event/ { current = $1 }
    index($0, key) && current == type { n++; current = "" }
    END { print n + 0 }' "$work/xev.log"
}
# Shift changes nothing; xev is ready once it sees one, and has seen every
# key before a Shift once it sees the Shift's release.
shift_seen() { (($(xev_count KeyRelease Shift_L) > $1)); }
xev_ready() { xdotool key shift; shift_seen 0; }
wait_until 10 "Shift seen by xev" xev_ready
shifts=$(xev_count KeyRelease Shift_L)
xdotool keydown Up
repeated() { (($(xev_count KeyPress Up) >= 6)); }
wait_until 10 "fifth repeat of a held Up" repeated
xdotool keyup Up
xdotool key shift
wait_until 10 "Shift after the held Up seen by xev" shift_seen "$shifts"
presses=$(xev_count KeyPress Up)
expect_title "Talvex (Dual-$((21 + presses))-Back)"
keys Down; expect_title "Talvex (Dual-$((20 + presses))-Back)"
echo "a held Up: $presses presses"
echo "PASS ($test_case)"
