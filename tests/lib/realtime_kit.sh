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
  # The bus's configuration and polkit's rule, shared with the pytest
  # suites' RealtimeKit session (talvex_testing/realtime_kit.py).
  local data
  data=$(dirname "${BASH_SOURCE[0]}")/realtime_kit
  sed "s|@SOCKET@|$kit/system_bus_socket|" "$data/system.conf.in" >"$kit/system.conf"
  cp "$data/50-talvex-realtime.rules" "$kit/rules/"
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
