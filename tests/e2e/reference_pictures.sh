#!/usr/bin/env bash
# Renders the board's pictures that the end-to-end and sound tests compare
# the window with, once per build of render_board, into OUT, which CTest
# passes to them as TALVEX_PICTURES:
#   start.png, play.png            the start screen and the empty play board
#   result-N.png, results.txt      the result screens for 0 to 30 trials
#                                  passed, and a line "SIGNATURE N" for each
#   stimuli/COL-ROW-DIGIT.png, stimuli.txt
#                                  the play board during each of the 90
#                                  stimuli, and a line "SIGNATURE COL ROW
#                                  DIGIT" for each
# A signature is pixels_signature's (tests/lib/x_session.sh).
#   reference_pictures.sh RENDER_BOARD OUT
set -euo pipefail
render_board=$1 out=$2
# shellcheck source=../lib/x_session.sh
source "$(dirname "$0")/../lib/x_session.sh"
# shellcheck source=../lib/board_reading.sh
source "$(dirname "$0")/../lib/board_reading.sh"

if [[ -s "$out/stimuli.txt" && "$out/stimuli.txt" -nt "$render_board" ]]; then
  echo "PASS: the pictures in $out are those of this build of render_board"
  exit 0
fi
new=$out.new
rm -rf "$new"
mkdir -p "$new/stimuli"
"$render_board" start "$new/start.png" || fail "cannot render the start screen"
"$render_board" play "$new/play.png" || fail "cannot render the play board"
"$render_board" results 30 "$new" || fail "cannot render the result screens"
"$render_board" stimuli "$new/stimuli" || fail "cannot render the stimuli's boards"
result_table "$new" >"$new/results.txt"
stimulus_table "$new/stimuli" >"$new/stimuli.txt"
[[ $(wc -l <"$new/stimuli.txt") == 90 ]] || fail "$(wc -l <"$new/stimuli.txt") stimuli's boards, not 90"
[[ $(sort -u -k1,1 "$new/stimuli.txt" "$new/results.txt" | wc -l) == 121 ]] \
  || fail "two of the pictures have the same pixels"
rm -rf "$out"
mv "$new" "$out"
echo "PASS: rendered $(find "$out" -name '*.png' | wc -l) pictures into $out"
