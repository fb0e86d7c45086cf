"""Openbox on Xvfb; scaled, with the scale in the X resources (Xft.dpi), as
a plain session's .Xresources sets it."""

from .base import X11ScaledSession


class Openbox(X11ScaledSession):
    displays = ("x11", "scaled")
    # Openbox takes the Motif hints' decorations but not their functions.
    offers_minimise = True

    def start(self):
        if self.case.scaled:
            self.start_xvfb(self.panel_size())
            self.x11_scale("xrdb")
        else:
            self.start_xvfb()
        self.start_manager("openbox", "--replace", bus=False)


SESSION = Openbox
