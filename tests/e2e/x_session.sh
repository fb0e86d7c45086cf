# Sourced by the scripts that run the program on an X server of their own.
# Makes the scratch folder $work, and at exit ends $app_pid and the server
# and removes $work. Defines start_xvfb and wait_for_window.

work=$(mktemp -d)
xvfb_pid='' app_pid='' window=''

x_session_end() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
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
    Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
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
  return 1
}

# Waits up to $1 seconds for the program's window and sets $window to it.
wait_for_window() {
  local seconds=$1
  window=''
  for _ in $(seq $((seconds * 20))); do
    window=$(xdotool search --onlyvisible --name '^Talvex \(' 2>/dev/null | head -1 || true)
    [[ -n "$window" ]] && return 0
    sleep 0.05
  done
  return 1
}
