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

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <auth>EXTERNAL</auth>
  <listen>unix:path={socket}</listen>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Introspectable"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Properties"/>
  </policy>
  <!-- The services' own rules: who may own their names and call them. -->
  <includedir>/usr/share/dbus-1/system.d</includedir>
</busconfig>
"""

RULE = """// As polkit's allow_active grants them to a local desktop session.
polkit.addRule(function(action, subject) {
  if (action.id.indexOf("org.freedesktop.RealtimeKit1.") == 0) return polkit.Result.YES;
});
"""


class RealtimeKit:
    """The three, started; DBUS_SYSTEM_BUS_ADDRESS points at the bus for
    what the case starts after them. A folder of its own, which polkitd and
    rtkit-daemon reach as the users they drop to: the case's folder stays
    private."""

    def __init__(self, processes):
        self.dir = Path(tempfile.mkdtemp(prefix="talvex-realtime-kit."))
        self.dir.chmod(0o755)
        (self.dir / "rules").mkdir()
        (self.dir / "rules" / "50-talvex-realtime.rules").write_text(RULE)
        config = self.dir / "system.conf"
        config.write_text(BUS_CONFIG.format(socket=self.dir / "system_bus_socket"))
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
