# Sourced by the scripts that need an X server of their own. Defines
# start_xvfb, which starts Xvfb on a free display, waits until the display
# answers, and exports DISPLAY; the caller's EXIT trap kills $xvfb_pid.
# Needs $work, a scratch folder of the caller's.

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
      export DISPLAY=":$(head -1 "$work/display")"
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
