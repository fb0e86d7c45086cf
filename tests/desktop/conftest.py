"""The desktop cases' fixtures. Each check is a test function of the file
for its display (test_x11_window.py, test_native_window.py,
test_scaled_session.py), parametrised by the cases of cases.table that have
that display; --case names one, as CTest runs each. A case's session starts
once for all its checks, which go on from the state the one before left,
and ends, with all the case started, whatever happened."""

import os
import shutil
import sys
import tempfile
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).parent))

from cases import all_cases, this_release  # noqa: E402
from sessions import session_class  # noqa: E402
from talvex_testing.processes import Processes, end_group_processes  # noqa: E402


def pytest_addoption(parser):
    parser.addoption("--case", help="the one case to run, as CTest names it without desktop.")


def pytest_generate_tests(metafunc):
    if "case" not in metafunc.fixturenames:
        return
    displays = metafunc.module.DISPLAYS
    wanted = metafunc.config.getoption("case")
    release = this_release()
    cases = [
        c
        for c in all_cases()
        if any(c.display == d or c.display.startswith(d + "-") for d in displays)
        and (c.name == wanted if wanted else release is None or release in c.releases)
    ]
    metafunc.parametrize("case", cases, ids=[c.name for c in cases], scope="module")


@pytest.fixture(scope="module")
def work(case):
    folder = Path(tempfile.mkdtemp(prefix=f"talvex-{case.name}."))
    yield folder
    shutil.rmtree(folder, ignore_errors=True)


@pytest.fixture(scope="module")
def processes(work):
    started = Processes(work)
    yield started
    started.end_all()
    # What those started in turn, before the case's folder goes.
    end_group_processes()


@pytest.fixture(scope="module")
def session(case, work, processes, request):
    """The case's desktop, on a home, runtime folder and session bus of its
    own, as in a desktop session: that keeps its settings out of the
    machine's."""
    saved = dict(os.environ)
    home = work / "home"
    home.mkdir()
    os.environ.update(HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"))
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"):
        os.environ.pop(name, None)
    desktop = None
    try:
        desktop = session_class(case.session)(case, work, processes)
        desktop.start()
        yield desktop
    finally:
        if desktop:
            if request.session.testsfailed:
                print(f"--- {case.name}: the session's log\n{desktop.log_tail()}", file=sys.stderr)
            desktop.end()
        os.environ.clear()
        os.environ.update(saved)
