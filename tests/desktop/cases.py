"""The desktop cases, from the one table of them (cases.table)."""

import functools
from dataclasses import dataclass
from pathlib import Path

TABLE = Path(__file__).with_name("cases.table")
RELEASE_OF = {"bookworm": "12", "trixie": "13", "forky": "14"}


@dataclass(frozen=True)
class Case:
    session: str
    display: str  # x11, xwayland, wayland, scaled, scaled-by-system, ...
    scale: str  # "1" but for the scaled displays
    releases: tuple

    @property
    def name(self):
        scaled = f".{self.scale}" if self.scaled else ""
        return f"{self.session}.{self.display}{scaled}"

    @property
    def scaled(self):
        return self.display.startswith("scaled")

    @property
    def scale_value(self):
        return float(self.scale)


@functools.cache
def all_cases():
    """Every case, the same objects on every call: pytest keeps a case's
    session for all its checks only while its parameter is the same
    object."""
    cases = []
    for line in TABLE.read_text().splitlines():
        fields = line.split("#", 1)[0].split()
        if not fields:
            continue
        session, display, *rest = fields
        scales = [f[1:] for f in rest if f.startswith("@")]
        releases = tuple(f for f in rest if not f.startswith("@"))
        if not display.startswith("scaled"):
            scales = ["1"]
        for scale in scales or ["1", "1.5", "2"]:
            cases.append(Case(session, display, scale, releases))
    return tuple(cases)


def this_release():
    """The Debian release of this machine, or None where it is none these
    tests know (then every case is for it)."""
    try:
        for line in Path("/etc/os-release").read_text().splitlines():
            if line.startswith("VERSION_CODENAME="):
                return RELEASE_OF.get(line.split("=", 1)[1].strip().strip('"'))
    except OSError:
        pass
    return None
