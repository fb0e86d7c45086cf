#!/usr/bin/env bash
# A case whose program never ends: it writes a line and then blocks, and
# the case gives up waiting for it after a second, as a case gives up on a
# stalled game. It says in RECORD which process the program is.
#   stalled_case.sh RECORD
set -euo pipefail
record=$1
# shellcheck source-path=SCRIPTDIR source=../lib/case.sh
source "$(dirname "$0")/../lib/case.sh"

bash -c 'echo "the last line before the stall"; exec sleep 600' >"$work/program.log" 2>&1 &
program=$!
on_exit "kill $program 2>/dev/null"
echo "$program" >"$record"
wait_until 10 "the program's line" grep -q stall "$work/program.log"
wait_for_pid 1 "$program" "the stalling program" "$work/program.log"
echo "PASS"
