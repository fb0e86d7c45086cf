#!/usr/bin/env bash
# The trial timing idle and with every processor busy (as many busy loops
# as processors, at the game's own priority), each with and without real
# time from RealtimeKit, which runs as a desktop session has it
# (tests/lib/realtime_kit.sh), on an Xvfb of its own. Needs root, as
# RealtimeKit's session does.
#   realtime_timing.sh TRIAL_TIMING TRIALS
set -euo pipefail
timing=$1 trials=$2
here=$(dirname "$0")
# shellcheck source=../tests/lib/x_session.sh
source "$here/../tests/lib/x_session.sh"
# shellcheck source=../tests/lib/realtime_kit.sh
source "$here/../tests/lib/realtime_kit.sh"
start_xvfb
start_realtime_kit

loops=()
start_load() {
  local i
  for ((i = 0; i < $(nproc); i++)); do
    (while :; do :; done) &
    loops+=($!)
  done
}
stop_load() {
  ((${#loops[@]})) && kill "${loops[@]}" 2>/dev/null
  loops=()
}

for load in idle busy; do
  label="idle"
  if [[ "$load" == busy ]]; then
    label="$(nproc) busy loops"
    start_load
  fi
  echo "running $trials trials, $label, without and with real time..." >&2
  QT_QPA_PLATFORM=xcb "$timing" "$trials" 0 "$label"
  QT_QPA_PLATFORM=xcb TALVEX_BENCH_REALTIME=1 "$timing" "$trials" 0 "$label, real time"
  stop_load
done
