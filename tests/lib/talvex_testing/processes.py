"""The processes of a case. The case leads a process group of its own, so
that at its end it can end all it started, and what those started in turn:
the services that a session's bus starts and a compositor's helpers outlive
the processes that started them, and go on writing into the case's folder
for a moment. Every program the case runs is bounded: a server that stalls
fails the step that asked it, and says so."""

import os
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

from .waiting import WaitTimeout, within

# Far beyond what any client of the display servers takes on a loaded
# machine.
CLIENT_SECONDS = 20


def lead_process_group():
    """Makes this process the leader of a group of its own (a session
    leader already is one)."""
    if os.getpgid(0) != os.getpid():
        os.setpgid(0, 0)


def _stat(pid):
    try:
        line = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    state, parent, group = line[line.rindex(")") + 2 :].split()[:3]
    return state, int(parent), int(group)


def group_processes():
    """The processes of this process's group that still run, but itself."""
    me = os.getpid()
    left = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == me:
            continue
        stat = _stat(entry)
        if stat and stat[2] == me and stat[0] != "Z":
            left.append(int(entry))
    return left


def end_group_processes():
    """Ends what the case's own ends left of the group: 10 s to end when
    asked, then killed, and 5 s more."""
    left = group_processes()
    if not left:
        return
    for pid in left:
        _signal(pid, signal.SIGTERM)
    if within(10, lambda: not group_processes()):
        return
    left = group_processes()
    print(f"still running 10 s after the case asked them to end, so killed: {left}", file=sys.stderr)
    for pid in left:
        _signal(pid, signal.SIGKILL)
    if not within(5, lambda: not group_processes()):
        print(f"still running at the case's end: {group_processes()}", file=sys.stderr)


def _signal(pid, number):
    try:
        os.kill(pid, number)
    except ProcessLookupError:
        pass


def run(argv, seconds=CLIENT_SECONDS, check=True, text=True, **options):
    """Runs a client to its end, within `seconds`, and returns its output.
    Fails, naming it, where it does not end in time or, with check, ends
    with another status than 0."""
    argv = [str(a) for a in argv]
    try:
        done = subprocess.run(argv, capture_output=True, text=text, timeout=seconds, **options)
    except subprocess.TimeoutExpired:
        raise AssertionError(f"no answer from {' '.join(map(str, argv))} within {seconds} s")
    if check and done.returncode != 0:
        raise AssertionError(
            f"{' '.join(argv)} ended with status {done.returncode}: {str(done.stderr).strip()[-400:]}"
        )
    return done


class Program:
    """A program the case started in the background, its output in a log
    of its own."""

    def __init__(self, name, argv, log, **options):
        self.name = name
        self.log = log
        with open(log, "wb") as out:
            self.process = subprocess.Popen(
                argv, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, **options
            )
        self.pid = self.process.pid

    def running(self):
        return self.process.poll() is None

    def output(self):
        try:
            return self.log.read_text(errors="replace")
        except OSError:
            return ""

    def tail(self, lines=5):
        return "\n".join(self.output().splitlines()[-lines:])

    def wait(self, seconds, what=None):
        """Waits for the program to end and returns its status; fails,
        naming it, if it has not within `seconds`, with the end of its
        output and where it stands."""
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            print(f"the end of its output:\n{self.tail(40)}", file=sys.stderr)
            show_stalled(self.pid)
            raise WaitTimeout(f"{what or self.name} has not ended within {seconds} s")

    def end(self, seconds=10):
        """Asks the program to end, and kills it if it has not in time."""
        if self.process.poll() is not None:
            return
        for number in (signal.SIGCONT, signal.SIGTERM):
            _signal(self.pid, number)
        try:
            self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def show_stalled(pid):
    """Where a process that should have ended stands: each thread's state,
    and with gdb their stacks, which tell a program that waits for its
    display server from one deadlocked in its own teardown."""
    tasks = Path(f"/proc/{pid}/task")
    for task in sorted(tasks.glob("*")) if tasks.exists() else []:
        try:
            comm = (task / "comm").read_text().strip()
            wchan = (task / "wchan").read_text().strip()
        except OSError:
            continue
        print(f"  thread {task.name} {comm}: {wchan}", file=sys.stderr)
    if shutil.which("gdb"):
        done = run(["gdb", "-p", str(pid), "-batch", "-nx", "-ex", "thread apply all bt 30"], check=False)
        for line in done.stdout.splitlines():
            if line.startswith(("Thread", "#")):
                print(line, file=sys.stderr)


class Processes:
    """The programs a case starts; ended newest first by end_all, which the
    case's fixture calls whatever happened."""

    def __init__(self, work):
        self.work = Path(work)
        self.programs = []

    def start(self, name, argv, **options):
        """Starts argv in the background, its output in NAME.log; options
        as subprocess.Popen takes them."""
        program = Program(name, [str(a) for a in argv], self.work / f"{name}.log", **options)
        self.programs.append(program)
        return program

    def end_all(self):
        for program in reversed(self.programs):
            program.end()
        self.programs.clear()


def now_ms():
    """The system clock in milliseconds, as the test programs print it."""
    return time.time_ns() // 1_000_000
