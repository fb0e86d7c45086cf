"""What every desktop session offers the checks, and the defaults: a window
manager that sets _NET_FRAME_EXTENTS, centres the whole outer frame,
refuses what the window's hints refuse and closes the window as its close
button does."""

import os
import re
from dataclasses import dataclass
from pathlib import Path

from talvex_testing.processes import CLIENT_SECONDS, run
from talvex_testing.waiting import wait_until
from talvex_testing.xdisplay import (SCREEN_HEIGHT, SCREEN_WIDTH, WINDOW_HEIGHT, WINDOW_WIDTH,
                                     XDisplay, start_xvfb, xdotool)

# A laptop's panel, in logical pixels, for the scaled cases.
PANEL_WIDTH, PANEL_HEIGHT = 1280, 800


@dataclass(frozen=True)
class Frame:
    """The frame around the client area, in pixels of the X screen."""

    left: int
    right: int
    top: int
    bottom: int

    def __repr__(self):
        return f"{self.left}, {self.right}, {self.top}, {self.bottom}"


class Session:
    """A desktop session for one case. start() starts it and points
    DISPLAY or WAYLAND_DISPLAY at it; end() ends what it started."""

    displays = ()
    # Whether its manager tiles (with tile and float), and offers minimise
    # against the window's hints.
    tiles = False
    offers_minimise = False
    # A check that does not apply: its name and why.
    skips = {}

    def __init__(self, case, work, processes):
        self.case, self.work, self.processes = case, Path(work), processes
        self.display = case.display
        self.scale = case.scale_value
        self.manager = None
        self.announced_frame = None
        self.wm = None
        if self.display not in self.displays:
            raise AssertionError(f"the {case.session} session has no {self.display} display, only: {self.displays}")

    def start(self):
        raise NotImplementedError

    def end(self):
        self.processes.end_all()

    def log_tail(self):
        return self.wm.tail(5) if self.wm else ""

    # --- Starting
    def start_xvfb(self, size=(SCREEN_WIDTH, SCREEN_HEIGHT)):
        os.environ["DISPLAY"] = start_xvfb(self.processes, size)
        os.environ["XDG_RUNTIME_DIR"] = str(self.work)

    def start_compositor(self, *argv):
        """A Wayland compositor, with XWayland where its command asks for
        it, on a runtime folder and a session bus of its own; the bus's
        address is kept for the session's own tools."""
        runtime = self.work / "runtime"
        runtime.mkdir(mode=0o700)
        os.environ["XDG_RUNTIME_DIR"] = str(runtime)
        # XWayland wants its socket folder shared; Xvfb would make it so.
        os.makedirs("/tmp/.X11-unix", mode=0o1777, exist_ok=True)
        self.wm = self.processes.start(
            "wm",
            ["dbus-run-session", "--", "sh", "-c", 'echo "$DBUS_SESSION_BUS_ADDRESS" >"$0" && exec "$@"',
             self.work / "session-bus", *argv],
        )

    def use_session_bus(self):
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = (self.work / "session-bus").read_text().strip()

    def start_manager(self, *argv, bus=True):
        """An X window manager on the session's Xvfb, on a session bus of
        its own where it wants one."""
        self.wm = self.processes.start("wm", ["dbus-run-session", "--", *argv] if bus else argv)

    def use_xwayland_of_compositor(self, seconds=60):
        socket = wait_until("XWayland of the compositor's", lambda: x_socket_of(self.wm.pid), seconds)
        os.environ["DISPLAY"] = ":" + socket[1:]

    def x11_scale(self, how):
        """An X11 desktop's scale, set before its window manager starts, as
        the desktop's own settings do: xrdb (Xft.dpi in the X resources, as
        a plain session's .Xresources sets it) or xsettings (Xft/DPI from a
        settings manager, xsettingsd here, as Xfce's and GNOME's publish
        it)."""
        dpi = int(96 * self.scale + 0.5)
        if how == "xrdb":
            run(["xrdb", "-merge"], input=f"Xft.dpi: {dpi}\n")
            return
        conf = self.work / "xsettingsd.conf"
        conf.write_text(f"Xft/DPI {dpi * 1024}\n")
        self.processes.start("xsettingsd", ["xsettingsd", "-c", conf])
        with XDisplay() as xd:
            wait_until("settings manager", lambda: _has_named_window(xd, "xsettingsd"), 20)

    def panel_size(self):
        return (int(PANEL_WIDTH * self.scale), int(PANEL_HEIGHT * self.scale))

    # --- The X11 window's checks
    def ready(self, xd):
        """Waits until the window manager is ready: named on the root
        window, and answering a frame request as one whose event loop runs
        does (a window mapped before that could stay unmapped)."""
        self.wait_for_manager_name(xd)
        self.wait_for_frame_answer()

    def wait_for_manager_name(self, xd):
        # A minute: on a loaded machine KWin's Wayland session took longer
        # than 300 polls.
        self.manager = wait_until("window manager naming itself", xd.manager_name, 60)

    def wait_for_frame_answer(self):
        def answers():
            done = run([os.environ["TALVEX_FRAME_ESTIMATE"], "50"], check=False,
                       env=dict(os.environ, QT_QPA_PLATFORM="xcb"))
            return done.returncode == 0 and Frame(*map(int, done.stdout.split()))

        self.announced_frame = wait_until("answer of the manager's to a frame request", answers, 30)

    def after_map(self, xd, window):
        """The session's own checks of the new window."""

    def frame(self, xd, window):
        """The frame as the manager sets it in _NET_FRAME_EXTENTS, once it has."""
        return Frame(*wait_until("frame extents of the manager's",
                                 lambda: xd.property(window, "_NET_FRAME_EXTENTS"), 30))

    def frame_from_parent(self, xd, window):
        """The frame that the manager's own window around the client area
        makes, where it sets no _NET_FRAME_EXTENTS."""
        parent = xd.rect(xd.parent(window))
        client = xd.rect(window)
        return Frame(client.x - parent.x, parent.x + parent.width - client.x - client.width,
                     client.y - parent.y, parent.y + parent.height - client.y - client.height)

    def centred(self, frame):
        """Where the outer frame lies when centred."""
        return ((SCREEN_WIDTH - WINDOW_WIDTH - frame.left - frame.right) // 2,
                (SCREEN_HEIGHT - WINDOW_HEIGHT - frame.top - frame.bottom) // 2)

    def resize(self, xd, window):
        """A resize as the player tries it."""
        xdotool("windowsize", window, 600, 600)

    def after_fullscreen(self, xd, window):
        """What to show after a fullscreen request."""
        return None

    def window_report(self, xd, window):
        """What to show of the window when a check of it fails."""
        return None

    def close(self, xd, window):
        """A close as the desktop sends it."""
        send_close(window)

    def tile(self, window):
        raise NotImplementedError

    def float(self, window):
        raise NotImplementedError

    # --- The native window's checks
    def screenshot(self, path):
        """A screenshot of the whole output, where the session takes them."""
        raise NotImplementedError


def send_close(window):
    """The close that the window's close button sends."""
    run([os.environ["TALVEX_SEND_CLOSE"], str(window)], seconds=CLIENT_SECONDS)


def _has_named_window(xd, name):
    return any(c.get_wm_name() == name for c in xd.root.query_tree().children)


def descendants(pid):
    """The processes under pid."""
    parent = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                line = Path(f"/proc/{entry}/stat").read_text()
            except OSError:
                continue
            parent[int(entry)] = int(line[line.rindex(")") + 2 :].split()[1])
    found = []
    for p in parent:
        q = p
        while q in parent and q != pid:
            q = parent[q]
        if q == pid and p != pid:
            found.append(p)
    return found


def x_socket_of(pid):
    """The name (XN) of the X socket in /tmp/.X11-unix that pid or a process
    under it listens on. Not the socket that appeared there since pid
    started: other suites' X servers come and go there meanwhile and may
    free the very display number that pid then takes."""
    inodes = set()
    for p in [pid, *descendants(pid)]:
        try:
            for fd in os.listdir(f"/proc/{p}/fd"):
                target = os.readlink(f"/proc/{p}/fd/{fd}")
                if target.startswith("socket:["):
                    inodes.add(target[8:-1])
        except OSError:
            continue
    for line in Path("/proc/net/unix").read_text().splitlines()[1:]:
        fields = line.split()
        if len(fields) >= 8 and fields[6] in inodes and fields[7].startswith("/tmp/.X11-unix/X"):
            name = fields[7].rsplit("/", 1)[1]
            if name[1:].isdigit():
                return name
    return None


def qt_version():
    return tuple(int(p) for p in os.environ.get("TALVEX_QT_VERSION", "6.4").split(".")[:2])


def loaded_platform(log_text):
    """The platform plugin that Qt loaded, from its plugin log
    (QT_DEBUG_PLUGINS=1)."""
    found = re.findall(r'plugins/platforms/libq([a-z-]*)\.so" loaded library', log_text)
    return found[-1] if found else None


def is_whole(scale):
    return float(scale) == int(float(scale))


class Area:
    """Where a window's client area lies: its output and its logical
    position there."""

    def __init__(self, output, x, y):
        self.output, self.x, self.y = output, x, y

    def __repr__(self):
        return f"{self.x},{self.y} on {self.output}"


def ceil(value):
    return int(value) if value == int(value) else int(value) + 1


def device_box(x, y, scale):
    """The board's device pixels on its output, (x, y, width, height), from
    its client area's logical position."""
    return (int(x * scale + 0.5), int(y * scale + 0.5), ceil(WINDOW_WIDTH * scale), ceil(WINDOW_HEIGHT * scale))


class X11ScaledSession(Session):
    """The scaled display's defaults, for an X11 session, whose X screen is
    the panel in device pixels, with the scale set as the desktop sets it
    (x11_scale)."""

    def __init__(self, *arguments):
        super().__init__(*arguments)
        self.window = None

    def platform_at(self, scale):
        """The platform the program must choose at that scale."""
        return "xcb"

    def board_cut(self, scale):
        """Whether the window's own decoration leaves the board's last
        device column and row outside Qt's buffer at that scale."""
        return False

    def client_area(self, title, picture):
        """The output and logical position of the client area of the window
        titled title…, whose board shows the picture (a file); None before
        it is mapped."""
        with XDisplay() as xd:
            window = xd.find_window(title)
            if window is None:
                return None
            x, y = xd.position(window)
        self.window = window
        return Area("screen", int(x / self.scale + 0.5), int(y / self.scale + 0.5))

    def board_shot(self, area, scale, picture):
        """The board as the panel shows it, in device pixels: here the
        window's own pixels, which X shows unscaled."""
        with XDisplay() as xd:
            return xd.pixels(self.window)

    def centre(self, program):
        """Where the client area lies, in logical pixels, when the window
        is centred: the outer frame centred, its extents in device pixels."""
        with XDisplay() as xd:
            frame = self.frame(xd, self.window)
        s = self.scale
        print(f"the window manager's frame: {frame} device pixels")
        return (int((PANEL_WIDTH - WINDOW_WIDTH - (frame.left + frame.right) / s) / 2 + frame.left / s),
                int((PANEL_HEIGHT - WINDOW_HEIGHT - (frame.top + frame.bottom) / s) / 2 + frame.top / s))

    def app_id(self, title, program):
        return None

    def close_window(self, title, program):
        """A close as the desktop sends it."""
        send_close(self.window)

    def ratio_change_reason(self):
        return "the program runs on X11, where Qt keeps the ratio that Xft.dpi gave it at the start"

    # Where the session can change the window's ratio, one of: a second
    # panel (add_output, focus_output, move_window), or its panel's scale
    # (rescale).
    add_output = None
    rescale = None
    # Whether the session takes a player's input from outside, natively,
    # with keys, click, title, window_requests, window_state, watch_removal
    # and removal_ms.
    takes_input = False

    def other_scale(self):
        """The scale of the panel that the game's window moves to, or that
        its panel takes."""
        if qt_version() < (6, 5):
            return 1
        return 1.5 if self.scale == 2 else 2
