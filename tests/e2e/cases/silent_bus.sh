#!/usr/bin/env bash
# A session bus, or an accessibility bus, that takes connections and never
# answers holds up nothing: the start screen is drawn within a second of when
# it is drawn without a bus, and a close ends the program with status 0.
set -euo pipefail
# shellcheck source=../../../scripts/lib/x_session.sh
source "$(dirname "$0")/../../../scripts/lib/x_session.sh"
test_case=$(basename "$0" .sh)
start_xvfb

"$TALVEX_SILENT_SOCKET" "$work/silent-bus" &
silent_pid=$!
on_exit "kill $silent_pid"
for _ in $(seq 100); do [[ -S "$work/silent-bus" ]] && break; sleep 0.05; done
[[ -S "$work/silent-bus" ]] || fail "the silent socket did not start"
"$TALVEX_RENDER_BOARD" start "$work/expected.png"

# start_and_draw ENV-ARGUMENT...: starts the program under env with those
# arguments, waits for the start screen, sets drawn_ms to how long that took,
# and closes the program.
start_and_draw() {
  local started_ns
  drawn_ms=''
  started_ns=$(date +%s%N)
  env "$@" QT_QPA_PLATFORM=xcb "$TALVEX" >"$work/talvex.log" 2>&1 &
  app_pid=$!
  wait_for_window 5 || fail "${1:-no bus}: no window: $(tail -5 "$work/talvex.log")"
  for _ in $(seq 200); do
    screenshot "$work/now.png"
    if [[ "$(differing "$work/now.png" "$work/expected.png")" == 0 ]]; then
      drawn_ms=$((($(date +%s%N) - started_ns) / 1000000))
      break
    fi
    sleep 0.05
  done
  [[ -n "$drawn_ms" ]] || fail "${1:-no bus}: the start screen was not drawn"
  "$TALVEX_SEND_CLOSE" "$window"
  wait_for_exit 1
}

# The machine's load moves the figures, so the silent buses are measured
# against a start without any bus in the same run.
start_and_draw -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS
baseline_ms=$drawn_ms
echo "no bus: start screen seen after $baseline_ms ms, closed with status 0"
for variable in DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS; do
  start_and_draw "$variable=unix:path=$work/silent-bus"
  echo "$variable silent: start screen seen after $drawn_ms ms, closed with status 0"
  ((drawn_ms <= baseline_ms + 1000)) \
    || fail "$variable: the start screen took $drawn_ms ms, against $baseline_ms ms without a bus"
done
echo "PASS ($test_case)"
