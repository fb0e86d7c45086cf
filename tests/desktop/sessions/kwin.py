"""KWin, Plasma's window manager: kwin_x11 on Xvfb ("x11"), or kwin_wayland's
virtual backend with XWayland ("xwayland"), each on a session bus of its
own. Scaled, Plasma 6's session on a laptop's panel, with Plasma's default
for X clients, "apply scaling themselves" ("scaled"), or "scaled by the
system" ("scaled-by-system"), on kwin_wayland's X11 windowed backend,
whose panel can be read back."""

import os
import random
import shutil
import time

from talvex_testing.pictures import save
from talvex_testing.processes import run
from talvex_testing.waiting import wait_until, within
from talvex_testing.xdisplay import SCREEN_HEIGHT, SCREEN_WIDTH, WINDOW_HEIGHT, WINDOW_WIDTH, XDisplay, xdotool

from .base import PANEL_HEIGHT, PANEL_WIDTH, Area, X11ScaledSession, ceil, send_close

SAY = 'const say = (...words) => console.info(["talvex-window", ...words].join(" "));'


class KWin(X11ScaledSession):
    displays = ("x11", "xwayland", "scaled", "scaled-by-system")
    # KWin lets every normal window be minimised.
    offers_minimise = True

    def start(self):
        config = self.work / "home" / ".config"
        config.mkdir(parents=True, exist_ok=True)
        if self.display == "x11":
            self.start_xvfb()
            self.start_manager("kwin_x11", "--replace")
        elif self.display == "xwayland":
            # KWin 6.7 asks the user before it takes the input that
            # XWayland's XTEST clients make (xdotool's keys); the test's own
            # settings let it in.
            (config / "kwinrc").write_text("[Xwayland]\nXwaylandEisNoPrompt=true\n")
            self.start_wayland("--virtual", "--width", SCREEN_WIDTH, "--height", SCREEN_HEIGHT)
        else:
            self.start_scaled(config)

    def start_wayland(self, *options):
        """kwin_wayland with XWayland and the backend that options name. It
        runs from a copy: Debian's binary carries a file capability that a
        container may not grant ("Operation not permitted"), and its
        platform plugin wants the program's own name."""
        (self.work / "bin").mkdir()
        copy = self.work / "bin" / "kwin_wayland"
        run(["cp", shutil.which("kwin_wayland"), copy])
        self.start_compositor(copy, *map(str, options), "--xwayland", "--socket", "talvex-test")
        socket = os.path.join(os.environ["XDG_RUNTIME_DIR"], "talvex-test")
        wait_until("KWin's Wayland socket", lambda: os.path.exists(socket), 60)
        self.use_xwayland_of_compositor(60)
        os.environ.update(WAYLAND_DISPLAY="talvex-test", XDG_SESSION_TYPE="wayland")

    def start_scaled(self, config):
        """The panel's pixels, set to the scale as Plasma's display settings
        set it (kscreen-doctor, through KWin's output management), which
        also give XWayland the panel's pixels where X clients scale
        themselves; and Xft.dpi there, as Plasma's start sets it from that
        scale. KWin's X11 windowed backend shows the panel in an X window
        of a private Xvfb, from which the board is read back as KWin
        composites it."""
        clients_scale = self.display == "scaled"
        (config / "kdeglobals").write_text(f"[KScreen]\nXwaylandClientsScale={str(clients_scale).lower()}\n")
        width, height = self.panel_size()
        self.start_xvfb((width, height))
        self.panel = os.environ["DISPLAY"]
        self.start_wayland("--x11-display", self.panel, "--width", width, "--height", height)
        self.use_session_bus()
        self.set_scale(self.scale)
        if clients_scale:
            self.x11_scale("xrdb")

    def set_scale(self, scale):
        run(["kscreen-doctor", f"output.X11-0.scale.{scale:g}"], seconds=30)

    # KWin offers no frame requests: it gets a second once it has named
    # itself.
    def ready(self, xd):
        self.wait_for_manager_name(xd)
        time.sleep(1)

    # --- The scaled displays. KWin tells X clients the scale where they
    # scale themselves, and not at 100 %.
    def platform_at(self, scale):
        return "xcb" if self.display == "scaled" or scale == 1 else "wayland"

    def native(self):
        return self.platform_at(self.scale) == "wayland"

    def script(self, body):
        """Runs body, JavaScript in KWin's script engine, for each of the
        program's windows, w, and returns the lines it passes to say():
        none where it says nothing within 5 s, as before the program's
        window is there."""
        path = self.work / "script.js"
        path.write_text(f'{SAY}\nfor (const w of workspace.windowList()) {{\n'
                        f'  if (!w.caption.startsWith("Talvex")) continue;\n{body}\n}}\n')
        before = len(self.wm.output().splitlines())
        answer = run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.kde.KWin", "/Scripting",
                      "org.kde.kwin.Scripting.loadScript", f"string:{path}", f"string:talvex-{random.randrange(1 << 30)}"],
                     check=False)
        if answer.returncode != 0 or len(answer.stdout.split()) < 2:
            return []
        number = answer.stdout.split()[1]
        if run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", f"/Scripting/Script{number}",
                "org.kde.kwin.Script.run"], check=False).returncode != 0:
            return []

        def said():
            lines = self.wm.output().splitlines()[before:]
            return [line[len("js: talvex-window "):] for line in lines if line.startswith("js: talvex-window ")]

        return within(5, said) or []

    def windows(self):
        """A line "OUTPUT FRAME_X FRAME_Y FRAME_W FRAME_H CLIENT_X CLIENT_Y
        DESKTOP_FILE" for each of the program's windows, in logical pixels,
        rounded: KWin places windows on fractional logical pixels at
        fractional scales."""
        return [line.split() for line in self.script(
            "const f = w.frameGeometry, c = w.clientGeometry, r = Math.round;\n"
            "say(w.output.name, r(f.x), r(f.y), r(f.width), r(f.height), r(c.x), r(c.y), w.desktopFileName);")]

    # Natively the window is known from KWin's script; KWin centres its
    # frame.
    def client_area(self, title, picture):
        if not self.native():
            return super().client_area(title, picture)
        found = self.windows()
        return Area(found[0][0], int(found[0][5]), int(found[0][6])) if found else None

    def centre(self, program):
        if not self.native():
            return super().centre(program)
        _, frame_x, frame_y, frame_w, frame_h, client_x, client_y, _ = map(
            lambda v: int(v) if v.lstrip("-").isdigit() else v, self.windows()[0])
        print(f"KWin's frame: {frame_w}x{frame_h} around the client area, at {frame_x},{frame_y}")
        return ((PANEL_WIDTH - frame_w) // 2 + client_x - frame_x, (PANEL_HEIGHT - frame_h) // 2 + client_y - frame_y)

    def app_id(self, title, program):
        return self.windows()[0][-1]

    # The panel as KWin composites it, and the board found on it
    # (find_board) near the client area that KWin's script tells in whole
    # logical pixels: KWin places windows on fractional ones at fractional
    # scales.
    def board_shot(self, area, scale, picture):
        with XDisplay(self.panel) as xd:
            panel = xd.pixels(xd.root.id)
        path = self.work / "panel.png"
        save(panel, path)
        near = (int(area.x * scale + 0.5), int(area.y * scale + 0.5))
        found = run([os.environ["TALVEX_FIND_BOARD"], path, picture, *near], check=False).stdout.split()
        if len(found) != 3:
            return None
        x, y = int(found[0]), int(found[1])
        return panel[y : y + ceil(WINDOW_HEIGHT * scale), x : x + ceil(WINDOW_WIDTH * scale)]

    # Plasma's display settings change the panel's scale in place.
    def rescale(self, scale):
        self.set_scale(scale)

    # Natively, a close as KWin's close button sends it.
    def close_window(self, title, program):
        if self.native():
            self.script('w.closeWindow(); say("closed");')
        else:
            send_close(self.window)

    # A player's input natively: keys and clicks into KWin's panel window on
    # its Xvfb, which KWin takes as its own input devices', and the
    # window's title, state and requests through KWin's script, as its own
    # actions do them.
    takes_input = True

    def keys(self, *names):
        for name in names:
            xdotool("key", "--delay", "20", name, display_name=self.panel)

    def click(self, button, area):
        s = self.scale
        xdotool("mousemove", int((area.x + WINDOW_WIDTH / 2) * s), int((area.y + WINDOW_HEIGHT / 2) * s),
                "click", button, display_name=self.panel)

    def watch_removal(self):
        said = self.script('workspace.windowRemoved.connect(gone => {\n'
                           '  if (gone === w) console.info("talvex-removed " + Date.now());\n});\nsay("watched");')
        assert said == ["watched"], "KWin's script watches no window"

    def removal_ms(self):
        said = [line.split()[-1] for line in self.wm.output().splitlines() if line.startswith("js: talvex-removed ")]
        return int(said[-1]) if said else None

    def title(self):
        return (self.script("say(w.caption);") or [None])[0]

    # Maximise, fullscreen and a larger size, as KWin's window menu asks
    # them.
    def window_requests(self):
        said = self.script("w.setMaximize(true, true);\nw.fullScreen = true;\nconst g = w.frameGeometry;\n"
                           "w.frameGeometry = {x: g.x, y: g.y, width: g.width + 100, height: g.height + 100};\n"
                           'say("asked");')
        assert said == ["asked"], "the session took no window requests"

    def window_state(self):
        """"WIDTHxHEIGHT fullscreen|windowed", the client area's size in
        logical pixels."""
        return (self.script('const c = w.clientGeometry;\nsay(Math.round(c.width) + "x" + Math.round(c.height),'
                           ' w.fullScreen ? "fullscreen" : "windowed");') or [None])[0]


SESSION = KWin
