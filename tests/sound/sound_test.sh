#!/usr/bin/env bash
# The wrong-key sound, heard for real. A PulseAudio of the test's own, with
# one null sink, runs in the session's private runtime folder; its monitor is
# recorded while the real program runs in its own Xvfb and is typed at with
# xdotool, and sox measures each stretch of the recording against the noise
# floor of a silent one. xkbevd logs every X bell, so that the fallback is
# seen too, and so is a sound that rang the X bell as well.
#   sound_test.sh CASE [TALVEX]       TALVEX defaults to $TALVEX
# CTest passes TALVEX_RENDER_BOARD and TALVEX_SEND_CLOSE for stopped_server.
# TALVEX_SOUND_SERVER=pipewire runs the case on PipeWire instead of
# PulseAudio (scripts/lib/sound_server.sh).
# Cases:
#   idle_beeps   x, F (shift+f) and Return between games sound within 300 ms
#   silent_keys  Up, Down, Tab and Shift sound nothing
#   game_keys    f and j during a game sound nothing, in the warm-up or in an
#                answer window; x during the game still sounds
#   burst        30 wrong keys a second sound at once and stop with the keys
#   no_server    without a sound server the X bell rings instead, in time
#   stopped_server  with the server stopped (SIGSTOP), the first wrong key's
#                sound is lost, but every later key rings the X bell within
#                300 ms; a game keeps its timing, and a close ends the program
#                within 1 s, all while the server stays stopped
# Without the sound tools, which scripts/install-deps installs, it fails.
set -euo pipefail

test_case=${1:-}
talvex=${2:-${TALVEX:-}}
if [[ -z "$test_case" || ! -x "$talvex" ]]; then
  echo "usage: sound_test.sh CASE TALVEX" >&2
  exit 2
fi

missing=()
server_tools=(pulseaudio)
[[ "${TALVEX_SOUND_SERVER:-}" == pipewire ]] && server_tools=(pipewire wireplumber pipewire-pulse dbus-daemon)
for tool in "${server_tools[@]}" pactl parec pacat sox xkbevd xkbbell xdotool xprop Xvfb xdpyinfo; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
# What the program needs to reach the server and to find a sound, by package.
compgen -G '/usr/lib/*/libcanberra-0.30/libcanberra-pulse.so' >/dev/null \
  || missing+=(libcanberra-pulse)
[[ -f /usr/share/sounds/freedesktop/index.theme ]] || missing+=(sound-theme-freedesktop)
if ((${#missing[@]} > 0)); then
  echo "FAIL ($test_case): missing ${missing[*]} (scripts/install-deps test installs them)" >&2
  exit 1
fi

# shellcheck source-path=SCRIPTDIR source=../../scripts/lib/x_session.sh
source "$(dirname "$0")/../../scripts/lib/x_session.sh"
# shellcheck source-path=SCRIPTDIR source=../../scripts/lib/sound_server.sh
source "$(dirname "$0")/../../scripts/lib/sound_server.sh"

readonly RATE=$SINK_RATE BYTES_PER_SECOND=$((SINK_RATE * 2))  # what the recorder writes: mono, 16 bits
recorder_pid='' bell_watch_pid=''
mark_pos=0 mark_bells=0 mark_ns=0 threshold=''

# Ends the recorder and the bell watcher before the session's own end waits
# for every child and removes $work, which holds their files.
stop_sound_tools() {
  local pid
  for pid in "$recorder_pid" "$bell_watch_pid"; do
    [[ -n "$pid" ]] || continue
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
on_exit stop_sound_tools
show_logs() {
  local log
  for log in pulse pulse-pipewire pulse-wireplumber parec xkbevd talvex; do
    [[ -s "$work/$log.log" ]] && { echo "--- $log.log"; tail -n 5 "$work/$log.log"; }
  done
  return 0
}
on_fail show_logs

recorded_bytes() { if [[ -f "$work/rec.raw" ]]; then stat -c %s "$work/rec.raw"; else echo 0; fi; }

# Records the sink's monitor. Small fragments keep the file within a few
# hundredths of a second of the sound, so a stretch that starts where the file
# ended at a key press starts at most that much before the press.
start_recorder() {
  parec -d talvex_test.monitor --raw --format=s16le --rate=$RATE --channels=1 \
    --latency-msec=10 >"$work/rec.raw" 2>"$work/parec.log" &
  recorder_pid=$!
  for _ in $(seq 100); do
    (($(recorded_bytes) >= BYTES_PER_SECOND / 10)) && return 0
    sleep 0.05
  done
  fail "the recorder wrote nothing"
}

# window_rms START_BYTE SECONDS: the RMS amplitude (0 to 1) of that stretch,
# once it is recorded.
window_rms() {
  local start=$(($1 / 2 * 2)) length
  length=$(awk -v s="$2" -v b=$BYTES_PER_SECOND 'BEGIN { printf "%d", int(s * b / 2) * 2 }')
  for _ in $(seq 100); do
    (($(recorded_bytes) >= start + length)) && break
    sleep 0.05
  done
  (($(recorded_bytes) >= start + length)) || fail "the recording stalled"
  tail -c +$((start + 1)) "$work/rec.raw" | head -c "$length" >"$work/window.raw"
  sox -t raw -r $RATE -e signed-integer -b 16 -c 1 "$work/window.raw" -n stat 2>&1 \
    | awk '/^RMS +amplitude/ { print $3 }'
}

# How far into the last window the sound first rises above the threshold, in
# ms. The window starts where the file stood at the press, which is behind the
# sound by the recorder's latency: the figure errs on the long side.
onset_ms() {
  od -An -v -t d2 -w2 "$work/window.raw" | awk -v t="$threshold" -v r=$RATE '
    { if ($1 > t * 32768 || -$1 > t * 32768) { printf "%d", (NR - 1) * 1000 / r; found = 1; exit } }
    END { if (!found) printf "none" }'
}

louder() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

# The noise floor of a second in which nothing plays; a stretch counts as
# sound above four times its RMS, and never below -50 dBFS.
measure_noise_floor() {
  local start floor
  start=$(recorded_bytes)
  floor=$(window_rms "$start" 1)
  threshold=$(awk -v f="$floor" 'BEGIN { t = 4 * f; if (t < 0.003) t = 0.003; print t }')
  echo "noise floor: RMS $floor, threshold $threshold"
}

# The recorder must hear what the sink plays, or silence would prove nothing.
check_recorder_hears() {
  local start rms
  sox -n -r $RATE -c 1 -b 16 -e signed-integer -t raw "$work/tone.raw" synth 0.2 sine 1000 vol 0.3
  start=$(recorded_bytes)
  pacat --playback --raw --format=s16le --rate=$RATE --channels=1 "$work/tone.raw"
  rms=$(window_rms "$start" 0.6)
  louder "$rms" "$threshold" || fail "the recorder does not hear a test tone (RMS $rms)"
}

bells_seen() { if [[ -f "$work/bells" ]]; then wc -l <"$work/bells"; else echo 0; fi; }

# Logs each X bell's time in ns. xkbevd notes a bell of its own as it starts,
# so the watcher counts as ready once a probe bell after that is logged.
start_bell_watch() {
  printf 'Bell() shell "date +%%s%%N >> %s/bells"\n' "$work" >"$work/xkbevd.cf"
  xkbevd -cfg "$work/xkbevd.cf" >"$work/xkbevd.log" 2>&1 &
  bell_watch_pid=$!
  sleep 0.5
  local before
  before=$(bells_seen)
  xkbbell
  for _ in $(seq 60); do
    (($(bells_seen) > before)) && return 0
    sleep 0.05
  done
  fail "xkbevd sees no X bell"
}

# Notes where the recording and the bell log stand, for the next expect_*.
mark() {
  mark_pos=$(recorded_bytes)
  mark_bells=$(bells_seen)
  mark_ns=$(date +%s%N)
}

# press KEY...: types the keys, as xdotool names them, after a mark.
press() {
  mark
  xdotool key --delay 20 "$@"
}

no_new_bell() {
  (($(bells_seen) == mark_bells)) || fail "$1: the X bell rang"
}

# expect_sound LABEL [SECONDS]: sound above the floor within SECONDS (0.3,
# a key's feedback time) of the last press, and no X bell on top of it.
expect_sound() {
  local rms within=${2:-0.3}
  rms=$(window_rms "$mark_pos" "$within")
  louder "$rms" "$threshold" || {
    (($(bells_seen) > mark_bells)) && fail "$1: no sound within ${within}s (RMS $rms), the X bell rang"
    fail "$1: no sound within ${within}s (RMS $rms)"
  }
  no_new_bell "$1"
  echo "$1: sound within ${within}s, from $(onset_ms) ms on, RMS $rms"
}

# expect_silence LABEL SECONDS: neither sound nor X bell for that long after
# the last press.
expect_silence() {
  local rms
  rms=$(window_rms "$mark_pos" "$2")
  louder "$rms" "$threshold" && fail "$1: sound within ${2}s (RMS $rms)"
  no_new_bell "$1"
  echo "$1: silent for ${2}s, RMS $rms"
}

# expect_bell LABEL: an X bell within 300 ms of the last press.
expect_bell() {
  for _ in $(seq 20); do
    (($(bells_seen) > mark_bells)) && break
    sleep 0.05
  done
  (($(bells_seen) > mark_bells)) || fail "$1: no X bell within 1 s"
  local rang delay_ms
  rang=$(sed -n "$((mark_bells + 1))p" "$work/bells")
  delay_ms=$(((rang - mark_ns) / 1000000))
  ((delay_ms <= 300)) || fail "$1: the X bell rang after $delay_ms ms"
  echo "$1: X bell after $delay_ms ms"
}

# sleep_until NS: sleeps until that time of the clock date +%s%N reads.
sleep_until() {
  local now
  now=$(date +%s%N)
  if (($1 > now)); then sleep "$(awk -v d=$(($1 - now)) 'BEGIN { printf "%.3f", d / 1e9 }')"; fi
}

# The program's own settings and caches are kept out of the machine's, so that
# no user's sound theme or switch decides the outcome.
start_talvex() {
  local server=$1
  start_program 5 env -u PULSE_SINK QT_QPA_PLATFORM=xcb PULSE_SERVER="$server" \
    PULSE_COOKIE="$work/pulse-cookie" XDG_CONFIG_HOME="$work/config" \
    XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" "$talvex"
}

start_xvfb
start_bell_watch
if [[ "$test_case" == no_server ]]; then
  # A socket with nothing behind it: the program must not find, or start, any
  # other server.
  start_talvex "unix:$work/no-server/native"
else
  start_sound_server
  start_recorder
  start_talvex "$PULSE_SERVER"
  measure_noise_floor
  check_recorder_hears
fi

case "$test_case" in
  idle_beeps)
    for key in x shift+f Return; do
      press "$key"
      expect_sound "$key"
      sleep 0.5
    done
    ;;
  silent_keys)
    press x
    expect_sound "x first, to show that keys arrive"
    sleep 0.5
    press Up
    expect_silence Up 0.6
    expect_title "Talvex (Dual-3-Back)"
    press Down
    expect_silence Down 0.6
    expect_title "Talvex (Dual-2-Back)"
    for key in Tab shift; do
      press "$key"
      expect_silence "$key" 0.6
    done
    ;;
  game_keys)
    # Backshift 2: two warm-up stimuli of 2.5 s, in which keys wait for the
    # pumps at 2.0 and 2.5 s, then the first answer window from 5.0 to 7.0 s,
    # in which every key is handled at once.
    expect_title "Talvex (Dual-2-Back)"
    press x
    expect_sound "x before the game"
    sleep 0.5
    start_ns=$(date +%s%N)
    xdotool click 1
    ms() { echo $((start_ns + $1 * 1000000)); }
    sleep_until "$(ms 500)"
    press f j
    expect_silence "f j in the warm-up" 2.4
    sleep_until "$(ms 5300)"
    press x
    expect_sound "x in the answer window"
    sleep_until "$(ms 5800)"
    press f
    expect_silence "f in the answer window" 0.45
    sleep_until "$(ms 6350)"
    press j
    expect_silence "j in the answer window" 0.45
    ;;
  burst)
    thirty=()
    for _ in $(seq 30); do thirty+=(x); done
    mark
    xdotool key --delay 33 "${thirty[@]}"  # auto-repeat's 30 a second
    end_ns=$(date +%s%N)
    expect_sound "the burst's start"
    # One sound at most may still be under way when the keys stop; nothing
    # queued may follow it. The bell log is still read from the burst's start.
    sleep_until $((end_ns + 350000000))
    mark_pos=$(recorded_bytes)
    expect_silence "after the burst" 0.5
    press Up
    expect_title "Talvex (Dual-3-Back)"
    ;;
  no_server)
    press x
    expect_bell "x, the first"
    sleep 0.5
    press x
    expect_bell "x, once the server is known to be missing"
    sleep 0.5
    press Up
    expect_title "Talvex (Dual-3-Back)"
    ;;
  stopped_server)
    # Only to show that the server plays: idle_beeps holds the first sound
    # to the feedback time, which a machine busy with other builds may miss.
    press x
    expect_sound "x with the server running" 1
    sleep 0.5
    kill -STOP "$pulse_pid"
    on_exit 'kill -CONT "$pulse_pid" 2>/dev/null || true'
    # The first key's sound is handed to the server and stays there.
    press x
    sleep 0.5
    press x
    expect_bell "x, the sound thread stuck in the stopped server"
    sleep 0.5
    press Up
    expect_title "Talvex (Dual-3-Back)"
    press Down
    expect_title "Talvex (Dual-2-Back)"

    # A game with wrong keys in its warm-up, whose bells ring at the pump 2 s
    # in, right after the first digit's cell is cleared. The next digit is
    # due at 2.5 s; a thread held by the stopped server would never draw it.
    # The deadlines leave room for a screenshot's own time on a busy machine.
    "$TALVEX_RENDER_BOARD" play "$work/empty.png"
    start_ns=$(date +%s%N)
    xdotool click 1
    ms() { echo $((start_ns + $1 * 1000000)); }
    sleep_until "$(ms 300)"
    press x x
    shows_digit() { screenshot "$work/now.png"; [[ "$(differing "$work/now.png" "$work/empty.png")" != 0 ]]; }
    sleep_until "$(ms 1000)"
    shows_digit || fail "no digit at 1 s"
    until ! shows_digit; do (($(date +%s%N) < $(ms 3000))) || fail "the first digit still shown at 3 s"; done
    echo "game: the first digit's cell clear after $((($(date +%s%N) - start_ns) / 1000000)) ms"
    until shows_digit; do (($(date +%s%N) < $(ms 4000))) || fail "no second digit by 4 s: the game fell behind"; done
    echo "game: the second digit after $((($(date +%s%N) - start_ns) / 1000000)) ms (due at 2500)"
    (($(bells_seen) > mark_bells)) || fail "the keys in the warm-up rang no X bell"
    wait_for_result >/dev/null

    "$TALVEX_SEND_CLOSE" "$window"
    wait_for_exit 1
    echo "closed within 1 s, the server still stopped"
    echo "PASS ($test_case)"
    exit 0
    ;;
  *) fail "unknown case" ;;
esac
kill -0 "$app_pid" 2>/dev/null || fail "the program ended"
echo "PASS ($test_case)"
