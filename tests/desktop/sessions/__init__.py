"""The desktop sessions, a class each, in a file of its own: how that
desktop starts, how to know it is ready, how to read its frame, and how to
tile, fullscreen and close under it, each departure from the defaults of
base.Session with its reason."""

import importlib


def session_class(name):
    module = importlib.import_module(f"sessions.{name}")
    return module.SESSION
