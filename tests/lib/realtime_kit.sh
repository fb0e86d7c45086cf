# shellcheck shell=bash
# Sourced by the cases and benchmarks that run the program with real time
# granted as a desktop session grants it: a system bus of the case's own,
# polkit on it, and rtkit-daemon. RealtimeKit grants only to the programs
# of a local active session (polkit's allow_active); without a login
# session, a polkit rule of the case's grants its actions instead, in
# polkit's rules folder as seen in a private mount namespace of polkit's
# own, so that the machine's polkit never sees it. Needs root: a case
# without it is skipped (status 77); source case.sh first.

# start_realtime_kit: starts the three and points DBUS_SYSTEM_BUS_ADDRESS
# at the bus, for what the case starts after it.
start_realtime_kit() {
  if [[ "$(id -u)" -ne 0 ]]; then
    echo "SKIP: RealtimeKit's session needs root"
    exit 77
  fi
  # A folder of its own, which polkitd and rtkit-daemon reach as the users
  # they drop to: the case's folder is its runtime folder, which stays
  # private.
  kit=$(mktemp -d /tmp/talvex-realtime-kit.XXXXXXXX)
  on_exit 'rm -rf "$kit"'
  chmod 755 "$kit"
  mkdir "$kit/rules"
  cat >"$kit/system.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <auth>EXTERNAL</auth>
  <listen>unix:path=$kit/system_bus_socket</listen>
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
EOF
  cat >"$kit/rules/50-talvex-realtime.rules" <<'EOF'
// As polkit's allow_active grants them to a local desktop session.
polkit.addRule(function(action, subject) {
  if (action.id.indexOf("org.freedesktop.RealtimeKit1.") == 0) return polkit.Result.YES;
});
EOF
  dbus-daemon --config-file="$kit/system.conf" --nofork --print-address=1 >"$kit/address" \
    2>"$kit/bus.log" &
  wait_until 10 "the system bus's address" test -s "$kit/address"
  export DBUS_SYSTEM_BUS_ADDRESS
  DBUS_SYSTEM_BUS_ADDRESS=$(head -1 "$kit/address")
  on_fail 'echo "polkit: $(tail -5 "$kit/polkit.log")"; echo "rtkit: $(tail -5 "$kit/rtkit.log")"'
  # The machine's polkit keeps its own rules; this one sees the case's. In
  # a release root, whose / is no mount of its own, the mounts cannot be
  # made private, and need not: the root's are private to it already.
  unshare --mount --propagation unchanged bash -c \
    'mount --make-rprivate / 2>/dev/null; mount --bind "$0" /etc/polkit-1/rules.d &&
     exec /usr/lib/polkit-1/polkitd --no-debug' \
    "$kit/rules" >"$kit/polkit.log" 2>&1 &
  wait_until 20 "polkit on the case's system bus" bus_has org.freedesktop.PolicyKit1
  # rtkit-daemon limits its own file size to nothing: its log goes through
  # a pipe.
  { /usr/libexec/rtkit-daemon --stderr 2>&1 | cat >"$kit/rtkit.log"; } &
  wait_until 20 "RealtimeKit on the case's system bus" bus_has org.freedesktop.RealtimeKit1
}

# bus_has NAME: whether NAME has an owner on the case's system bus.
bus_has() {
  dbus-send --bus="$DBUS_SYSTEM_BUS_ADDRESS" --print-reply --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null \
    | grep -q 'boolean true'
}

# realtime_grants: the number of threads RealtimeKit has made real-time so
# far, from its log.
realtime_grants() {
  grep -c 'Successfully made thread' "$kit/rtkit.log" || true
}
