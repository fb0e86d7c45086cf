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
    for _ in $(seq 200); do [[ -s "$work/display" ]] && break; sleep 0.05; done
    if [[ -s "$work/display" ]]; then
      export DISPLAY=":$(head -1 "$work/display")" XDG_RUNTIME_DIR="$work"
      for _ in $(seq 100); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.05
      done
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    echo "Xvfb attempt $attempt did not answer: $(tail -3 "$work/xvfb.log")" >&2
  done
  fail "no X server"
}

# wait_for_window SECONDS: waits for the program's window and sets $window.
wait_for_window() {
  local seconds=$1
  local candidate
  window=''
  for _ in $(seq $((seconds * 20))); do
    # By class and title: some window managers title their frames after the
    # window they hold.
    for candidate in $(xdotool search --onlyvisible --classname '^talvex$' 2>/dev/null); do
      [[ "$(xdotool getwindowname "$candidate" 2>/dev/null)" == "Talvex ("* ]] || continue
      window=$candidate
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
  # as it is at the centre of a new screen.
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  sleep 0.3
}

# wait_for_exit SECONDS: waits for the program to end and fails unless it
# ended with status 0 in time.
wait_for_exit() {
  local seconds=$1 status=0
  for _ in $(seq $((seconds * 10))); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "still running after ${seconds}s"
  wait "$app_pid" || status=$?
  app_pid=''
  [[ $status -eq 0 ]] || fail "exit status $status"
}

# The window's title as the window manager reads it.
window_title() { xprop -id "$window" _NET_WM_NAME | sed -e 's/^[^"]*"//' -e 's/"$//'; }

# expect_title TEXT: waits a second at most for the title to become TEXT.
expect_title() {
  local want=$1 got
  for _ in $(seq 20); do
    got=$(window_title)
    [[ "$got" == "$want" ]] && return 0
    sleep 0.05
  done
  fail "title is '$got', expected '$want'"
}

# keys KEY...: types each key, as xdotool names it.
keys() { local key; for key in "$@"; do xdotool key --delay 20 "$key"; done; }

# screenshot FILE: the window's client area as an image.
screenshot() { import -window "$window" "$1"; }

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

# pixels_signature IMAGE: a hash of the image's pixels alone, as 8-bit RGB,
# whatever the file's format, depth or metadata.
pixels_signature() { convert "$1" -depth 8 rgb:- | sha256sum | cut -d' ' -f1; }

# Waits for the result screen and prints the number of trials it shows;
# $TALVEX_RENDER_BOARD draws the screens to compare with. Each poll hashes
# one screenshot and looks the hash up among the results'.
wait_for_result() {
  local n signature
  local -A result_with=()
  for n in $(seq 0 30); do
    "$TALVEX_RENDER_BOARD" result "$n" "$work/result-$n.png"
    result_with[$(pixels_signature "$work/result-$n.png")]=$n
  done
  for _ in $(seq 240); do
    screenshot "$work/now.png"
    signature=$(pixels_signature "$work/now.png")
    if [[ -n "${result_with[$signature]:-}" ]]; then
      echo "${result_with[$signature]}"
      return 0
    fi
    sleep 0.25
  done
  fail "no result screen within 60s"
}

# render_stimuli TABLE: writes TABLE, one line "SIGNATURE COL ROW DIGIT" for
# each of the 90 stimuli, the signature being that of the play board as
# $TALVEX_RENDER_BOARD draws it while the stimulus stands.
render_stimuli() {
  local table=$1 board name
  mkdir -p "$work/boards"
  "$TALVEX_RENDER_BOARD" stimuli "$work/boards" || fail "cannot render the stimuli's boards"
  : >"$table"
  for board in "$work"/boards/*.png; do
    name=$(basename "$board" .png)
    echo "$(pixels_signature "$board") ${name//-/ }" >>"$table"
  done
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
