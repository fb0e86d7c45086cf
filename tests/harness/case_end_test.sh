#!/usr/bin/env bash
# A case's end leaves nothing of it behind, whether it passed or failed:
# the service that its session started and that outlived its starter has
# ended, and the case's folder, which that service wrote into until then, is
# gone. The case runs as CTest runs one, from a parent that is not its
# process group's leader.
#   case_end_test.sh
set -euo pipefail
here=$(dirname "$0")
record=$(mktemp)
trap 'rm -f "$record"' EXIT

status_of() { local status=0; "$@" >/dev/null 2>&1 || status=$?; echo "$status"; }
# A process has ended when it is gone or a zombie: its parent, which may be
# the machine's init, reaps it when it will.
has_ended() {
  local line
  { read -r line <"/proc/$1/stat"; } 2>/dev/null || return 0
  [[ "${line##*) }" == Z* ]]
}

failures=0
# outcome  the case's status
for row in "pass 0" "fail 1"; do
  read -r outcome want_status <<<"$row"
  : >"$record"
  status=$(status_of timeout 60 "$here/orphaning_case.sh" "$outcome" "$record")
  read -r folder service <"$record" || true
  problems=()
  [[ "$status" == "$want_status" ]] || problems+=("ended with $status, not $want_status")
  [[ -n "${service:-}" ]] || problems+=("said nothing of its service")
  if [[ -n "${service:-}" ]] && ! has_ended "$service"; then
    problems+=("left its service $service running")
    kill "$service" 2>/dev/null || true
  fi
  [[ -n "${folder:-}" && ! -e "$folder" ]] || problems+=("left its folder ${folder:-(none)}")
  if ((${#problems[@]})); then
    echo "FAIL: the case that should $outcome: ${problems[*]}" >&2
    failures=$((failures + 1))
  else
    echo "the case that should $outcome: status $status, its service ended, its folder gone"
  fi
done
((failures == 0)) && echo PASS
