#!/usr/bin/env bash
# The pictures in docs/screenshots show what the program draws today, in a
# window manager's frame: start.png holds the window's start screen to the
# pixel inside a frame on every side, with a title bar above it; play.png,
# of the same size, holds at the same place the board of one of the 90
# stimuli as the board draws it, while the window in a game shows such a
# board too. The metainfo lists play.png first, as the default, and gives
# each picture's size. A change to the board's drawing fails here until
# scripts/screenshots takes the pictures anew.
set -euo pipefail
source "$(dirname "$0")/../e2e_case.sh"
pictures=$(cd "$(dirname "$0")/../../../docs/screenshots" && pwd)
metainfo=$(dirname "$0")/../../../resources/talvex.metainfo.xml.in

# client_offset PICTURE CLIENT: prints "X Y", where PICTURE holds the image
# CLIENT, of the window's size, to the pixel, or fails. The places whose
# middle row is CLIENT's are found in one pass, and each is then compared
# whole (compare's own search takes over a minute with ImageMagick 7). Both
# pass through plain 8-bit RGB first: ImageMagick 7's signature of the same
# pixels differs between a PNG and a screenshot.
client_offset() {
  local picture=$1 client=$2 width height x y row=$((WINDOW_HEIGHT / 2)) want whole crops=()
  read -r width height < <(identify -format '%w %h\n' "$picture")
  want=$(convert "$client" -depth 8 rgb:- \
    | convert -size "${WINDOW_WIDTH}x${WINDOW_HEIGHT}" -depth 8 rgb:- -crop "${WINDOW_WIDTH}x1+0+$row" +repage -format '%#' info:)
  whole=$(pixels_signature "$client")
  for ((y = 0; y <= height - WINDOW_HEIGHT; y++)); do
    for ((x = 0; x <= width - WINDOW_WIDTH; x++)); do
      crops+=('(' -clone 0 -crop "${WINDOW_WIDTH}x1+$x+$((y + row))" +repage -set label "$x $y" ')')
    done
  done
  while read -r x y; do
    convert "$picture" -crop "${WINDOW_WIDTH}x${WINDOW_HEIGHT}+$x+$y" +repage "$work/candidate.png"
    [[ "$(pixels_signature "$work/candidate.png")" == "$whole" ]] && { echo "$x $y"; return 0; }
  done < <(convert "$picture" -depth 8 rgb:- \
    | convert -size "${width}x$height" -depth 8 rgb:- "${crops[@]}" -delete 0 -format '%l %#\n' info: \
    | awk -v want="$want" '$3 == want {print $1, $2}')
  return 1
}

# Where the window's start screen sits in start.png.
wait_for_picture start
read -r left top < <(client_offset "$pictures/start.png" "$work/now.png") \
  || fail "start.png does not hold the start screen to the pixel"
read -r width height < <(identify -format '%w %h\n' "$pictures/start.png")
right=$((width - WINDOW_WIDTH - left)) bottom=$((height - WINDOW_HEIGHT - top))
echo "start.png: ${width}x$height, the window's frame (l, r, t, b) $left, $right, $top, $bottom"
((left > 0 && right > 0 && bottom > 0 && top > left)) || fail "start.png shows no frame with a title bar around the window"
# A frame that is drawn: the title bar is no single colour.
title_colours=$(convert "$pictures/start.png" -crop "${width}x${top}+0+0" +repage -unique-colors -format '%w' info:)
((title_colours > 2)) || fail "start.png's title bar has $title_colours colours"

[[ "$(identify -format '%wx%h' "$pictures/play.png")" == "${width}x$height" ]] \
  || fail "play.png is $(identify -format '%wx%h' "$pictures/play.png"), start.png ${width}x$height"
convert "$pictures/play.png" -crop "${WINDOW_WIDTH}x${WINDOW_HEIGHT}+${left}+${top}" +repage "$work/play-client.png"
render_stimuli "$work/stimuli"
committed=$(stimulus_of "$work/play-client.png" "$work/stimuli") \
  || fail "play.png holds no board that the program draws during a game"

# The listing: play.png first and the default, then start.png, each with
# its size.
xpath() { xmllint --xpath "$1" "$metainfo"; }
for i in 1 2; do
  name=$(basename "$(xpath "string(//screenshots/screenshot[$i]/image)")")
  want=$( ((i == 1)) && echo play.png || echo start.png)
  [[ "$name" == "$want" ]] || fail "the metainfo's screenshot $i is '$name', not $want"
  size="$(xpath "string(//screenshots/screenshot[$i]/image/@width)")x$(xpath "string(//screenshots/screenshot[$i]/image/@height)")"
  [[ "$size" == "${width}x$height" ]] || fail "the metainfo gives $name as $size, the picture is ${width}x$height"
done
[[ "$(xpath 'string(//screenshots/screenshot[1]/@type)')" == default ]] || fail "the metainfo's first screenshot is not the default"

xdotool click 1
shown=$(wait_for_stimulus "$work/stimuli" "$work/play.png")
echo "play.png: column, row, digit $committed; the game showed $shown"
echo "PASS ($test_case)"
