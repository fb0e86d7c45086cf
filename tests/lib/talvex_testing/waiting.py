"""The one wait of the suites: a condition polled by the clock until it
holds, with a deadline that names what was awaited when it runs out, as
Qt's QTRY_VERIFY does. Where a case stalled shows in its log even when
CTest ends it, so each wait that succeeds says how long it took."""

import sys
import time


class WaitTimeout(AssertionError):
    pass


# What a condition may raise while what it waits for is not there yet: a
# file not yet written, a window not yet mapped or gone for a moment.
# xdisplay adds the X library's errors.
NOT_YET = [OSError, ValueError, LookupError]


def wait_until(what, condition, seconds=30, interval=0.05, quiet=False, last=None):
    """Calls condition() until it returns something true, and returns that.
    Fails after `seconds` with "no WHAT within N s", and with last(), where
    given, as what was seen instead. An exception from condition counts as
    not yet."""
    start = time.monotonic()
    deadline = start + seconds
    while True:
        try:
            value = condition()
        except tuple(NOT_YET):
            value = None
        if value:
            if not quiet:
                print(f"{what} after {time.monotonic() - start:.1f} s", file=sys.stderr)
            return value
        if time.monotonic() >= deadline:
            seen = f": {last()}" if last else ""
            raise WaitTimeout(f"no {what} within {seconds} s{seen}")
        time.sleep(interval)


def within(seconds, condition, interval=0.05):
    """Whether condition() holds within `seconds`; for the waits whose
    running out is not yet a failure (the caller says what follows)."""
    try:
        return wait_until("", condition, seconds, interval, quiet=True)
    except WaitTimeout:
        return None
