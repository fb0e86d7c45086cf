#!/usr/bin/env bash
# A case as a desktop session makes one: it starts a service that outlives
# the process that started it, as a session bus's services and a
# compositor's helpers do, and that writes into the case's folder until it
# is asked to end. Its exit hook ends only what it started itself. It says
# in RECORD where its folder is and which process the service is, then
# passes or fails as OUTCOME says.
#   orphaning_case.sh pass|fail RECORD
set -euo pipefail
outcome=$1 record=$2
# shellcheck source-path=SCRIPTDIR source=../lib/case.sh
source "$(dirname "$0")/../lib/case.sh"

mkdir "$work/home"
# The service writes a file every 10 ms, for as long as it runs.
( (while :; do : >"$work/home/state.$RANDOM"; sleep 0.01; done) &
  echo "$!" >"$work/service" ) &
starter=$!
on_exit "kill $starter 2>/dev/null"
wait_until 10 "the service's first file" compgen -G "$work/home/state.*" >/dev/null
echo "$work $(cat "$work/service")" >"$record"
[[ "$outcome" == pass ]] || fail "as asked"
echo "PASS"
