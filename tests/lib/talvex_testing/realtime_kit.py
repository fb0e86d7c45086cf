"""RealtimeKit as a desktop session has it: a system bus of the case's own,
polkit on it, and rtkit-daemon. RealtimeKit grants only to the programs of
a local active session (polkit's allow_active); without a login session, a
polkit rule of the case's grants its actions instead, in polkit's rules
folder as seen in a private mount namespace of polkit's own, so that the
machine's polkit never sees it. Needs root."""

import os
import shutil
import tempfile
from pathlib import Path

from .processes import run
from .waiting import wait_until

# The bus's configuration and polkit's rule, shared with the shell's
# RealtimeKit session (realtime_kit.sh).
DATA = Path(__file__).parent.parent / "realtime_kit"


class RealtimeKit:
    """The three, started; DBUS_SYSTEM_BUS_ADDRESS points at the bus for
    what the case starts after them. A folder of its own, which polkitd and
    rtkit-daemon reach as the users they drop to: the case's folder stays
    private."""

    def __init__(self, processes):
        self.dir = Path(tempfile.mkdtemp(prefix="talvex-realtime-kit."))
        try:
            self.start(processes)
        except BaseException:
            self.remove()
            raise

    def start(self, processes):
        self.dir.chmod(0o755)
        (self.dir / "rules").mkdir()
        shutil.copy(DATA / "50-talvex-realtime.rules", self.dir / "rules")
        config = self.dir / "system.conf"
        config.write_text((DATA / "system.conf.in").read_text().replace("@SOCKET@", str(self.dir / "system_bus_socket")))
        self.bus = processes.start("system-bus", ["sh", "-c", 'exec dbus-daemon --config-file="$0" --nofork --print-address=1 >"$1"',
                                                  config, self.dir / "address"])
        address_file = self.dir / "address"
        self.address = wait_until("the system bus's address",
                                  lambda: address_file.exists() and address_file.read_text().strip(), 10)
        os.environ["DBUS_SYSTEM_BUS_ADDRESS"] = self.address
        # The machine's polkit keeps its own rules; this one sees the case's.
        # In a release root, whose / is no mount of its own, the mounts
        # cannot be made private, and need not: the root's are private to it
        # already.
        self.polkit = processes.start("polkit", [
            "unshare", "--mount", "--propagation", "unchanged", "sh", "-c",
            'mount --make-rprivate / 2>/dev/null; mount --bind "$0" /etc/polkit-1/rules.d &&'
            " exec /usr/lib/polkit-1/polkitd --no-debug", self.dir / "rules"])
        wait_until("polkit on the case's system bus", lambda: self.has("org.freedesktop.PolicyKit1"), 20)
        # rtkit-daemon limits its own file size to nothing: its log goes
        # through a pipe.
        self.rtkit = processes.start("rtkit", ["sh", "-c", "/usr/libexec/rtkit-daemon --stderr 2>&1 | cat"])
        wait_until("RealtimeKit on the case's system bus", lambda: self.has("org.freedesktop.RealtimeKit1"), 20)

    def has(self, name):
        answer = run(["dbus-send", f"--bus={self.address}", "--print-reply", "--dest=org.freedesktop.DBus",
                      "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", f"string:{name}"], check=False)
        return "boolean true" in answer.stdout

    def grants(self):
        """The threads RealtimeKit has made real-time so far."""
        return self.rtkit.output().count("Successfully made thread")

    def report(self):
        return f"polkit: {self.polkit.tail(5)}\nrtkit: {self.rtkit.tail(5)}"

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)
