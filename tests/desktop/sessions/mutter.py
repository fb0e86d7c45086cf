"""mutter, GNOME's window manager and compositor: on Xvfb as an X11 window
manager ("x11"), or its headless Wayland session with XWayland
("xwayland"), each on a session bus of its own. mutter 50 runs only as a
Wayland compositor (no --x11) and has no session manager to leave. Scaled,
GNOME's session on a laptop's panel: with the release's own settings
("scaled"), or with mutter 48's fractional scaling turned on
("scaled-fractional": the experimental scale-monitor-framebuffer)."""

import os
import re

from talvex_testing.pictures import load
from talvex_testing.processes import run
from talvex_testing.waiting import wait_until
from talvex_testing.xdisplay import SCREEN_HEIGHT, SCREEN_WIDTH, WINDOW_HEIGHT, WINDOW_WIDTH, XDisplay

from .base import PANEL_HEIGHT, PANEL_WIDTH, Area, Frame, X11ScaledSession, ceil, is_whole

HELP = run(["mutter", "--help"], check=False).stdout
OPTIONS = ["--sm-disable"] if "--sm-disable" in HELP else []
# The keys of GNOME's default binding for a window's close.
ALT, F4 = 0xFFE9, 0xFFC1


class Mutter(X11ScaledSession):
    displays = ("x11", "xwayland", "scaled", "scaled-fractional")

    def start(self):
        if self.display == "x11":
            assert "--x11" in HELP, "this mutter has no X11 session (no --x11)"
            self.start_xvfb()
            self.start_manager("mutter", "--x11", "--replace", *OPTIONS)
        elif self.display == "xwayland":
            self.start_wayland(SCREEN_WIDTH, SCREEN_HEIGHT)
        else:
            self.start_scaled()

    def start_wayland(self, width, height):
        """The headless Wayland session on one virtual monitor of that size,
        with its XWayland."""
        self.start_compositor("mutter", "--wayland", "--headless", "--virtual-monitor", f"{width}x{height}",
                              "--wayland-display", "talvex-test", *OPTIONS)
        runtime = os.environ["XDG_RUNTIME_DIR"]
        wait_until("mutter's Wayland socket", lambda: os.path.exists(os.path.join(runtime, "talvex-test")), 60)
        # The display of mutter's XWayland that its log names for clients.
        # mutter has a second one for its own services (its X11 frames),
        # which clients do not use: there mutter 50 left xdpyinfo unanswered.
        public = re.compile(r"Using public X11 display (:[0-9]+),")
        os.environ["DISPLAY"] = wait_until("mutter's public X display", lambda: public.search(self.wm.output()), 60)[1]
        # As GNOME's session names itself to its programs: Qt 6.8 and later
        # then draw their GNOME-like (Adwaita) decoration.
        os.environ.update(WAYLAND_DISPLAY="talvex-test", XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="GNOME")
        # mutter lets only clients with its XWayland's cookie in.
        cookie = wait_until("XWayland cookie of mutter's",
                            lambda: sorted(p for p in os.listdir(runtime) if p.startswith(".mutter-Xwaylandauth.")))
        os.environ["XAUTHORITY"] = os.path.join(runtime, cookie[0])

    def start_scaled(self):
        """The panel at the scale as GNOME's display settings set it
        (gdctl, through mutter's display configuration), and Xft.dpi as
        GNOME's settings daemon sets it: 96 times the scale that XWayland's
        screen has against the panel's logical size."""
        # mutter's settings from a file of the test's own, not the machine's
        # dconf.
        os.environ["GSETTINGS_BACKEND"] = "keyfile"
        settings = self.work / "home" / ".config" / "glib-2.0" / "settings"
        settings.mkdir(parents=True)
        if self.display == "scaled-fractional":
            (settings / "keyfile").write_text("[org/gnome/mutter]\nexperimental-features=['scale-monitor-framebuffer']\n")
        self.start_wayland(*self.panel_size())
        self.use_session_bus()
        # mutter records its monitors into PipeWire streams, for the
        # screencast.
        self.processes.start("pipewire", ["pipewire"])
        wait_until("PipeWire's socket", lambda: os.path.exists(os.path.join(os.environ["XDG_RUNTIME_DIR"], "pipewire-0")), 20)
        self.processes.start("wireplumber", ["wireplumber"])
        self.set_scale(self.scale)
        xd = wait_until("answer of mutter's XWayland", XDisplay, 10)
        width = xd.dimensions()[0]
        run(["xrdb", "-merge"], input=f"Xft.dpi: {96 * width // PANEL_WIDTH}\n")
        print(f"XWayland's screen after the scale: {xd.dimensions()}")
        xd.close()

    def set_scale(self, scale):
        run(["gdctl", "set", "--logical-monitor", "--primary", "--monitor", "Meta-0", "--scale", f"{scale:g}"],
            seconds=30)

    def ready(self, xd):
        self.wait_for_manager_name(xd)
        self.wait_for_frame_answer()

    # mutter 48 on X11 announces an empty frame and puts a first window it
    # places itself in the corner: there the client area is centred, and
    # the frame sits its caption's height above the centre.
    def centred(self, frame):
        x, y = super().centred(frame)
        if self.display == "x11" and self.announced_frame is not None and self.announced_frame == Frame(0, 0, 0, 0):
            print("mutter announced an empty frame: the client area is centred")
            y = (SCREEN_HEIGHT - WINDOW_HEIGHT) // 2 - frame.top
        return x, y

    # --- The scaled displays. At whole scales mutter gives XWayland the
    # panel's pixels (mutter 50 through its X11 native scaling); at
    # fractional ones, and with its framebuffer scaling alone, it scales a
    # smaller X screen.
    def platform_at(self, scale):
        return "xcb" if scale == 1 or (self.display == "scaled" and scale == 2) else "wayland"

    def native(self):
        return self.platform_at(self.scale) == "wayland"

    # mutter draws no decorations for Wayland windows: natively Qt draws
    # its own, and at a fractional scale cuts the board's edge.
    def board_cut(self, scale):
        return self.platform_at(scale) == "wayland" and not is_whole(scale)

    # mutter's screencast (mutter_screencast, through a PipeWire of the
    # session's own) shows the monitor, and find_board the board on it:
    # mutter says nowhere where it put a native window.
    def client_area(self, title, picture):
        path = self.work / "monitor.png"
        if run([os.environ["TALVEX_MUTTER_SCREENCAST"], "Meta-0", path], seconds=30, check=False).returncode:
            return None
        # find_board fails on a picture that the screencast left unreadable.
        found = run([os.environ["TALVEX_FIND_BOARD"], path, picture], check=False).stdout.split()
        if len(found) != 3:
            return None
        self.board_at = (int(found[0]), int(found[1]))
        if not self.native():
            # An X11 window's close goes through its X window.
            with XDisplay() as xd:
                self.window = xd.find_window(title)
            if self.window is None:
                return None
        return Area("Meta-0", int(self.board_at[0] / self.scale + 0.5), int(self.board_at[1] / self.scale + 0.5))

    def board_shot(self, area, scale, picture):
        x, y = self.board_at
        return load(self.work / "monitor.png")[y : y + ceil(WINDOW_HEIGHT * scale), x : x + ceil(WINDOW_WIDTH * scale)]

    # mutter centres the whole window: natively Qt's own decoration with the
    # board, the window geometry that Qt gives mutter (in the program's
    # Wayland log). Its bottom edge is as wide as its sides, so the title
    # bar takes the rest of its height.
    def centre(self, program):
        if not self.native():
            return super().centre(program)
        found = re.findall(r"set_window_geometry\(-?[0-9]+, -?[0-9]+, ([0-9]+), ([0-9]+)\)", program.output())
        assert found, "the program gave mutter no window geometry"
        width, height = map(int, found[-1])
        side = (width - WINDOW_WIDTH) // 2
        print(f"natively, Qt's decoration: a window geometry of {width}x{height} around the board")
        return ((PANEL_WIDTH - width) // 2 + side, (PANEL_HEIGHT - height) // 2 + height - WINDOW_HEIGHT - side)

    def app_id(self, title, program):
        found = re.findall(r'set_app_id\("(.*)"\)', program.output())
        return found[-1] if found else None

    # Natively, the close of GNOME's key binding for it, Alt+F4, typed
    # through mutter's remote desktop, as a player's keyboard types it:
    # mutter offers no other way in to its windows from outside.
    def close_window(self, title, program):
        if not self.native():
            return super().close_window(title, program)
        remote = RemoteKeyboard()
        try:
            remote.press(ALT, F4)
        finally:
            remote.stop()

    # GNOME's display settings change the monitor's scale in place, to one
    # that makes whole logical pixels of its mode: on the 2560 x 1600 panel
    # of 200 % mutter takes 1.5 as 1.5023, and 1.25 exactly.
    def other_scale(self):
        return 1.25 if self.scale == 2 else 2

    def rescale(self, scale):
        self.set_scale(scale)


class RemoteKeyboard:
    """Keys typed into mutter's session through its remote desktop
    (org.gnome.Mutter.RemoteDesktop), as gnome-remote-desktop types a
    remote player's."""

    def __init__(self):
        import dbus

        bus = dbus.SessionBus()
        desktop = bus.get_object("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop")
        path = desktop.CreateSession(dbus_interface="org.gnome.Mutter.RemoteDesktop")
        self.session = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop", path),
                                      "org.gnome.Mutter.RemoteDesktop.Session")
        self.session.Start()

    def press(self, *keysyms):
        for keysym in keysyms:
            self.session.NotifyKeyboardKeysym(keysym, True)
        for keysym in reversed(keysyms):
            self.session.NotifyKeyboardKeysym(keysym, False)

    def stop(self):
        self.session.Stop()


SESSION = Mutter
