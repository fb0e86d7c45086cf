"""Xfce's window manager on Xvfb, without its compositor, on a session bus
of its own; scaled, with the scale over XSETTINGS, as Xfce's settings
daemon publishes it."""

from .base import X11ScaledSession


class Xfwm4(X11ScaledSession):
    displays = ("x11", "scaled")

    def start(self):
        if self.case.scaled:
            self.start_xvfb(self.panel_size())
            self.x11_scale("xsettings")
        else:
            self.start_xvfb()
        self.start_manager("xfwm4", "--replace", "--compositor=off")


SESSION = Xfwm4
