#!/usr/bin/env bash
# A case that gives up waiting for a program says what it saw: the failure
# names what it awaited, and shows the end of the program's output and
# where the program stands, its threads' kernel waits and, where gdb is
# installed, their stacks. The program ends with the case.
#   stalled_wait_test.sh
set -euo pipefail
here=$(dirname "$0")
said=$(mktemp) record=$(mktemp)
trap 'rm -f "$said" "$record"' EXIT

status=0
timeout 60 "$here/stalled_case.sh" "$record" >"$said" 2>&1 || status=$?
read -r program <"$record" || true
problems=()
((status == 1)) || problems+=("the case ended with $status, not 1;")
# what must be said, and the evidence it is
expected=(
  "FAIL: the stalling program has not ended within 1 s|the failure"
  "the last line before the stall|the end of the program's output"
  "^process [0-9]+: S|the program's state"
  "^  thread [0-9]+ sleep: [a-z_]{2,}|its thread's kernel wait")
# gdb attaches where the case may trace its program: as root, or where the
# kernel lets any process of the user's be traced (Yama's ptrace_scope 0).
if command -v gdb >/dev/null \
  && [[ "$(id -u)" -eq 0 || "$(cat /proc/sys/kernel/yama/ptrace_scope 2>/dev/null || echo 0)" == 0 ]]; then
  expected+=("^#[0-9]+ .*nanosleep|its thread's stack")
fi
for row in "${expected[@]}"; do
  grep -Eq "${row%%|*}" "$said" || problems+=("it did not show ${row#*|};")
done
if [[ -z "${program:-}" ]]; then
  problems+=("the case said nothing of its program;")
elif kill -0 "$program" 2>/dev/null; then
  problems+=("the program $program still runs;")
  kill "$program"
fi
if ((${#problems[@]})); then
  echo "FAIL: ${problems[*]} the case said:" >&2
  cat "$said" >&2
  exit 1
fi
echo "the case gave up on its program and said: $(grep -c '' "$said") lines, the failure, the output, the state, the waits${expected[4]:+ and the stacks}"
echo PASS
