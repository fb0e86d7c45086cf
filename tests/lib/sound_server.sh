# shellcheck shell=bash
# Sourced after x_session.sh by the scripts that need a sound server of their
# own, with one null sink, "talvex_test", whose PulseAudio socket lies in the
# session's private runtime folder: PulseAudio, or with
# TALVEX_SOUND_SERVER=pipewire PipeWire with WirePlumber and pipewire-pulse,
# as Debian 13's desktops run it. It is stopped at exit.
pulse_pid=''           # the process that serves the PulseAudio socket
sound_server_pids=()   # every process of the server, the newest last
readonly SOUND_SERVER=${TALVEX_SOUND_SERVER:-pulseaudio}
# The sink's sample rate, which a recording of its monitor takes too.
readonly SINK_RATE=48000

# The server's answers are bounded like the X clients' (x_session.sh): a
# server that stalls fails the step that asked it.
pactl() { bounded "$CLIENT_SECONDS" pactl "$@"; }

# The server's runtime folder is the session's ($XDG_RUNTIME_DIR=$work), its
# home a folder of its own: nothing of the machine's user is read or written.
# As root, PulseAudio only warns unless told --system; the session bus is
# pointed at nothing so that it neither finds the machine's nor starts one,
# and DISPLAY is hidden from it for the same reason.
start_sound_server() {
  case "$SOUND_SERVER" in
    pulseaudio) start_pulseaudio ;;
    pipewire) start_pipewire ;;
    *) fail "unknown sound server $SOUND_SERVER" ;;
  esac
  on_exit stop_sound_server
  export PULSE_SERVER="unix:$work/pulse/native" PULSE_COOKIE="$work/pulse-cookie"
  within 30 answers_or_ended || true
  pactl info >/dev/null 2>&1 || fail "the sound server did not start: $(tail -n 3 "$work"/pulse*.log)"
  if [[ "$SOUND_SERVER" == pipewire ]]; then
    pactl load-module module-null-sink sink_name=talvex_test rate=$SINK_RATE >/dev/null \
      || fail "pipewire-pulse made no null sink"
  fi
  # The session manager picks its default sink on its own time.
  within 30 null_sink_default || fail "the null sink did not become the default"
}
answers_or_ended() { pactl info >/dev/null 2>&1 || ! kill -0 "$pulse_pid" 2>/dev/null; }
null_sink_default() {
  pactl set-default-sink talvex_test 2>/dev/null
  [[ "$(pactl get-default-sink 2>/dev/null)" == talvex_test ]]
}

start_pulseaudio() {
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
  sound_server_pids=("$pulse_pid")
}

# PipeWire, its session manager and its PulseAudio server, in the session's
# runtime folder, with a bus of their own: WirePlumber links no stream
# without one.
start_pipewire() {
  mkdir -p "$work/pipewire-home"
  local environment=(env -u DISPLAY -u PULSE_SERVER HOME="$work/pipewire-home"
    XDG_CONFIG_HOME="$work/pipewire-home/config" XDG_RUNTIME_DIR="$work"
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/pipewire-bus")
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/pipewire-bus" \
    >"$work/pulse-bus.log" 2>&1 &
  sound_server_pids=($!)
  within 30 test -S "$work/pipewire-bus" || true
  "${environment[@]}" pipewire >"$work/pulse-pipewire.log" 2>&1 &
  sound_server_pids+=($!)
  within 30 test -S "$work/pipewire-0" || true
  "${environment[@]}" wireplumber >"$work/pulse-wireplumber.log" 2>&1 &
  sound_server_pids+=($!)
  "${environment[@]}" pipewire-pulse >"$work/pulse.log" 2>&1 &
  pulse_pid=$!
  sound_server_pids+=("$pulse_pid")
}

stop_sound_server() {
  local i pid
  for ((i = ${#sound_server_pids[@]} - 1; i >= 0; i--)); do
    pid=${sound_server_pids[i]}
    kill -CONT "$pid" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  sound_server_pids=()
  pulse_pid=''
}
