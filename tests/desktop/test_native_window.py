"""The program as a native Wayland client under a desktop session: it loads
Qt's Wayland plugin and opens its window, titled, on the compositor; the
real window plays a whole game and closes, as nothing can type or click
into a headless compositor from outside; and where the session takes
screenshots, games at Backshift 2 and 3 show every warm-up digit on the
screen, in screenshots taken two frames (33 ms) after each digit is drawn
and after it is cleared."""

import os
import re
import time

import pytest

from sessions.base import loaded_platform
from talvex_testing.pictures import dark_pixels, load
from talvex_testing.processes import now_ms
from talvex_testing.waiting import within

DISPLAYS = ("wayland",)
# A game without answers ends at its first trial four times in five, so a
# whole game, warm-up and result screen included, takes seconds; a minute
# means that the program or the compositor has stalled.
GAME_SECONDS = 60
# The thinnest digit, a 1, has about 870 pixels of black ink.
DIGIT_INK = 400
STEP = re.compile(r"^warm-up digit (\d+) (drawn|cleared) at (\d+)", re.M)


def test_native_window_titled(session, processes):
    program = processes.start("talvex", [os.environ["TALVEX"]],
                              env=dict(os.environ, QT_DEBUG_PLUGINS="1", WAYLAND_DEBUG="1"))
    # libwayland names objects interface@id, or interface#id from 1.22 on.
    titled = re.compile(r'xdg_toplevel[@#][0-9]*\.set_title\("Talvex \(Dual-2-Back\)"\)')
    within(30, lambda: titled.search(program.output()))
    platform = loaded_platform(program.output())
    # Qt 6.11 has one Wayland plugin; earlier ones a generic and an EGL one.
    assert platform in ("wayland", "wayland-generic", "wayland-egl"), \
        f"runs on {platform}, not natively on Wayland"
    assert titled.search(program.output()), 'no window titled "Talvex (Dual-2-Back)"'
    program.end()


def test_native_game_and_close(session, processes):
    game = processes.start("game", [os.environ["TALVEX_PLATFORM_GAME"], "wayland"])
    status = game.wait(GAME_SECONDS, "the game on native Wayland")
    print(game.output())
    assert status == 0, f"the game on native Wayland failed: {game.output()}"


class WarmUp:
    """A game at Backshift n on the compositor, with a screenshot two frames
    after each warm-up digit is drawn and after it is cleared."""

    def __init__(self, session, processes, n, name):
        self.n, self.shots = n, {}
        game = processes.start(name, [os.environ["TALVEX_PLATFORM_GAME"], "wayland", str(n)])
        steps = 0
        deadline = time.monotonic() + 30
        while steps < 2 * n:
            found = STEP.findall(game.output())
            if len(found) <= steps:
                assert game.running(), f"the game at {n} ended early: {game.output()}"
                assert time.monotonic() < deadline, f"the game at {n} drew no warm-up digit {steps // 2 + 1}"
                time.sleep(0.01)
                continue
            digit, what, at = found[steps]
            at = int(at)
            # The moment two frames of a 60 Hz output after the step, however
            # late the log was read.
            wait = at + 33 - now_ms()
            if wait > 0:
                time.sleep(wait / 1000)
            path = session.work / f"{name}-{digit}-{what}.png"
            start = now_ms()
            session.screenshot(path)
            self.shots[(int(digit), what)] = (at, start, now_ms(), path)
            steps += 1
        assert game.wait(GAME_SECONDS, f"the game at Backshift {n}") == 0, f"the game at {n} failed: {game.output()}"
        print(game.output())

    def empty_board_ink(self):
        """The least ink of the shots after a clearing that ended before the
        next digit, 500 ms on; None if every such shot ended later, as one
        may on a loaded machine."""
        inks = [dark_pixels(load(path)) for (digit, what), (at, _, end, path) in self.shots.items()
                if what == "cleared" and end < at + 500]
        return min(inks) if inks else None

    def late_drawn_shot(self):
        """The first warm-up digit whose screenshot ended only after the
        digit was cleared: (digit, end, cleared) in ms after it was drawn."""
        for digit in range(1, self.n + 1):
            at, _, end, _ = self.shots[(digit, "drawn")]
            cleared = self.shots[(digit, "cleared")][0]
            if end >= cleared:
                return digit, end - at, cleared - at
        return None


@pytest.mark.parametrize("n", [2, 3])
def test_warm_up_digits_on_screen(session, processes, n):
    """Each warm-up digit, in its screenshot taken before the digit was
    cleared, shows a digit's worth of ink more than the empty board.
    Without a screenshot of the empty board, or with one of a digit that
    ended only after the digit was cleared (both seen on a loaded machine),
    the game proves nothing either way, so it is played again, up to three
    times."""
    if "warm_up" in session.skips:
        pytest.skip(session.skips["warm_up"])
    for attempt in range(1, 4):
        game = WarmUp(session, processes, n, f"shots-{n}-{attempt}")
        blank, late = game.empty_board_ink(), game.late_drawn_shot()
        if blank is not None and late is None:
            break
        if blank is None:
            print(f"at {n}, game {attempt}: no screenshot after a clearing ended within 500 ms of it")
        if late:
            print(f"at {n}, game {attempt}: the screenshot of digit {late[0]} ended at +{late[1]} ms,"
                  f" after the digit was cleared at +{late[2]} ms")
    assert blank is not None, f"at {n}, in 3 games no screenshot after a clearing ended within 500 ms of it"
    assert late is None, f"at {n}, in 3 games a screenshot of a digit ended after the digit was cleared"
    for digit in range(1, n + 1):
        at, start, end, path = game.shots[(digit, "drawn")]
        shown = dark_pixels(load(path)) - blank
        print(f"Backshift {n}, warm-up digit {digit}: on screen in the shot from +{start - at} to"
              f" +{end - at} ms ({shown} pixels of ink more than the empty board)")
        assert shown >= DIGIT_INK, f"warm-up digit {digit} at Backshift {n} is not on screen {start - at} ms after it was drawn"
