# Sourced by every script that runs the program on an X server of its own:
# the end-to-end cases, the leak check, the package test and the benchmarks.
# It makes the scratch folder $work and, at exit, runs the hooks registered
# with on_exit (newest first), ends the program and the server, and removes
# $work, whether the script passed or failed.

# The virtual screen every session uses; positions are derived from it.
readonly SCREEN_WIDTH=1280 SCREEN_HEIGHT=1024
# The client area of the program's window.
readonly WINDOW_WIDTH=452 WINDOW_HEIGHT=472

work=$(mktemp -d)
xvfb_pid='' app_pid='' window=''
exit_hooks=() fail_hooks=()

# on_exit COMMAND...: run at exit, before the program and the server end.
on_exit() { exit_hooks+=("$*"); }
# on_fail COMMAND...: run by fail before the script exits, to show evidence.
on_fail() { fail_hooks+=("$*"); }

fail() {
  echo "FAIL${test_case:+ ($test_case)}: $*" >&2
  local hook
  for hook in "${fail_hooks[@]}"; do eval "$hook" >&2 || true; done
  exit 1
}

x_session_end() {
  local i
  for ((i = ${#exit_hooks[@]} - 1; i >= 0; i--)); do eval "${exit_hooks[i]}" || true; done
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap x_session_end EXIT

# Starts Xvfb on a free display, waits until the display answers, and
# exports DISPLAY. -noreset keeps the server from resetting whenever its last
# client leaves, which would refuse a client connecting at that moment.
start_xvfb() {
  local attempt
  for attempt in 1 2 3; do
    rm -f "$work/display"
    exec 5>"$work/display"
    Xvfb -displayfd 5 -screen 0 "${SCREEN_WIDTH}x${SCREEN_HEIGHT}x24" -nolisten tcp -noreset \
      >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 5>&-
    if within 30 test -s "$work/display"; then
      export DISPLAY=":$(head -1 "$work/display")" XDG_RUNTIME_DIR="$work"
      within 30 x_answers && return 0
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    echo "Xvfb attempt $attempt did not answer: $(tail -3 "$work/xvfb.log")" >&2
  done
  fail "no X server"
}

# now_us: the clock in microseconds, for deadlines finer than $SECONDS.
now_us() { echo "${EPOCHREALTIME/[.,]/}"; }

# wait_for_window SECONDS: waits for the program's window and sets $window.
# The checks wait for it generously (30 s): on a loaded machine, with cases
# starting side by side at a low priority, it took over 5 s; how fast the
# program starts is the benchmarks' to measure.
wait_for_window() {
  local start=$SECONDS deadline=$(($(now_us) + $1 * 1000000)) candidate
  window=''
  while (($(now_us) < deadline)); do
    # By class and title: some window managers title their frames after the
    # window they hold.
    for candidate in $(xdotool search --onlyvisible --classname '^talvex$' 2>/dev/null); do
      [[ "$(xdotool getwindowname "$candidate" 2>/dev/null)" == "Talvex ("* ]] || continue
      window=$candidate
      echo "the program's window after $((SECONDS - start)) s" >&2
      return 0
    done
    sleep 0.05
  done
  return 1
}

# start_program SECONDS COMMAND...: starts the program in the background,
# its output in $work/talvex.log, waits for its window and moves the pointer
# into it, which gives the window the keyboard focus.
start_program() {
  local seconds=$1
  shift
  "$@" >"$work/talvex.log" 2>&1 &
  app_pid=$!
  wait_for_window "$seconds" || fail "no window within ${seconds}s: $(tail -5 "$work/talvex.log")"
  local X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # No --sync: it would wait for ever where the pointer is already there,
  # as it is at the centre of a new screen. The server's answer says where
  # the pointer is once it has moved it.
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  wait_until 30 "the pointer in the window" pointer_inside "$X" "$Y" "$WIDTH" "$HEIGHT"
}

# pointer_inside X Y WIDTH HEIGHT: whether the pointer is in that rectangle.
pointer_inside() {
  local X Y SCREEN WINDOW left=$1 top=$2 width=$3 height=$4
  eval "$(xdotool getmouselocation --shell)"
  ((X >= left && X < left + width && Y >= top && Y < top + height))
}

# x_socket_of PID: the name (XN) of the X socket in /tmp/.X11-unix that PID
# or a process under it listens on. Not the socket that appeared there since
# PID started: other suites' X servers, on this machine or in a release root
# beside it, come and go there meanwhile and may free the very display
# number that PID then takes.
x_socket_of() {
  local pid
  for pid in "$1" $(descendants "$1"); do
    find "/proc/$pid/fd" -lname 'socket:*' -printf '%l\n' 2>/dev/null
  done | awk 'FILENAME == "-" { gsub(/[^0-9]/, ""); ours[$0] = 1; next }
    ($7 in ours) && $NF ~ /^\/tmp\/\.X11-unix\/X[0-9]+$/ { sub(/.*\//, "", $NF); print $NF; found = 1; exit }
    END { exit !found }' - /proc/net/unix
}

# descendants PID: the processes under PID, one a line.
descendants() {
  ps -e -o pid=,ppid= | awk -v top="$1" '{ parent[$1] = $2 }
    END { for (p in parent) { q = p; while ((q in parent) && q != top) q = parent[q]; if (q == top && p != top) print p } }'
}

x_answers() { xdpyinfo >/dev/null 2>&1; }

# bounded SECONDS COMMAND...: runs COMMAND, but ends it after SECONDS, and
# then says what it ran and how long it waited, and returns 124.
bounded() {
  local seconds=$1 status=0
  shift
  timeout --kill-after=5 "$seconds" "$@" || status=$?
  if ((status == 124 || status == 137)); then
    echo "no answer from $* within $seconds s" >&2
    return 124
  fi
  return "$status"
}

# Every X client and compositor client that the tests run is bounded: an X
# server or compositor that stalls under load must fail the step that waits
# for it, and say so, not hold the case until CTest ends it without a word.
# 20 s is far beyond what any of them takes on a loaded machine. Where one
# must run longer (xprop -spy), the test calls it as "command xprop".
readonly CLIENT_SECONDS=20
xprop() { bounded "$CLIENT_SECONDS" xprop "$@"; }
xwininfo() { bounded "$CLIENT_SECONDS" xwininfo "$@"; }
xdotool() { bounded "$CLIENT_SECONDS" xdotool "$@"; }
xdpyinfo() { bounded "$CLIENT_SECONDS" xdpyinfo "$@"; }
xhost() { bounded "$CLIENT_SECONDS" xhost "$@"; }
swaymsg() { bounded "$CLIENT_SECONDS" swaymsg "$@"; }
i3-msg() { bounded "$CLIENT_SECONDS" i3-msg "$@"; }
grim() { bounded "$CLIENT_SECONDS" grim "$@"; }

# send_close: the close that the window's close button sends, through
# $TALVEX_SEND_CLOSE.
send_close() { bounded "$CLIENT_SECONDS" "$TALVEX_SEND_CLOSE" "$window"; }

# wait_for_pid SECONDS PID WHAT: waits for PID, a child of this shell, to
# end and returns its status; fails, naming WHAT, if it has not within
# SECONDS.
wait_for_pid() {
  local seconds=$1 pid=$2 what=$3 deadline status=0
  deadline=$(($(now_us) + seconds * 1000000))
  while kill -0 "$pid" 2>/dev/null && (($(now_us) < deadline)); do sleep 0.05; done
  kill -0 "$pid" 2>/dev/null && fail "$what has not ended within $seconds s"
  wait "$pid" || status=$?
  return "$status"
}

# within SECONDS COMMAND...: runs COMMAND until it succeeds, for SECONDS at
# most by the clock; fails if it has not succeeded by then.
within() {
  local deadline=$(($(now_us) + $1 * 1000000))
  shift
  until "$@"; do
    (($(now_us) < deadline)) || return 1
    sleep 0.05
  done
}

# wait_until SECONDS WHAT COMMAND...: runs COMMAND until it succeeds, and
# fails with WHAT if it has not within SECONDS.
wait_until() {
  local seconds=$1 what=$2
  shift 2
  local start=$SECONDS
  within "$seconds" "$@" || fail "no $what within ${seconds}s"
  # Where a case stalled shows in its log even when CTest ends it.
  echo "$what after $((SECONDS - start)) s" >&2
}

# wait_for_exit SECONDS: waits for the program to end and fails unless it
# ended with status 0 in time.
wait_for_exit() {
  local seconds=$1 status=0 deadline
  deadline=$(($(now_us) + seconds * 1000000))
  while kill -0 "$app_pid" 2>/dev/null && (($(now_us) < deadline)); do sleep 0.1; done
  if kill -0 "$app_pid" 2>/dev/null; then
    fail "still running after ${seconds}s ($(ps -o stat=,wchan= -p "$app_pid")): $(tail -5 "$work/talvex.log")"
  fi
  wait "$app_pid" || status=$?
  app_pid=''
  [[ $status -eq 0 ]] || fail "exit status $status"
}

# The window's title as the window manager reads it.
window_title() { xprop -id "$window" _NET_WM_NAME | sed -e 's/^[^"]*"//' -e 's/"$//'; }

# expect_title TEXT [SECONDS]: waits up to SECONDS (10) for the title to
# become TEXT.
expect_title() {
  local want=$1 deadline=$((SECONDS + ${2:-10})) got
  while :; do
    got=$(window_title)
    [[ "$got" == "$want" ]] && return 0
    ((SECONDS < deadline)) || fail "title is '$got', expected '$want'"
    sleep 0.05
  done
}

# keys KEY...: types each key, as xdotool names it.
keys() { local key; for key in "$@"; do xdotool key --delay 20 "$key"; done; }

# screenshot FILE: the window's client area as an image. -silent: import
# otherwise rings the X bell as it starts and ends, which the sound tests
# would take for the program's.
screenshot() { grab_window "$1"; }

# grab_window OUT: import of the window, bounded: a case once stalled for
# minutes without a word where its screenshots raced the window's end.
grab_window() {
  bounded "$CLIENT_SECONDS" import -silent -window "$window" "$@"
}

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

# window_signature: pixels_signature of what the window shows now, taken
# without a file in between.
window_signature() {
  grab_window -depth 8 rgb:- | sha256sum | cut -d' ' -f1
}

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
