"""i3 on Xvfb, with a configuration of its own: no bar, no key bindings, and
its IPC socket in the case's folder. A font of its own keeps it from
starting its nagbar."""

from talvex_testing.processes import run
from talvex_testing.waiting import wait_until

from .base import Session


class I3(Session):
    displays = ("x11",)
    # Tiled and floating again through its own commands, as a key binding
    # runs them; closed through its own kill.
    tiles = True

    def start(self):
        self.socket = self.work / "i3.sock"
        config = self.work / "i3.config"
        config.write_text(f"# i3 config file (v4)\nfont pango:monospace 8\nipc-socket {self.socket}\n")
        self.start_xvfb()
        self.start_manager("i3", "-c", config, bus=False)

    def msg(self, *arguments, check=True):
        return run(["i3-msg", "-s", self.socket, *arguments], check=check)

    # i3 offers no frame requests; it answers on its socket once its event
    # loop runs.
    def ready(self, xd):
        self.wait_for_manager_name(xd)
        wait_until("answer of i3's on its socket",
                   lambda: self.msg("-t", "get_version", check=False).returncode == 0)

    # i3 sets no _NET_FRAME_EXTENTS: its frame is the window it puts ours in.
    def frame(self, xd, window):
        return self.frame_from_parent(xd, window)

    # It floats because its size is fixed; a tiled window would fill the
    # screen.
    def after_map(self, xd, window):
        answer = self.msg(f"[id={window} floating] focus", check=False)
        assert answer.returncode == 0 and '"success":true' in answer.stdout, "i3 tiles the window"
        print("i3 floats the window")

    # i3 grants any client's configure request for a floating window; the
    # player resizes through i3's own command, which keeps the size hints.
    def resize(self, xd, window):
        self.msg(f"[id={window}] resize set 600 600")

    def tile(self, window):
        self.msg(f"[id={window}] floating disable")

    def float(self, window):
        self.msg(f"[id={window}] floating enable")

    def close(self, xd, window):
        self.msg(f"[id={window}] kill")


SESSION = I3
