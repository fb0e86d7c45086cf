# shellcheck shell=bash
# Sourced after x_session.sh by the scripts that read what the window shows:
# single pixels and pixel counts, and the board's pictures as the program
# draws them (render_board), from the start screen to every stimulus and
# result screen, each known by the hash of its pixels.

# differing A B: the number of pixels in which two images differ, or what
# compare says instead. ImageMagick 7 (Debian 14) appends the count's share
# of the image in brackets: "0 (0)".
differing() {
  local said
  said=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  [[ "$said" =~ ^([0-9.e+]+)\ \(.*\)$ ]] && said=${BASH_REMATCH[1]}
  echo "$said"
}

# pixel IMAGE X Y: the colour of one pixel, as ImageMagick names it.
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }
is_black() { [[ "$1" =~ ^(srgb\(0,0,0\)|black|gray\(0\))$ ]]; }
is_white() { [[ "$1" =~ ^(srgb\(255,255,255\)|white|gray\(255\))$ ]]; }

# shows_play_board: whether the window shows the play board, whatever digit
# stands on it: the grid's four lines, and none of them in the footer. The
# screenshot stays in $work/now.png.
shows_play_board() {
  screenshot "$work/now.png" || return 1
  local point
  for point in "150 10" "301 440" "10 150" "440 301"; do
    # shellcheck disable=SC2086
    is_black "$(pixel "$work/now.png" $point)" || return 1
  done
  is_white "$(pixel "$work/now.png" 150 460)"
}

# pixels_signature IMAGE: a hash of the image's pixels alone, as 8-bit RGB,
# whatever the file's format, depth or metadata.
pixels_signature() { convert "$1" -depth 8 rgb:- | sha256sum | cut -d' ' -f1; }
# pixels_signatures PICTURE...: the pixels_signature of each picture, a line
# each in their order, from one convert for them all (a convert for each took
# most of a loaded machine's time): the pictures, all of one size, are cut
# apart in its output.
pixels_signatures() {
  local width height parts=$work/signature-parts
  read -r width height < <(identify -format '%w %h\n' "$1")
  rm -rf "$parts"
  mkdir "$parts"
  convert "$@" -depth 8 rgb:- | split --suffix-length=6 --numeric-suffixes --bytes=$((width * height * 3)) - "$parts/"
  [[ $(find "$parts" -type f | wc -l) == "$#" ]] || fail "the $# pictures from $1 on are not all ${width}x$height"
  (cd "$parts" && sha256sum -- *) | cut -d' ' -f1
  rm -rf "$parts"
}

# result_table DIR: a line "SIGNATURE N" for each result screen result-N.png
# in DIR, N from 0 to 30, as render_board results names them.
result_table() {
  local pictures=() signatures n
  for n in $(seq 0 30); do pictures+=("$1/result-$n.png"); done
  signatures=$(pixels_signatures "${pictures[@]}")
  paste -d' ' <(echo "$signatures") <(seq 0 30)
}

# stimulus_table DIR: a line "SIGNATURE COL ROW DIGIT" for each board
# COL-ROW-DIGIT.png in DIR, as render_board stimuli names them.
stimulus_table() {
  local boards=("$1"/*.png) names=() board name signatures
  for board in "${boards[@]}"; do name=$(basename "$board" .png) && names+=("${name//-/ }"); done
  signatures=$(pixels_signatures "${boards[@]}")
  paste -d' ' <(echo "$signatures") <(printf '%s\n' "${names[@]}")
}

# reference_picture NAME: the path of the board's picture NAME (start, play,
# result-N), from $TALVEX_PICTURES where CTest has rendered them for the
# build (tests/e2e/reference_pictures.sh), else drawn now with
# $TALVEX_RENDER_BOARD.
reference_picture() {
  local name=$1
  if [[ -n "${TALVEX_PICTURES:-}" ]]; then
    [[ -f "$TALVEX_PICTURES/$name.png" ]] || fail "no picture $name in $TALVEX_PICTURES"
    echo "$TALVEX_PICTURES/$name.png"
    return 0
  fi
  # shellcheck disable=SC2046 # result-N: the screen and its number
  "$TALVEX_RENDER_BOARD" $(tr - ' ' <<<"$name") "$work/$name.png" || fail "cannot render $name"
  echo "$work/$name.png"
}

# wait_for_picture NAME [SECONDS]: waits up to SECONDS (10) for the window to
# show the board's picture NAME to the pixel, and leaves the screenshot in
# $work/now.png.
wait_for_picture() {
  local picture signature deadline=$((SECONDS + ${2:-10}))
  picture=$(reference_picture "$1")
  signature=$(pixels_signature "$picture")
  while :; do
    screenshot "$work/now.png"
    [[ "$(pixels_signature "$work/now.png")" == "$signature" ]] && return 0
    ((SECONDS < deadline)) \
      || fail "the window shows no $1 within ${2:-10}s: $(differing "$work/now.png" "$picture") pixels differ"
    sleep 0.05
  done
}

# wait_for_result [SECONDS]: waits up to SECONDS (60) for the result screen
# and prints the number of trials it shows; $TALVEX_PICTURES or
# $TALVEX_RENDER_BOARD gives the screens to compare with. Each poll hashes
# one screenshot and looks the hash up among the results'.
wait_for_result() {
  local n signature seconds=${1:-60}
  local -A result_with=()
  if [[ -n "${TALVEX_PICTURES:-}" ]]; then
    while read -r signature n; do result_with[$signature]=$n; done <"$TALVEX_PICTURES/results.txt"
  else
    "$TALVEX_RENDER_BOARD" results 30 "$work" || fail "cannot render the result screens"
    while read -r signature n; do result_with[$signature]=$n; done < <(result_table "$work")
  fi
  local deadline=$((SECONDS + seconds))
  while ((SECONDS < deadline)); do
    signature=$(window_signature)
    if [[ -n "${result_with[$signature]:-}" ]]; then
      echo "${result_with[$signature]}"
      return 0
    fi
    sleep 0.25
  done
  fail "no result screen within ${seconds}s"
}

# render_stimuli TABLE: writes TABLE, one line "SIGNATURE COL ROW DIGIT" for
# each of the 90 stimuli, the signature being that of the play board as
# $TALVEX_RENDER_BOARD draws it while the stimulus stands.
render_stimuli() {
  local table=$1
  if [[ -n "${TALVEX_PICTURES:-}" ]]; then
    cp "$TALVEX_PICTURES/stimuli.txt" "$table"
    return 0
  fi
  mkdir -p "$work/boards"
  "$TALVEX_RENDER_BOARD" stimuli "$work/boards" || fail "cannot render the stimuli's boards"
  stimulus_table "$work/boards" >"$table"
  [[ $(wc -l <"$table") == 90 ]] || fail "$(wc -l <"$table") stimuli's boards rendered, not 90"
}

# stimulus_of IMAGE TABLE: prints "COL ROW DIGIT" of the stimulus whose board
# IMAGE shows to the pixel, or fails to print anything.
stimulus_of() {
  local signature
  signature=$(pixels_signature "$1")
  awk -v s="$signature" '$1 == s {print $2, $3, $4; found = 1; exit} END {exit !found}' "$2"
}

# wait_for_stimulus TABLE FILE: waits up to 10 s for the window to show one
# of TABLE's stimuli, saves that screenshot as FILE and prints the stimulus.
wait_for_stimulus() {
  local table=$1 out=$2
  local deadline=$((SECONDS + 10))
  while ((SECONDS < deadline)); do
    screenshot "$work/now.png"
    if stimulus_of "$work/now.png" "$table"; then
      cp "$work/now.png" "$out"
      return 0
    fi
    sleep 0.05
  done
  fail "in 10 s the window showed none of the stimuli's boards"
}
