"""What every case of the desktop and sound suites has: it leads a process
group of its own, and at its end all it started, and what those started in
turn, ends with it."""

from talvex_testing.processes import end_group_processes, lead_process_group


def pytest_configure(config):
    lead_process_group()


def pytest_unconfigure(config):
    end_group_processes()
