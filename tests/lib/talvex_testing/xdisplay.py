"""X displays as the suites read them, through python-xlib rather than the
text of xprop and xwininfo: the program's window found by its class and
title, its place, size, properties and parent, the focus, and its pixels
as an array. Input goes through xdotool, as a player's tools send it."""

import os
import select
import sys
import struct
import threading
import time

import numpy
import Xlib.ext
from Xlib import X, Xatom, display, error

from .processes import CLIENT_SECONDS, run
from .waiting import NOT_YET, wait_until

# The suites read the core protocol alone. python-xlib sets up every
# extension that a server has as it connects, and its RandR fails on the
# event numbers that KWin's XWayland gives it ("'type' object does not
# support item assignment").
Xlib.ext.__extensions__ = []
# A display that does not answer yet, or a window that a manager has just
# unmapped or replaced, is not there yet.
NOT_YET.extend([error.XError, error.DisplayError])

# The client area of the program's window.
WINDOW_WIDTH, WINDOW_HEIGHT = 452, 472
# The virtual screen every X11 session uses.
SCREEN_WIDTH, SCREEN_HEIGHT = 1280, 1024


class Rect:
    def __init__(self, x, y, width, height):
        self.x, self.y, self.width, self.height = x, y, width, height

    @property
    def size(self):
        return (self.width, self.height)

    def __repr__(self):
        return f"{self.width}x{self.height} at {self.x},{self.y}"


def start_xvfb(processes, size=(SCREEN_WIDTH, SCREEN_HEIGHT), name="xvfb"):
    """Xvfb of that size on a free display, once it answers; returns the
    display's name. -noreset keeps the server from resetting whenever its
    last client leaves, which would refuse a client connecting then."""
    for attempt in range(3):
        read, write = os.pipe()
        try:
            server = processes.start(
                name,
                ["Xvfb", "-displayfd", write, "-screen", "0", f"{size[0]}x{size[1]}x24",
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write,),
            )
        finally:
            os.close(write)
        with os.fdopen(read) as numbers:
            number = numbers.readline().strip() if select.select([numbers], [], [], 30)[0] else ""
        if number:
            name_ = f":{number}"
            try:
                wait_until("answer of Xvfb's", lambda: XDisplay(name_), seconds=30).close()
                return name_
            except AssertionError:
                pass
        server.end()
        print(f"Xvfb attempt {attempt + 1} did not answer: {server.tail(3)}", file=sys.stderr)
    raise AssertionError("no X server")


class XDisplay:
    """A connection to one X display."""

    def __init__(self, name=None):
        self.name = name or os.environ["DISPLAY"]
        self.x = display.Display(self.name)
        self.root = self.x.screen().root

    def close(self):
        self.x.close()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def atom(self, name):
        return self.x.intern_atom(name)

    def atom_name(self, atom):
        return self.x.get_atom_name(atom)

    def window(self, wid):
        return self.x.create_resource_object("window", wid)

    def property(self, window, name, kind=X.AnyPropertyType):
        """The property's values, or None where the window has none."""
        try:
            found = self.window(_id(window)).get_full_property(self.atom(name), kind)
        except error.BadWindow:
            return None
        return None if found is None else found.value

    def text_property(self, window, name):
        value = self.property(window, name)
        if value is None:
            return None
        return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)

    def atoms_property(self, window, name):
        """An ATOM[] property's names (_NET_WM_STATE, _NET_WM_ALLOWED_ACTIONS)."""
        value = self.property(window, name, Xatom.ATOM)
        return [] if value is None else [self.atom_name(a) for a in value]

    def title(self, window):
        return self.text_property(window, "_NET_WM_NAME")

    def size(self, window):
        geometry = self.window(_id(window)).get_geometry()
        return (geometry.width, geometry.height)

    def position(self, window):
        """The client area's position on the root window."""
        at = self.root.translate_coords(self.window(_id(window)), 0, 0)
        return (at.x, at.y)

    def rect(self, window):
        return Rect(*self.position(window), *self.size(window))

    def parent(self, window):
        return self.window(_id(window)).query_tree().parent.id

    def viewable_windows(self):
        """Every viewable window, depth first, as xdotool search --onlyvisible
        finds them."""
        found, stack = [], [self.root]
        while stack:
            window = stack.pop()
            try:
                children = window.query_tree().children
            except error.BadWindow:
                continue
            for child in children:
                try:
                    if child.get_attributes().map_state == X.IsViewable:
                        found.append(child)
                        stack.append(child)
                except error.BadWindow:
                    pass
        return found

    def find_window(self, title_prefix, instance="talvex"):
        """The viewable window of that class instance whose title begins
        with title_prefix, or None. By class and title: some window
        managers title their frames after the window they hold."""
        for window in self.viewable_windows():
            try:
                wm_class = window.get_wm_class()
            except error.BadWindow:
                continue
            if not wm_class or wm_class[0] != instance:
                continue
            title = self.title(window) or ""
            if title.startswith(title_prefix):
                return window.id
        return None

    def focus(self):
        """The window with the keyboard focus, or the nearest one above it
        that has a class, as xdotool getwindowfocus has it."""
        window = self.x.get_input_focus().focus
        if isinstance(window, int):
            return window
        while window.id != self.root.id:
            try:
                if window.get_wm_class():
                    return window.id
                window = window.query_tree().parent
            except error.BadWindow:
                break
        return window.id

    def manager_name(self):
        """The name the window manager gives itself on the root window."""
        check = self.property(self.root, "_NET_SUPPORTING_WM_CHECK", Xatom.WINDOW)
        if check is None or len(check) == 0:
            return None
        return self.text_property(check[0], "_NET_WM_NAME") or None

    def pixels(self, window, area=None):
        """What the window shows, as a height x width x 3 array of RGB; or
        its part `area` (x, y, width, height)."""
        x, y, width, height = area or (0, 0, *self.size(window))
        image = self.window(_id(window)).get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        # 24- and 32-bit visuals both keep a pixel in 32 bits, blue first.
        data = numpy.frombuffer(image.data, numpy.uint8).reshape(height, width, 4)
        return numpy.ascontiguousarray(data[:, :, 2::-1])

    def dimensions(self):
        screen = self.x.screen()
        return (screen.width_in_pixels, screen.height_in_pixels)


def _id(window):
    return window if isinstance(window, int) else window.id


def xdotool(*arguments, display_name=None):
    """An xdotool command, bounded."""
    env = None
    if display_name:
        env = dict(os.environ, DISPLAY=display_name)
    run(["xdotool", *map(str, arguments)], seconds=CLIENT_SECONDS, env=env)


def keys(*names, display_name=None):
    for name in names:
        xdotool("key", "--delay", "20", name, display_name=display_name)


def pointer_inside(xd, rect):
    at = xd.root.query_pointer()
    return rect.x <= at.root_x < rect.x + rect.width and rect.y <= at.root_y < rect.y + rect.height


def move_pointer_into(xd, window):
    """The pointer into the middle of the window, which gives it the focus
    where the focus follows the pointer. No --sync: it would wait for ever
    where the pointer is already there; the server says where it is."""
    rect = xd.rect(window)
    xdotool("mousemove", rect.x + rect.width // 2, rect.y + rect.height // 2)
    wait_until("the pointer in the window", lambda: pointer_inside(xd, rect))


class StateWatch:
    """The window's _NET_WM_STATE as it changes: each change's time and
    states, read at once, on a connection of the watch's own; a state that
    came and went between two reads shows in no entry, but still in the
    entries' times."""

    def __init__(self, name, window):
        self.changes = []
        self.x = display.Display(name)
        self.window = self.x.create_resource_object("window", window)
        self.atom = self.x.intern_atom("_NET_WM_STATE")
        self.window.change_attributes(event_mask=X.PropertyChangeMask)
        self._record()
        self.stopped = False
        self.thread = threading.Thread(target=self._watch, daemon=True)
        self.thread.start()

    def _record(self):
        found = self.window.get_full_property(self.atom, Xatom.ATOM)
        names = [] if found is None else [self.x.get_atom_name(a) for a in found.value]
        self.changes.append((time.monotonic(), names))

    def _watch(self):
        while not self.stopped:
            if not self.x.pending_events():
                select.select([self.x.fileno()], [], [], 0.1)
                if not self.x.pending_events():
                    continue
            event = self.x.next_event()
            if event.type == X.PropertyNotify and event.atom == self.atom:
                try:
                    self._record()
                except error.XError:
                    return

    def fullscreen_seen(self):
        return any("_NET_WM_STATE_FULLSCREEN" in names for _, names in self.changes)

    def fullscreen_gone(self):
        """Whether an entry without the fullscreen state follows one with it."""
        seen = False
        for _, names in self.changes:
            if "_NET_WM_STATE_FULLSCREEN" in names:
                seen = True
            elif seen:
                return True
        return False

    def quiet_for(self, seconds):
        return time.monotonic() - self.changes[-1][0] >= seconds

    def report(self):
        now = time.monotonic()
        return "\n".join(f"  {now - at:.2f} s ago: {' '.join(names)}" for at, names in self.changes)

    def stop(self):
        self.stopped = True
        self.thread.join(2)
        self.x.close()


def xsettings(xd):
    """The settings that the display's settings manager publishes (the
    XSETTINGS of screen 0), name to value; None where none runs."""
    owner = xd.x.get_selection_owner(xd.atom("_XSETTINGS_S0"))
    if owner == X.NONE or owner is None:
        return None
    data = xd.property(owner, "_XSETTINGS_SETTINGS")
    if data is None:
        return None
    data = bytes(data)
    order = "<" if data[0] == 0 else ">"
    count = struct.unpack_from(order + "I", data, 8)[0]
    at, settings = 12, {}
    for _ in range(count):
        kind, length = data[at], struct.unpack_from(order + "H", data, at + 2)[0]
        name = data[at + 4 : at + 4 + length].decode()
        at += 4 + (length + 3) // 4 * 4 + 4  # the name, padded, and its serial
        if kind == 0:
            settings[name] = struct.unpack_from(order + "i", data, at)[0]
            at += 4
        elif kind == 1:
            size = struct.unpack_from(order + "I", data, at)[0]
            settings[name] = data[at + 4 : at + 4 + size].decode()
            at += 4 + (size + 3) // 4 * 4
        else:
            settings[name] = struct.unpack_from(order + "4H", data, at)
            at += 8
    return settings
