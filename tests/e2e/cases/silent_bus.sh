#!/usr/bin/env bash
# A session bus, or an accessibility bus, that takes connections and never
# answers holds up nothing: the start screen is drawn within a second and a
# close ends the program with status 0.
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

for variable in DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS; do
  started_ns=$(date +%s%N)
  env QT_QPA_PLATFORM=xcb "$variable=unix:path=$work/silent-bus" "$TALVEX" >"$work/talvex.log" 2>&1 &
  app_pid=$!
  wait_for_window 5 || fail "$variable: no window: $(tail -5 "$work/talvex.log")"
  drawn_ms=''
  for _ in $(seq 40); do
    screenshot "$work/now.png"
    if [[ "$(differing "$work/now.png" "$work/expected.png")" == 0 ]]; then
      drawn_ms=$((($(date +%s%N) - started_ns) / 1000000))
      break
    fi
    sleep 0.05
  done
  [[ -n "$drawn_ms" ]] || fail "$variable: the start screen was not drawn"
  # The program draws it in about half a second; the rest is the screenshots'.
  ((drawn_ms <= 1500)) || fail "$variable: the start screen took $drawn_ms ms"
  "$TALVEX_SEND_CLOSE" "$window"
  wait_for_exit 1
  echo "$variable silent: start screen seen after $drawn_ms ms, closed with status 0"
done
echo "PASS ($test_case)"
