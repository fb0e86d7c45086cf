"""The program in a player's session on a laptop's panel at a scale: it
chooses the platform that the session names for that scale, its window is
centred, and the board on the panel, read back through the compositor, is
the program's own drawing at that ratio; the desktop's close ends it with
status 0. Where the program runs natively, a game's window then moves to a
panel of another scale, or its panel takes another scale, while a trial's
digit stands, and the digit is drawn anew at the new ratio, with the
trial's timing unchanged."""

import os
import re
import time

import pytest

from sessions.base import WINDOW_HEIGHT, WINDOW_WIDTH, ceil, is_whole, loaded_platform, qt_version
from talvex_testing.pictures import differing, load, render_board
from talvex_testing.processes import now_ms
from talvex_testing.waiting import wait_until, within
from talvex_testing.xdisplay import XDisplay

DISPLAYS = ("scaled",)
START_TITLE, GAME_TITLE = "Talvex (Dual-2-Back)", "Talvex"
# Antialiased edges may come out a shade apart: at most 0.2 % of the
# board's device pixels may differ. Qt before 6.5 knows only whole scales:
# natively at 150 % it draws at 200 % and the compositor scales that down,
# which is the best it can do, and which leaves 1.6 % of the pixels apart.
BOARD_OFF_PER_MILLE, WHOLE_SCALE_QT_OFF_PER_MILLE = 2, 30
# A game without answers ends within seconds; a minute means a stall.
GAME_SECONDS = 60


def allowed_off(scale, platform):
    """How many of the board's device pixels may differ at that scale."""
    per_mille = BOARD_OFF_PER_MILLE
    if platform == "wayland" and not is_whole(scale) and qt_version() < (6, 5):
        per_mille = WHOLE_SCALE_QT_OFF_PER_MILLE
    return int(ceil(WINDOW_WIDTH * scale) * ceil(WINDOW_HEIGHT * scale) * per_mille / 1000)


def chop_last(pixels):
    return pixels[:-1, :-1]


class Shown:
    """What board_shown found: the area, the pixels off, and when the
    panel's picture was taken."""

    def __init__(self):
        self.area, self.off, self.shot_ms = None, None, None


def board_shown(session, title, scale, picture_path, allowed, shown):
    """Whether the board of the window titled title…, on the screen now,
    differs from the picture in `allowed` device pixels at most.

    Under Qt's own decoration at a fractional scale, Qt cuts the board's
    last device column and row: it finds the board's pixels in the window's
    buffer by rounding each of the decoration's margins to device pixels on
    its own (QWaylandShmBuffer::imageInsideMargins): two margins of 11
    logical pixels at 150 % take 17 and 17 of the 33 device pixels beside
    the board, and leave the board 677 of its 678. There the board is
    compared without them."""
    shown.off = None
    shown.area = session.client_area(title, picture_path)
    if shown.area is None:
        return False
    on_screen = session.board_shot(shown.area, scale, picture_path)
    expected = load(picture_path)
    if on_screen is None:
        return False
    shown.shot_ms = now_ms()
    if session.board_cut(scale):
        on_screen, expected = chop_last(on_screen), chop_last(expected)
    shown.off = differing(on_screen, expected)
    return shown.off is not None and shown.off <= allowed


def chosen_platform(program):
    platform = loaded_platform(program.output())
    return "wayland" if platform in ("wayland-generic", "wayland-egl") else platform


class Scaled:
    home_output = None


@pytest.fixture(scope="module")
def scaled():
    return Scaled()


def test_scaled_start(session, processes, scaled):
    scale = session.scale
    expected = session.platform_at(scale)
    picture = render_board(session.work / f"start-{scale:g}.png", "start", ratio=f"{scale:g}")
    with XDisplay() as xd:
        session.ready(xd)
    program = processes.start("talvex", [os.environ["TALVEX"]],
                              env=dict(os.environ, QT_DEBUG_PLUGINS="1", WAYLAND_DEBUG="1"))
    wait_until(f'window titled "{START_TITLE}" on the compositor',
               lambda: session.client_area(START_TITLE, picture), 30)
    platform = chosen_platform(program)
    assert platform == expected, f"at {scale:g} the program runs on {platform}, not on {expected}"
    if platform == "wayland":
        app_id = session.app_id(START_TITLE, program)
        assert app_id == os.environ["TALVEX_APP_ID"], f'the window\'s app_id is "{app_id}", not {os.environ["TALVEX_APP_ID"]}'
    allowed, shown = allowed_off(scale, platform), Shown()
    if not within(20, lambda: board_shown(session, START_TITLE, scale, picture, allowed, shown)):
        assert shown.off is not None, f"at {scale:g} the panel nowhere shows the board as the program draws it at that ratio"
        pytest.fail(f"at {scale:g} the board on the panel is not the program's drawing at that ratio:"
                    f" {shown.off} device pixels differ, more than {allowed}")
    board = f"{shown.off} of {ceil(WINDOW_WIDTH * scale)}x{ceil(WINDOW_HEIGHT * scale)} device pixels off (at most {allowed})"
    if session.board_cut(scale):
        board += ", without the last device column and row, which Qt's decoration cuts"
    # The compositor may place the window only after its first frame.
    want = session.centre(program)
    centred = lambda: (lambda a: a and abs(a.x - want[0]) <= 2 and abs(a.y - want[1]) <= 2)(
        session.client_area(START_TITLE, picture))
    within(5, centred)
    area = session.client_area(START_TITLE, picture)
    scaled.home_output = area.output
    assert centred(), f"the client area is at {area}, not centred at {want}"
    print(f"scaled session: {session.case.name}: platform {platform}, {board}, client area at {area}"
          f" ({area.x - want[0]},{area.y - want[1]} from the centre)")
    session.close_window(START_TITLE, program)
    status = program.wait(20, "the program after the desktop's close")
    assert status == 0, f"the program ended with status {status} after the desktop's close: {program.tail(5)}"


def test_native_input(session, processes):
    """Natively, what a player does with the window, where the session
    takes input from outside. The desktop's maximise, fullscreen and resize
    leave it in its size, windowed; the arrow keys set Backshift in its
    title; a right click starts no game (the arrow key after it still
    changes the title, as it does only outside a game) and a left click
    does; the desktop's close during that game takes effect once it is
    over, with status 0. At Backshift 1 and with no answer given the game
    is over at the earliest 4.5 s after it starts, its warm-up digit
    standing 2 s without a pump: a close taken at once would show by the
    warm-up's end, 2.5 s on."""
    scale = session.scale
    if session.platform_at(scale) != "wayland":
        pytest.skip(f"the program runs on X11 at {scale:g}")
    if not session.takes_input:
        pytest.skip("nothing can type or click into the session from outside")
    program = processes.start("input", [os.environ["TALVEX"]])
    start_picture = session.work / f"start-{scale:g}.png"
    area = wait_until(f'window titled "{START_TITLE}" on the compositor',
                      lambda: session.client_area(START_TITLE, start_picture), 30)

    def expect_title(title):
        if not within(10, lambda: session.title() == title):
            pytest.fail(f'the title is "{session.title()}", not "{title}"')

    session.window_requests()
    session.keys("Up")
    expect_title("Talvex (Dual-3-Back)")
    own = f"{WINDOW_WIDTH}x{WINDOW_HEIGHT} windowed"
    assert within(10, lambda: session.window_state() == own), \
        f"after maximise, fullscreen and resize the window is {session.window_state()}, not {own}"
    session.keys("Down", "Down")
    expect_title("Talvex (Dual-1-Back)")
    area = session.client_area(START_TITLE, start_picture)
    assert area, "the window is gone"
    session.click(3, area)
    session.keys("Up")
    expect_title("Talvex (Dual-2-Back)")
    session.keys("Down")
    expect_title("Talvex (Dual-1-Back)")
    session.click(1, area)
    # The close once the game's board has replaced the start screen: sent
    # before the click reached the window, it would end the program at once.
    shown = Shown()
    allowed = allowed_off(scale, "wayland")
    assert within(10, lambda: not board_shown(session, "Talvex (Dual-1-Back)", scale,
                                              start_picture, allowed, shown)), \
        "a left click started no game"
    session.watch_removal()
    closed = now_ms()
    session.close_window(GAME_TITLE, program)
    status = program.wait(30, "the program after a close during the game")
    assert status == 0, f"the program ended with status {status} after a close during the game"
    removed = wait_until("word from the session that the window went", session.removal_ms, 5)
    took = removed - closed
    assert took >= 3000, f"the window went {took} ms after a close during the game, before the game could be over"
    print(f"native input: the window stayed {own} after maximise, fullscreen and resize; the arrows set the"
          f" title; a right click started no game, a left one did; a close during it took the window away"
          f" {took} ms on, the program ending with status 0")


TRIAL = re.compile(r"^trial (\d+) (drawn|cleared) at (\d+)(?:: cell ([0-2]) ([0-2]), digit ([0-9]))?(?:, ratio (\S+))?", re.M)


def trial_steps(text):
    return {(int(m[0]), m[1]): m for m in TRIAL.findall(text)}


def change_during_trial(session, processes, output, new_scale, stimuli, change, attempt):
    """Plays a game at Backshift 1 and runs change(), which changes the
    window's ratio to new_scale, as soon as its first trial's digit stands.
    Returns the game's steps once the digit is on output exactly as drawn
    at new_scale before the trial ends, or None."""
    game = processes.start(f"ratio-game-{attempt}", [os.environ["TALVEX_PLATFORM_GAME"], "wayland", "1"])
    first = wait_until("the game's first trial", lambda: trial_steps(game.output()).get((1, "drawn")), 30,
                       last=game.output)
    col, row, digit = first[3], first[4], first[5]
    change()
    allowed, shown, matched = allowed_off(new_scale, "wayland"), Shown(), None
    # Screenshots are taken from the change until the trial's end. The board
    # shows this picture, the digit at the new ratio, only from the change
    # until the digit is cleared, and again only where a later trial draws
    # the same stimulus: so a picture that matches counts if its screenshot
    # was done before the next trial was drawn, or there was none. A loaded
    # machine's screenshot may end well after the trial has.
    deadline = time.monotonic() + 30
    picture = stimuli / f"{col}-{row}-{digit}.png"
    while (1, "cleared") not in trial_steps(game.output()) and time.monotonic() < deadline:
        if board_shown(session, GAME_TITLE, new_scale, picture, allowed, shown) and shown.area.output == output:
            matched = shown.shot_ms
            break
    status = game.wait(GAME_SECONDS, "the game on native Wayland")
    print(game.output())
    assert status == 0, f"the game failed: {game.output()}"
    steps = trial_steps(game.output())
    if matched is None:
        print(f"game {attempt}: no screenshot taken while the digit stood showed it at {new_scale:g} alone"
              f" (last: {shown.off} device pixels off)")
        return None
    following = steps.get((2, "drawn"))
    if following and matched >= int(following[2]):
        print(f"game {attempt}: the screenshot that showed the digit was done {matched - int(following[2])} ms"
              " after trial 2 was drawn")
        return None
    print(f"the digit on {output} at {new_scale:g}: {shown.off} device pixels off (at most {allowed}),"
          f" in a screenshot done {matched - int(first[2])} ms after the digit was drawn")
    return steps


def test_ratio_change_during_trial(session, processes, scaled):
    """A trial's digit drawn anew when the window's ratio changes, and the
    trial's timing kept. The window moves to a second panel of another
    scale where the session has one (add_output), or its panel takes
    another scale (rescale)."""
    scale, new_scale = session.scale, float(session.other_scale())
    if session.platform_at(scale) != "wayland" or (session.add_output is None and session.rescale is None):
        pytest.skip(f"not checked at {scale:g}: {session.ratio_change_reason()}")
    if session.add_output is not None:
        output = session.add_output(new_scale)
        how = f"moved to {output}"
        change = lambda: session.move_window(GAME_TITLE, output)
        back = lambda: session.focus_output(scaled.home_output)
    else:
        output = scaled.home_output
        how = f"its panel set to {new_scale:g}"
        change = lambda: session.rescale(new_scale)
        back = lambda: session.rescale(scale)
    stimuli = session.work / "stimuli-new"
    stimuli.mkdir()
    render_board(stimuli, "stimuli", ratio=f"{new_scale:g}")
    # A loaded machine's screenshots may all come after the trial's end:
    # such a game proves nothing either way and is played again, up to
    # three times.
    for attempt in range(1, 4):
        back()
        steps = change_during_trial(session, processes, output, new_scale, stimuli, change, attempt)
        if steps:
            break
    else:
        pytest.fail(f"in 3 games the digit standing was not drawn anew at {new_scale:g} on {output}")
    drawn, cleared = int(steps[(1, "drawn")][2]), int(steps[(1, "cleared")][2])
    ratio = steps[(1, "cleared")][6]
    assert float(ratio) == new_scale, f"the board's ratio is {ratio} after the change, not {new_scale:g}"
    # The answer window lasts 2000 ms, ended by the clock; a redraw that
    # held up the game's pump would show as a later end.
    assert 2000 <= cleared - drawn <= 2250, f"the trial lasted {cleared - drawn} ms, not 2000"
    print(f"ratio change: from {scale:g} to {new_scale:g} while the digit stood, the window {how};"
          f" the trial lasted {cleared - drawn} ms")
