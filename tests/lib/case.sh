# shellcheck shell=bash
# Sourced by every test script, through x_session.sh where it runs the
# program: makes the scratch folder $work and, at exit, runs the hooks
# registered with on_exit (newest first), ends what the case still runs and
# removes $work, whether the script passed or failed; fail says what failed,
# with the evidence that on_fail hooks show. And the waits: each by the
# clock, each with a bound of its own that says what it awaited when it runs
# out.

# process_stat FILE: sets state, parent and group from FILE, a process's
# /proc/PID/stat; fails once the process is gone.
process_stat() {
  local line
  { read -r line <"$1"; } 2>/dev/null || return 1
  read -r state parent group _ <<<"${line##*) }"
}

# The case leads a process group of its own, so that at its end it can end
# all it started, and what those started in turn: the services that a
# session's bus starts and a compositor's helpers outlive the processes that
# started them, and go on writing into $work for a moment.
case_leads_group() {
  local state parent group
  process_stat "/proc/$$/stat" && [[ "$group" == "$$" ]]
}
case_leads_group || exec setsid "$BASH" "$0" "$@"

work=$(mktemp -d)
exit_hooks=() fail_hooks=()

# on_exit COMMAND...: run at exit, newest first.
on_exit() { exit_hooks+=("$*"); }
# on_fail COMMAND...: run by fail before the script exits, to show evidence.
on_fail() { fail_hooks+=("$*"); }

fail() {
  echo "FAIL${test_case:+ ($test_case)}: $*" >&2
  local hook
  for hook in "${fail_hooks[@]}"; do eval "$hook" >&2 || true; done
  exit 1
}

case_end() {
  local i
  for ((i = ${#exit_hooks[@]} - 1; i >= 0; i--)); do eval "${exit_hooks[i]}" || true; done
  end_case_processes
  wait 2>/dev/null
  rm -rf "$work"
}

# case_processes: the processes of the case's group that still run, other
# than this shell and what shares its group from outside (a pipeline's other
# commands, which are children of this shell's parent).
case_processes() {
  local stat state parent group pid
  for stat in /proc/[0-9]*/stat; do
    process_stat "$stat" || continue
    [[ "$group" == "$$" && "$state" != Z && "$parent" != "$PPID" ]] || continue
    pid=${stat#/proc/} && pid=${pid%/stat}
    [[ "$pid" == "$$" || "$pid" == "$BASHPID" ]] || echo "$pid"
  done
  return 0
}
no_case_processes() { [[ -z "$(case_processes)" ]]; }

# end_case_processes: ends what the exit hooks left of the case, and waits
# for it: 10 s for it to end when asked, then 5 s more when killed.
end_case_processes() {
  local left
  left=$(case_processes)
  [[ -n "$left" ]] || return 0
  # Some may have ended since they were listed.
  # shellcheck disable=SC2086 # a list of process ids
  kill -TERM $left 2>/dev/null || true
  within 10 no_case_processes && return 0
  left=$(case_processes)
  echo "still running 10 s after the case asked them to end, so killed: ${left//$'\n'/ }" >&2
  # shellcheck disable=SC2086
  kill -KILL $left 2>/dev/null || true
  within 5 no_case_processes || echo "still running at the case's end: $(case_processes | xargs)" >&2
}
trap case_end EXIT

# now_us: the clock in microseconds, for deadlines finer than $SECONDS.
now_us() { echo "${EPOCHREALTIME/[.,]/}"; }
# now_ms: the system clock in milliseconds, as the test programs print it.
now_ms() { date +%s%3N; }

# bounded SECONDS COMMAND...: runs COMMAND, but ends it after SECONDS, and
# then says what it ran and how long it waited, and returns 124.
bounded() {
  local seconds=$1 status=0
  shift
  timeout --kill-after=5 "$seconds" "$@" || status=$?
  if ((status == 124 || status == 137)); then
    echo "no answer from $* within $seconds s" >&2
    return 124
  fi
  return "$status"
}

# wait_for_pid SECONDS PID WHAT [LOG]: waits for PID, a child of this shell,
# to end and returns its status; fails, naming WHAT, if it has not within
# SECONDS, with the end of LOG, the process's output, and where it stands.
wait_for_pid() {
  local seconds=$1 pid=$2 what=$3 log=${4:-} status=0
  if ! within "$seconds" has_ended "$pid"; then
    [[ -z "$log" ]] || { echo "the end of its output:"; tail -40 "$log"; } >&2
    show_stalled "$pid"
    fail "$what has not ended within $seconds s"
  fi
  wait "$pid" || status=$?
  return "$status"
}
has_ended() { ! kill -0 "$1" 2>/dev/null; }

# show_stalled PID: where a process that should have ended stands: its state
# and what each of its threads waits in, and with gdb their stacks, which
# tell a program that waits for its display server from one deadlocked in
# its own teardown.
show_stalled() {
  local task
  echo "process $1: $(ps -o stat=,etime=,time=,wchan:32= -p "$1" 2>/dev/null || echo gone)" >&2
  for task in /proc/"$1"/task/*; do
    [[ -r "$task/comm" ]] || continue
    echo "  thread ${task##*/} $(cat "$task/comm" 2>/dev/null): $(cat "$task/wchan" 2>/dev/null)" >&2
  done
  command -v gdb >/dev/null || return 0
  bounded 20 gdb -p "$1" -batch -nx -ex 'thread apply all bt 30' 2>/dev/null \
    | grep -E '^(Thread|#)' >&2 || true
}

# within SECONDS COMMAND...: runs COMMAND until it succeeds, for SECONDS at
# most by the clock; fails if it has not succeeded by then.
within() {
  local deadline=$(($(now_us) + $1 * 1000000))
  shift
  until "$@"; do
    (($(now_us) < deadline)) || return 1
    sleep 0.05
  done
}

# wait_until SECONDS WHAT COMMAND...: runs COMMAND until it succeeds, and
# fails with WHAT if it has not within SECONDS.
wait_until() {
  local seconds=$1 what=$2
  shift 2
  local start=$SECONDS
  within "$seconds" "$@" || fail "no $what within ${seconds}s"
  # Where a case stalled shows in its log even when CTest ends it.
  echo "$what after $((SECONDS - start)) s" >&2
}
