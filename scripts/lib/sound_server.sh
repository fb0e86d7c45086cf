# Sourced after x_session.sh by the scripts that need a sound server of their
# own: a PulseAudio with one null sink, "talvex_test", whose socket lies in
# the session's private runtime folder. It is stopped at exit.
pulse_pid=''
# The sink's sample rate, which a recording of its monitor takes too.
readonly SINK_RATE=48000

# The server's runtime folder is the session's ($XDG_RUNTIME_DIR=$work), its
# home a folder of its own: nothing of the machine's user is read or written.
# As root, PulseAudio only warns unless told --system; the session bus is
# pointed at nothing so that it neither finds the machine's nor starts one,
# and DISPLAY is hidden from it for the same reason.
start_sound_server() {
  mkdir -p "$work/pulse-home" "$work/pulse"
  chmod 700 "$work/pulse"
  env -u DISPLAY -u PULSE_SERVER HOME="$work/pulse-home" XDG_CONFIG_HOME="$work/pulse-home/config" \
    XDG_RUNTIME_DIR="$work" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
    pulseaudio -n --daemonize=no --use-pid-file=no --exit-idle-time=-1 --disallow-exit \
    --realtime=no --high-priority=no --log-target=stderr \
    -L "module-null-sink sink_name=talvex_test rate=$SINK_RATE" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$work/pulse/native" \
    >"$work/pulse.log" 2>&1 &
  pulse_pid=$!
  on_exit stop_sound_server
  export PULSE_SERVER="unix:$work/pulse/native" PULSE_COOKIE="$work/pulse-cookie"
  for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && return 0
    kill -0 "$pulse_pid" 2>/dev/null || break
    sleep 0.05
  done
  fail "the sound server did not start: $(tail -n 3 "$work/pulse.log")"
}

stop_sound_server() {
  [[ -n "$pulse_pid" ]] || return 0
  kill "$pulse_pid" 2>/dev/null || true
  wait "$pulse_pid" 2>/dev/null || true
  pulse_pid=''
}
