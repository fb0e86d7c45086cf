#!/usr/bin/env bash
# Runs the real program in its own Xvfb for a long time with a random player
# (clicks, answers, other keys, arrow keys) and reports its resident memory
# near the start and at the end, and whether it survived.
#   long_realtime.sh TALVEX SECONDS
set -euo pipefail
talvex=$1 seconds=$2
# shellcheck source=../tests/lib/x_session.sh
source "$(dirname "$0")/../tests/lib/x_session.sh"
start_xvfb
start_program 30 "$talvex"

rss() { awk '/^VmRSS:/ {print $2 / 1024}' "/proc/$app_pid/status" 2>/dev/null || echo 0; }
keys=(f j f j Up Down x Return F space)
start=$(date +%s) first='' clicks=0
while (( $(date +%s) - start < seconds )); do
  kill -0 "$app_pid" 2>/dev/null || break
  if (( RANDOM % 8 == 0 )); then
    xdotool click 1; clicks=$((clicks + 1))
  else
    xdotool key "${keys[RANDOM % ${#keys[@]}]}"
  fi
  sleep "0.$((RANDOM % 5 + 1))"
  if [[ -z "$first" ]] && (( $(date +%s) - start >= 20 )); then first=$(rss); fi
done
alive=yes
kill -0 "$app_pid" 2>/dev/null || alive=no
last=$(rss)
first=${first:-$last}
growth=$(awk -v a="$first" -v b="$last" 'BEGIN {printf "%.3f", b - a}')
ok=$(awk -v g="$growth" 'BEGIN {print (g <= 0.5) ? "pass" : "FAIL"}')
printf 'ROW\treal time %ss, random player (%s clicks): RSS at 20 s\t%.3f MiB\t-\t-\t-\t-\n' \
  "$seconds" "$clicks" "$first"
printf 'ROW\treal time: RSS growth to the end\t%s MiB\t-\t-\t<=0.5\t%s\n' "$growth" "$ok"
printf 'ROW\treal time: program still running at the end\t%s\t-\t-\tyes\t%s\n' "$alive" \
  "$([[ $alive == yes ]] && echo pass || echo FAIL)"
