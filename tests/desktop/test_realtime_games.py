"""Games on a machine whose every processor is busy, with RealtimeKit as a
desktop session has it: the game's thread and Qt's X event reader are
granted real time for each game, and the 500 ms pauses keep their length
as the game's own clock reads it, to the millisecond it prints, and each
digit's 2000 ms (a warm-up digit's display, a trial's answer window) to a
frame. Played by platform_game at Backshift 3 on an Xvfb of the case's own,
one game after another until enough pauses are in; each game ends at its
first wrong trial. Needs root: without it, skipped."""

import os
import re
import shutil
import tempfile
from pathlib import Path

import pytest

from talvex_testing.processes import Processes, end_group_processes
from talvex_testing.realtime_kit import RealtimeKit
from talvex_testing.xdisplay import start_xvfb

WANTED_PAUSES, MOST_GAMES = 12, 6
# Each time is a whole millisecond, cut, so one of 2000.0 to 2000.99 ms
# reads 2000 or 2001. None may be short, and none over by a frame. A pause
# is mostly the game's own: its sleep, its wake-up and the next digit's
# drawing, so nine in ten must keep to 3 ms, where without real time each
# came 4 ms late. A digit's time also holds the sending of the cleared cell
# to the X server, which is not real-time: on two processors beside CI's
# builds, one in four was 3 to 9 ms over even with real time.
FRAME_MS = 16
KEPT_TO_MS = {"pause": 3, "digit": FRAME_MS}
WANTED = {"pause": 500, "digit": 2000}
STEP = re.compile(r"^(?:warm-up digit|trial) \d+ (drawn|cleared) at (\d+)", re.M)


@pytest.fixture
def machine():
    if os.getuid() != 0:
        pytest.skip("RealtimeKit's session needs root")
    work = Path(tempfile.mkdtemp(prefix="talvex-realtime."))
    processes = Processes(work)
    saved = dict(os.environ)
    kit = None
    try:
        os.environ["DISPLAY"] = start_xvfb(processes)
        os.environ["XDG_RUNTIME_DIR"] = str(work)
        kit = RealtimeKit(processes)
        # As many busy loops as processors, at the game's own priority, as a
        # player's build or a browser's busy tab would be.
        for n in range(len(os.sched_getaffinity(0))):
            processes.start(f"busy-{n}", ["sh", "-c", "while :; do :; done"])
        yield processes, kit
    finally:
        processes.end_all()
        end_group_processes()
        if kit:
            kit.remove()
        os.environ.clear()
        os.environ.update(saved)
        shutil.rmtree(work, ignore_errors=True)


def times_of(steps):
    """Each digit's time from its drawing to its clearing, each pause from
    a clearing to the next drawing in the same game."""
    times = {"pause": [], "digit": []}
    drawn = cleared = None
    for what, at in steps:
        at = int(at)
        if what == "drawn":
            if cleared is not None:
                times["pause"].append(at - cleared)
            drawn, cleared = at, None
        else:
            times["digit"].append(at - drawn)
            cleared = at
    return times


def test_games_keep_time_under_load(machine):
    processes, kit = machine
    times = {"pause": [], "digit": []}
    games = 0
    while len(times["pause"]) < WANTED_PAUSES:
        assert games < MOST_GAMES, f"only {len(times['pause'])} pauses in {MOST_GAMES} games"
        games += 1
        before = kit.grants()
        game = processes.start(f"game-{games}", [os.environ["TALVEX_PLATFORM_GAME"], "xcb", "3"])
        status = game.wait(120, f"game {games}")
        assert status == 0, f"game {games} ended with status {status}: {game.output()}"
        grants = kit.grants() - before
        # The game's thread and the X event reader.
        assert grants >= 2, f"RealtimeKit granted {grants} threads of game {games}\n{kit.report()}"
        for what, found in times_of(STEP.findall(game.output())).items():
            times[what] += found
        trials = len(re.findall(r"^trial \d+ cleared", game.output(), re.M))
        print(f"game {games}: {trials} trials, {grants} threads real-time")
    failures = []
    for what, found in times.items():
        over = [ms - WANTED[what] for ms in found]
        kept = sum(0 <= o <= KEPT_TO_MS[what] for o in over)
        print(f"{len(over)} {what}s, {kept} within {KEPT_TO_MS[what]} ms, the longest {max(over)} ms over; over by: {over}")
        failures += [f"{what} of {WANTED[what] + o} ms" for o in over if o < 0 or o > FRAME_MS]
        if kept * 10 < len(over) * 9:
            failures.append(f"fewer than nine in ten {what}s on time")
    assert not failures, f"the game's timing moved under load, with real time granted: {failures}"
    print(f"{len(times['pause'])} pauses in {games} games, every processor busy")
