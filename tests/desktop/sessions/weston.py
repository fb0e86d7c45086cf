"""weston's headless backend, on a runtime folder and socket of its own;
with XWayland ("xwayland") or without it ("wayland")."""

import os
import re

from talvex_testing.waiting import wait_until
from talvex_testing.xdisplay import SCREEN_HEIGHT, SCREEN_WIDTH

from .base import Session


class Weston(Session):
    displays = ("xwayland", "wayland")
    skips = {
        # Its frame window, shadow included, stays at 0,0 of XWayland's root
        # until the window has been fullscreen, and is then moved in X alone:
        # weston places the window on its output itself, where no X client
        # sees it, and offers no protocol to read that place without --debug.
        "placement": "weston places X windows out of X's sight",
        # Its headless backend has no seat: no window gets the keyboard
        # focus, and the input that XWayland's XTEST clients make reaches
        # none.
        "input": "no seat on weston's headless backend",
        # weston takes screenshots only through its debug protocol (--debug),
        # which no player's session offers.
        "warm_up": "no screenshots without weston's debug protocol",
    }

    def start(self):
        options = ["--xwayland"] if self.display == "xwayland" else []
        self.start_compositor("weston", "--backend=headless-backend.so", f"--width={SCREEN_WIDTH}",
                              f"--height={SCREEN_HEIGHT}", "--socket=talvex-test", "--idle-time=0", *options)
        socket = os.path.join(os.environ["XDG_RUNTIME_DIR"], "talvex-test")
        wait_until("weston's Wayland socket", lambda: os.path.exists(socket))
        os.environ.update(WAYLAND_DISPLAY="talvex-test", XDG_SESSION_TYPE="wayland")
        if self.display != "xwayland":
            return
        # weston starts its XWayland when the first X client connects, so
        # its socket is there before the server runs.
        listening = re.compile(r"xserver listening on display (:[0-9]+)")
        found = wait_until("weston's XWayland socket", lambda: listening.search(self.wm.output()))
        os.environ["DISPLAY"] = found[1]

    # weston's X window manager answers no frame requests.
    def ready(self, xd):
        self.wait_for_manager_name(xd)

    # weston's X window manager sets no _NET_FRAME_EXTENTS: its frame is the
    # window it puts ours in.
    def frame(self, xd, window):
        return self.frame_from_parent(xd, window)

    # It grants any client's configure request, whatever the size hints, as
    # sway does: a resize forced from outside is not one a player can make
    # there.
    def resize(self, xd, window):
        pass


SESSION = Weston
