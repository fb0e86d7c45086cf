"""sway headless, on one output of the screen's size, with a configuration
and a runtime folder of its own; with XWayland ("xwayland": DISPLAY points
at it) or without ("wayland"); or as a player's session on a laptop's
panel at a scale ("scaled": XWayland on, the program choosing).
WAYLAND_DISPLAY names sway's socket by its full path, and the test's own
clients get a runtime folder of their own in XDG_RUNTIME_DIR. sway refuses
to run as root: as root, the test runs it as a system user of its own, and
lets root's clients into its XWayland."""

import json
import os
import pwd

from talvex_testing.pictures import load
from talvex_testing.processes import CLIENT_SECONDS, run
from talvex_testing.waiting import wait_until, within
from talvex_testing.xdisplay import SCREEN_HEIGHT, SCREEN_WIDTH, WINDOW_HEIGHT, WINDOW_WIDTH, XDisplay, keys

from .base import PANEL_HEIGHT, PANEL_WIDTH, Area, Frame, X11ScaledSession, device_box, x_socket_of

USER = "talvex-sway"


class Sway(X11ScaledSession):
    displays = ("xwayland", "wayland", "scaled")
    # Tiled and floating again through its own commands, as a key binding
    # runs them.
    tiles = True

    def start(self):
        self.dir = self.work / "sway"
        for folder in (self.dir, self.dir / "runtime", self.dir / "home"):
            folder.mkdir(mode=0o700)
        xwayland = "disable" if self.display == "wayland" else "force"
        output = f"resolution {SCREEN_WIDTH}x{SCREEN_HEIGHT}"
        if self.case.scaled:
            output = self.output_at(self.scale)
        (self.dir / "config").write_text(
            f"# sway config file\nfont pango:monospace 8\nxwayland {xwayland}\n"
            f"output HEADLESS-1 {output} position 0 0\n")
        user = []
        if os.getuid() == 0:
            user = self.as_own_user()
        os.makedirs("/tmp/.X11-unix", mode=0o1777, exist_ok=True)
        environment = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": str(self.dir / "home"),
                       "XDG_RUNTIME_DIR": str(self.dir / "runtime"), "WLR_BACKENDS": "headless",
                       "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        self.wm = self.processes.start("wm", [*user, "sway", "-c", self.dir / "config"],
                                       env=environment, cwd=self.dir)
        wants_x = self.display != "wayland"

        def answers():
            if not self.wm.running():
                raise AssertionError(f"sway ended at its start: {self.wm.tail(3)}")
            sockets = sorted((self.dir / "runtime").glob("sway-ipc.*.sock"))
            x_socket = x_socket_of(self.wm.pid) if wants_x else "none"
            if sockets and x_socket and self.msg_answers(sockets[0]):
                return sockets[0], x_socket

        self.socket, x_socket = wait_until("sway's answer on its socket", answers, 60)
        wayland = [s for s in sorted((self.dir / "runtime").glob("wayland-[0-9]*")) if s.is_socket()]
        assert wayland, "sway made no Wayland socket"
        os.environ.update(WAYLAND_DISPLAY=str(wayland[0]), XDG_SESSION_TYPE="wayland")
        # The test's own clients' runtime folder, as a session gives each
        # user one.
        runtime = self.work / "runtime"
        runtime.mkdir(mode=0o700, exist_ok=True)
        os.environ["XDG_RUNTIME_DIR"] = str(runtime)
        if not wants_x:
            os.environ.pop("DISPLAY", None)
            return
        os.environ["DISPLAY"] = ":" + x_socket[1:]
        if user:
            # XWayland lets in only its own user's clients until told otherwise.
            within(30, lambda: run([*user, "env", "-i", f"DISPLAY={os.environ['DISPLAY']}",
                                    "xhost", "+si:localuser:root"], check=False).returncode == 0)
        XDisplay().close()
        # XWayland 24 hands XTEST's input to the compositor's EI, and where
        # there is none (sway offers none) it loses the first event while it
        # falls back to its own: a Shift before there is any window takes
        # that loss.
        keys("shift")

    def as_own_user(self):
        try:
            pwd.getpwnam(USER)
        except KeyError:
            run(["useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
                 "--shell", "/usr/sbin/nologin", USER], check=False)
        entry = pwd.getpwnam(USER)
        for root, folders, files in os.walk(self.dir):
            for name in [root, *(os.path.join(root, f) for f in folders + files)]:
                os.chown(name, entry.pw_uid, entry.pw_gid)
        # The user may pass through to its folder, and no further.
        os.chmod(self.work, 0o711)
        return ["setpriv", f"--reuid={entry.pw_uid}", f"--regid={entry.pw_gid}", "--clear-groups"]

    def msg_answers(self, socket):
        return run(["swaymsg", "-s", socket, "-t", "get_version"], check=False).returncode == 0

    def msg(self, *arguments):
        """A command or query of sway's own, as a key binding runs it; a
        query's answer as JSON."""
        done = run(["swaymsg", "-s", self.socket, *arguments], seconds=CLIENT_SECONDS)
        return json.loads(done.stdout) if arguments[0] == "-t" else done.stdout

    def nodes(self):
        stack = [self.msg("-t", "get_tree")]
        while stack:
            node = stack.pop()
            yield node
            stack.extend(node.get("nodes", []) + node.get("floating_nodes", []))

    def node(self, window):
        """The window as sway's tree has it; None before sway manages it."""
        return next((n for n in self.nodes() if n.get("window") == window), None)

    def node_titled(self, title, kind=None):
        return next((n for n in self.nodes() if (n.get("name") or "").startswith(title)
                     and (kind is None or n.get("type") == kind)), None)

    @staticmethod
    def client_at(node):
        return (node["rect"]["x"] + node["window_rect"]["x"], node["rect"]["y"] + node["window_rect"]["y"])

    # Its XWayland's window manager offers no frame requests, and sway has
    # answered on its socket.
    def ready(self, xd):
        self.wait_for_manager_name(xd)
        self.announced_frame = None

    # It floats because its size is fixed, in its own size; a tiled window
    # would fill the screen. Once sway has placed it, its tree and the X
    # server agree where the client area is.
    def after_map(self, xd, window):
        def placed():
            node = self.node(window)
            return node if node and node["type"] == "floating_con" \
                and (node["window_rect"]["width"], node["window_rect"]["height"]) == (WINDOW_WIDTH, WINDOW_HEIGHT) \
                and self.client_at(node) == xd.position(window) else None

        within(30, placed)
        node = self.node(window)
        assert node, "the window is not in sway's tree"
        assert node["type"] == "floating_con", f"sway tiles the window: {node['type']}, {node['rect']}"
        size = (node["window_rect"]["width"], node["window_rect"]["height"])
        assert size == (WINDOW_WIDTH, WINDOW_HEIGHT), f"sway floats the window in another size: {size}"
        assert self.client_at(node) == xd.position(window), \
            f"sway's tree has the client area at {self.client_at(node)}, the X server at {xd.position(window)}"
        print(f"sway floats the window; client area at {xd.position(window)}")

    # sway sets no _NET_FRAME_EXTENTS: its tree has the frame, the title
    # bar (deco_rect) above the rest (rect).
    def frame(self, xd, window):
        n = self.node(window)
        inner, outer = n["window_rect"], n["rect"]
        return Frame(inner["x"], outer["width"] - inner["x"] - inner["width"],
                     n["deco_rect"]["height"] + inner["y"], outer["height"] - inner["y"] - inner["height"])

    # sway announces no frame: it centres the client area, and the frame
    # sits its title bar's height above the centre.
    def centred(self, frame):
        print("sway announces no frame: the client area is centred")
        return ((SCREEN_WIDTH - WINDOW_WIDTH) // 2 - frame.left, (SCREEN_HEIGHT - WINDOW_HEIGHT) // 2 - frame.top)

    # sway grants both, its own resize command and any client's request,
    # whatever the size hints: there the board in a size forced on it is
    # the tiled case's.
    def resize(self, xd, window):
        pass

    # sway takes a floating window's size from what it draws, even a
    # picture drawn for the fullscreen state it has just left.
    def after_fullscreen(self, xd, window):
        return f"sway's tree after it: {self.window_summary(window)}"

    def window_report(self, xd, window):
        return f"sway's tree: {self.window_summary(window)}"

    def window_summary(self, window):
        n = self.node(window) or {}
        return {k: n.get(k) for k in ("type", "fullscreen_mode", "rect", "window_rect")}

    def tile(self, window):
        self.msg(f"[id={window}] floating disable")

    def float(self, window):
        self.msg(f"[id={window}] floating enable")

    def close(self, xd, window):
        self.msg(f"[id={window}] kill")

    # Natively, sway's screenshots through its screencopy protocol.
    def screenshot(self, path, output=None):
        run(["grim", *(["-o", output] if output else []), str(path)])

    @staticmethod
    def output_at(scale):
        """The output settings of the laptop's panel at a scale, its mode
        in device pixels."""
        return f"resolution {int(PANEL_WIDTH * scale)}x{int(PANEL_HEIGHT * scale)} scale {scale:g}"

    # --- The scaled display. sway never tells X clients the scale: its
    # XWayland's screen is the logical one, which sway scales up at any
    # scale above 1.
    def platform_at(self, scale):
        return "xcb" if scale == 1 else "wayland"

    def ratio_change_reason(self):
        return "the program runs on XWayland, whose windows sway scales itself"

    def client_area(self, title, picture):
        node = self.node_titled(title, "floating_con")
        if node is None:
            return None
        x, y = self.client_at(node)
        for output in self.msg("-t", "get_outputs"):
            rect = output["rect"]
            if rect["x"] <= x < rect["x"] + rect["width"]:
                return Area(output["name"], x - rect["x"], y - rect["y"])
        return None

    # sway centres the client area.
    def centre(self, program):
        return ((PANEL_WIDTH - WINDOW_WIDTH) // 2, (PANEL_HEIGHT - WINDOW_HEIGHT) // 2)

    def app_id(self, title, program):
        return (self.node_titled(title) or {}).get("app_id") or ""

    # The board as sway's screenshot of its output has it.
    def board_shot(self, area, scale, picture):
        path = self.work / "output.png"
        self.screenshot(path, area.output)
        x, y, width, height = device_box(area.x, area.y, scale)
        return load(path)[y : y + height, x : x + width]

    def close_window(self, title, program):
        node = self.node_titled(title)
        assert node, f"no window titled {title} in sway's tree"
        self.msg(f"[con_id={node['id']}] kill")

    # A second panel of the same size at a scale, to the right of the
    # first.
    def add_output(self, scale):
        before = {o["name"] for o in self.msg("-t", "get_outputs")}
        self.msg("create_output")
        after = [o["name"] for o in self.msg("-t", "get_outputs") if o["name"] not in before]
        assert after, "sway added no output"
        self.msg(f"output {after[0]} {self.output_at(scale)} position {PANEL_WIDTH} 0")
        return after[0]

    def focus_output(self, output):
        self.msg(f"focus output {output}")

    # Moves the window, as the player's key binding for it does.
    def move_window(self, title, output):
        node = self.node_titled(title)
        assert node, f"no window titled {title} in sway's tree"
        self.msg(f"[con_id={node['id']}] move container to output {output}")


SESSION = Sway
