"""The program's X11 window under a desktop session, on Xvfb or on a
compositor's XWayland: only what depends on the desktop. The platform Qt
chose is X11; the outer frame is centred within 1 px and never moved once
mapped; no maximise (nor minimise where the manager honours the window's
hints); a size the user cannot change; a fullscreen request that leaves the
whole board in view, where it was; where the session tiles, the board whole
and unscaled in the middle of its tile, and floating again, back in its own
size and place; the title following the arrow keys; a click that draws the
grid; and a close as the desktop sends it ending the program with status 0
once that game is over. Whole games are the end-to-end tests' job."""

import os
import time

import pytest

from sessions.base import loaded_platform
from talvex_testing.pictures import BLACK, WHITE, colours, differing
from talvex_testing.processes import run
from talvex_testing.waiting import wait_until, within
from talvex_testing.xdisplay import (WINDOW_HEIGHT, WINDOW_WIDTH, StateWatch, XDisplay, keys,
                                     move_pointer_into, xdotool)

DISPLAYS = ("x11", "xwayland")
OWN_SIZE = (WINDOW_WIDTH, WINDOW_HEIGHT)


class Window:
    """The program's window in the session, and what the checks learn of it
    as they go."""

    def __init__(self, session, xd, program, wid):
        self.session, self.xd, self.program, self.id = session, xd, program, wid
        self.outer = None  # the outer frame's place once centred
        self.game_seen = None  # when the click's game was seen
        self.states = None  # the watch of its _NET_WM_STATE, where tiles follow

    def size(self):
        return self.xd.size(self.id)

    def pixels(self):
        return self.xd.pixels(self.id)

    def fullscreen(self):
        return "_NET_WM_STATE_FULLSCREEN" in self.xd.atoms_property(self.id, "_NET_WM_STATE")

    def in_its_own_state(self):
        return self.size() == OWN_SIZE and not self.fullscreen()

    def outer_place(self):
        frame = self.session.frame(self.xd, self.id)
        x, y = self.xd.position(self.id)
        return (x - frame.left, y - frame.top)

    def title(self):
        return self.xd.title(self.id)

    def expect_title(self, title, seconds=10):
        if not within(seconds, lambda: self.title() == title):
            pytest.fail(f"the title is {self.title()!r}, not {title!r}")

    def report(self):
        lines = [f"the window: {self.xd.rect(self.id)}, states {self.xd.atoms_property(self.id, '_NET_WM_STATE')}"]
        extra = self.session.window_report(self.xd, self.id)
        if extra:
            lines.append(str(extra))
        if self.states:
            lines.append(f"its states as they changed:\n{self.states.report()}")
        return "\n".join(lines)


@pytest.fixture(scope="module")
def window(session, processes, request):
    xd = XDisplay()
    session.ready(xd)
    print(f"window manager: {session.manager}; frame announced before mapping: {session.announced_frame}")
    # Not through the pointer: XWayland does not let its pointer be moved
    # from outside.
    program = processes.start("talvex", [os.environ["TALVEX"]], env=dict(os.environ, QT_DEBUG_PLUGINS="1"))
    wid = wait_until("the program's window", lambda: xd.find_window("Talvex ("), 30,
                     last=lambda: program.tail(5))
    shown = Window(session, xd, program, wid)
    yield shown
    if request.session.testsfailed:
        try:
            print(shown.report())
        except Exception as error:  # the report of a window that may be gone
            print(f"no report of the window: {error}")
        print(f"--- the program's output\n{program.tail(5)}")
    if shown.states:
        shown.states.stop()
    xd.close()


def test_runs_on_x11_titled(window):
    platform = loaded_platform(window.program.output())
    assert platform == "xcb", f"runs on {platform}, not on X11"
    window.expect_title("Talvex (Dual-2-Back)")
    window.session.after_map(window.xd, window.id)


def test_centred(window):
    frame = window.session.frame(window.xd, window.id)
    print(f"frame (l, r, t, b): {frame}")
    window.outer = window.outer_place()
    if "placement" in window.session.skips:
        pytest.skip(window.session.skips["placement"])
    want = window.session.centred(frame)
    print(f"outer frame at {window.outer}; centred: {want}")
    assert abs(window.outer[0] - want[0]) <= 1 and abs(window.outer[1] - want[1]) <= 1, \
        f"outer frame at {window.outer}, not within 1 px of {want}"


def test_no_maximise(window):
    actions = window.xd.atoms_property(window.id, "_NET_WM_ALLOWED_ACTIONS")
    print(f"allowed actions: {actions}")
    assert not any("MAXIMIZE" in a for a in actions), f"maximise allowed: {actions}"
    if not window.session.offers_minimise:
        assert "_NET_WM_ACTION_MINIMIZE" not in actions, f"minimise allowed: {actions}"


def check_not_moved(window):
    if "placement" in window.session.skips:
        return
    now = window.outer_place()
    assert now == window.outer, f"moved from {window.outer} to {now}"


def test_fixed_size(window):
    """A resize as the player tries one, then a fullscreen request, as a key
    binding of the manager's would send: the player must go on seeing the
    whole board, where it was. The manager handles its requests in their
    order, so the size after the fullscreen request tells of both."""
    window.session.resize(window.xd, window.id)
    before = window.pixels()
    # The program takes a resize within a second of its undoing a
    # fullscreen state for the manager's answer to it, and keeps its own
    # size: a tile that came then would be undone too. Where a tiled check
    # follows, the state's changes are watched, so that the tile can wait
    # for that second to pass.
    if window.session.tiles:
        window.states = StateWatch(window.xd.name, window.id)
    run([os.environ["TALVEX_REQUEST_FULLSCREEN"], str(window.id)])
    # Nothing marks that the manager has handled the request, or refused
    # it: it gets a second, and then, if it made the window fullscreen,
    # until the program has undone that.
    time.sleep(1)
    within(30, window.in_its_own_state)
    states = window.xd.atoms_property(window.id, "_NET_WM_STATE")
    print(f"after a fullscreen request: {window.size()}, {states}")
    said = window.session.after_fullscreen(window.xd, window.id)
    if said:
        print(said)
    assert window.size() == OWN_SIZE, f"resized or fullscreen: {window.size()}"
    assert "_NET_WM_STATE_FULLSCREEN" not in states, f"still fullscreen: {states}"
    changed = differing(before, window.pixels())
    assert changed == 0, f"the board changed in {changed} pixels"
    check_not_moved(window)


def board_unlike_before(window, before, x, y):
    """The pixels in which the board-sized area at x, y differs from the
    board before, once it shows it or after 30 s; and the screenshot."""
    seen = {}

    def same():
        seen["shot"] = window.pixels()
        seen["off"] = differing(before, seen["shot"][y : y + WINDOW_HEIGHT, x : x + WINDOW_WIDTH])
        return seen["off"] == 0

    within(30, same)
    return seen["off"], seen["shot"]


def test_tiled_board_unscaled(window):
    """Tiled, the window fills its tile whatever its size hints say; the
    board stays as it was, unscaled in the middle, with the window's colour
    around. Floating again, it is back in its own size and place."""
    if not window.session.tiles:
        pytest.skip(f"{window.session.case.session} does not tile")
    before = window.pixels()
    # A fullscreen state that the manager set has been undone (not every
    # request is granted), and the program's second for the answer is
    # over. That second starts as the program undoes the state, before the
    # manager takes the state off again, the watch's last entry. Nothing
    # outside shows the second's end: it is waited out.
    if window.states.fullscreen_seen():
        wait_until("fullscreen state undone", window.states.fullscreen_gone)
    wait_until("the window's state unchanged for 1.1 s", lambda: window.states.quiet_for(1.1))
    window.session.tile(window.id)
    tile = wait_until("tile for the window", lambda: window.size() != OWN_SIZE and window.size())
    board_x, board_y = (tile[0] - WINDOW_WIDTH) // 2, (tile[1] - WINDOW_HEIGHT) // 2
    off, shot = board_unlike_before(window, before, board_x, board_y)
    # The tile's new area around the board may be shown before the window
    # has painted it in its colour.
    painted = lambda pixels: tuple(pixels[0, 0]) not in (WHITE, BLACK)
    if not painted(shot):
        latest = {"shot": shot}

        def painted_now():
            latest["shot"] = window.pixels()
            return painted(latest["shot"])

        within(30, painted_now)
        shot = latest["shot"]
    around = tuple(int(c) for c in shot[0, 0])
    print(f"tiled: {tile}, the board at {board_x}, {board_y}, {off} pixels unlike before, {around} around")
    assert off == 0, f"tiled, the board at {board_x}, {board_y} differs in {off} pixels"
    # Painted over in the colour of the corner, the board's place leaves
    # one colour.
    covered = shot.copy()
    covered[board_y : board_y + WINDOW_HEIGHT, board_x : board_x + WINDOW_WIDTH] = around
    assert len(colours(covered)) == 1, f"around the tiled board: {len(colours(covered))} colours"
    assert around not in (WHITE, BLACK), f"around the tiled board: {around}"
    window.session.float(window.id)
    within(30, lambda: window.size() == OWN_SIZE and window.outer_place() == window.outer)
    assert window.size() == OWN_SIZE, f"floating again: {window.size()}"
    check_not_moved(window)
    off, _ = board_unlike_before(window, before, 0, 0)
    assert off == 0, f"floating again, the board differs in {off} pixels"


def test_arrow_keys_set_title(window):
    if "input" in window.session.skips:
        pytest.skip(window.session.skips["input"])
    # A manager may hand the focus to a new window a little later, and on a
    # busy machine later still after the fullscreen request; the keys go
    # to the window that has it.
    has_focus = lambda: window.xd.focus() == window.id
    if not within(10, has_focus):
        # xfwm4 4.20 on a busy machine may leave the focus elsewhere after
        # undoing the fullscreen state; a player then clicks the window, as
        # this does.
        print(f"no focus 10 s after the fullscreen request (it is on {window.xd.focus()}): activated")
        run(["xdotool", "windowactivate", str(window.id)], check=False)
        wait_until("focus from the manager", has_focus)
    keys("Up")
    window.expect_title("Talvex (Dual-3-Back)")
    keys("Down", "Down")
    window.expect_title("Talvex (Dual-1-Back)")


def test_click_draws_grid(window):
    """XWayland does not let its pointer be moved from outside: there the
    click is sent to the window; on Xvfb the pointer clicks in the middle
    of the board."""
    if "input" in window.session.skips:
        pytest.skip(window.session.skips["input"])
    if window.session.display == "xwayland":
        xdotool("click", "--window", window.id, 1)
    else:
        move_pointer_into(window.xd, window.id)
        xdotool("click", 1)
    wait_until("grid after the click", lambda: tuple(window.pixels()[10, 150]) == BLACK)
    window.game_seen = time.monotonic()


# A game at n = 1 with no answer given lasts 4.5 s at the least: its
# warm-up digit, its pause, and the first trial's answer window. Its grid
# is seen within a second of its start.
SHORTEST_GAME, GAME_SEEN_WITHIN = 4.5, 1.0


def test_close_during_game_ends_program(window):
    """A close during a game takes effect when the game is over, and the
    program ends with status 0. Where the close went out within a second of
    the game being seen, the game had at least 2.5 s to go, and so must the
    program: a close taken at the game's first pump, 2 s into its warm-up
    digit, would end it sooner."""
    closed = time.monotonic()
    window.session.close(window.xd, window.id)
    status = window.program.wait(30, "the program after the desktop's close")
    lasted = time.monotonic() - closed
    assert status == 0, f"exit status {status}: {window.program.tail(5)}"
    if window.game_seen is None:
        return
    since_game = closed - window.game_seen
    print(f"the close went out {since_game:.1f} s after the game was seen; the program ended {lasted:.1f} s on")
    if since_game < GAME_SEEN_WITHIN:
        left = SHORTEST_GAME - GAME_SEEN_WITHIN - since_game
        assert lasted >= left, f"the program ended {lasted:.2f} s after a close during the game, before the game could be over ({left:.2f} s)"
