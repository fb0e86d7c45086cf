"""The sound cases' fixtures: a folder, an Xvfb and the programs of the
case's own, ended whatever happened."""

import os
import shutil
import tempfile
from pathlib import Path

import pytest

from talvex_testing.processes import Processes, end_group_processes
from talvex_testing.xdisplay import start_xvfb


@pytest.fixture
def work(request):
    folder = Path(tempfile.mkdtemp(prefix=f"talvex-sound-{request.node.name}."))
    yield folder
    shutil.rmtree(folder, ignore_errors=True)


@pytest.fixture
def processes(work, request):
    started = Processes(work)
    yield started
    if request.session.testsfailed:
        for program in started.programs:
            print(f"--- {program.name}.log\n{program.tail(5)}")
    started.end_all()
    # What those started in turn, before the case's folder goes.
    end_group_processes()


@pytest.fixture
def display(work, processes):
    saved = dict(os.environ)
    os.environ["DISPLAY"] = start_xvfb(processes)
    os.environ["XDG_RUNTIME_DIR"] = str(work)
    yield os.environ["DISPLAY"]
    os.environ.clear()
    os.environ.update(saved)
