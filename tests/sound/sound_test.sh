#!/usr/bin/env bash
# The wrong-key sound, heard for real. A PulseAudio of the test's own, with
# one null sink, runs in the session's private runtime folder; its monitor is
# recorded while the real program runs in its own Xvfb and is typed at with
# xdotool, and sox measures each stretch of the recording against the noise
# floor of a silent one. xkbevd logs every X bell, so that the fallback is
# seen too, and so is a sound that rang the X bell as well.
#   sound_test.sh CASE [TALVEX]       TALVEX defaults to $TALVEX
# CTest passes TALVEX_RENDER_BOARD and TALVEX_SEND_CLOSE, TALVEX_PICTURES
# (tests/e2e/reference_pictures.sh) and TALVEX_APP_ID.
# TALVEX_SOUND_SERVER=pipewire runs the case on PipeWire instead of
# PulseAudio (scripts/lib/sound_server.sh).
# Cases:
#   idle_beeps   x, F (shift+f) and Return between games sound within a
#                key's feedback time
#   silent_keys  Up, Down, Tab and Shift sound nothing
#   game_keys    f and j during a game sound nothing, in the warm-up or in an
#                answer window; x during the game still sounds
#   burst        30 wrong keys a second sound at once and stop with the keys
#   no_server    without a sound server the X bell rings instead, in time
#   stopped_server  with the server stopped (SIGSTOP), the first wrong key's
#                sound is lost, but every later key rings the X bell within
#                300 ms; a game keeps its timing, and a close ends the program
#                within 1 s, all while the server stays stopped
#   theme        with a settings manager (xsettingsd) naming a sound theme of
#                the test's own, the wrong key plays that theme's bell, and
#                the server's sample says so: the theme's file, media role
#                "event", the event's id and the program's desktop entry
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
[[ "$test_case" == theme ]] && server_tools+=(xsettingsd dump_xsettings)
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
# shellcheck source-path=SCRIPTDIR source=../../scripts/lib/board_reading.sh
source "$(dirname "$0")/../../scripts/lib/board_reading.sh"
# shellcheck source-path=SCRIPTDIR source=../../scripts/lib/sound_server.sh
source "$(dirname "$0")/../../scripts/lib/sound_server.sh"

readonly RATE=$SINK_RATE BYTES_PER_SECOND=$((SINK_RATE * 2))  # what the recorder writes: mono, 16 bits
# A key's feedback time: its sound starts within 300 ms of the press.
# PipeWire starts a cached sample's stream later than PulseAudio does, 160 to
# 300 ms after the press on an idle machine against PulseAudio's 80 to 160,
# so there a key's sound has twice that.
key_sound_within=0.3
[[ "$SOUND_SERVER" == pipewire ]] && key_sound_within=0.6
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
  within 30 recorded_since 0 $((BYTES_PER_SECOND / 10)) || fail "the recorder wrote nothing"
}
# recorded_since START LENGTH: whether the recording reaches past that stretch.
recorded_since() { (($(recorded_bytes) >= $1 + $2)); }

# window_rms START_BYTE SECONDS: the RMS amplitude (0 to 1) of that stretch,
# once it is recorded.
window_rms() {
  local start=$(($1 / 2 * 2)) length
  length=$(awk -v s="$2" -v b=$BYTES_PER_SECOND 'BEGIN { printf "%d", int(s * b / 2) * 2 }')
  within 30 recorded_since "$start" "$length" || fail "the recording stalled"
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
  own_bell_logged() { (($(bells_seen) > 0)); }
  wait_until 10 "bell of xkbevd's own logged" own_bell_logged
  local before
  before=$(bells_seen)
  xkbbell
  more_bells() { (($(bells_seen) > before)); }
  within 30 more_bells || fail "xkbevd sees no X bell"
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

# expect_sound LABEL [SECONDS]: sound above the floor within SECONDS (a
# key's feedback time) of the last press, and no X bell on top of it.
expect_sound() {
  local rms within=${2:-$key_sound_within}
  rms=$(window_rms "$mark_pos" "$within")
  louder "$rms" "$threshold" || {
    (($(bells_seen) > mark_bells)) && fail "$1: no sound within ${within}s (RMS $rms), the X bell rang"
    # How late it came, if at all, tells a slow sound from a lost one.
    window_rms "$mark_pos" 3 >/dev/null
    fail "$1: no sound within ${within}s (RMS $rms); within 3 s, sound from $(onset_ms) ms on"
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

# wait_for_quiet [SECONDS]: waits up to SECONDS (1.5) after the last press for
# 0.2 s of silence, once what it sounded is over, so that the next key's
# sound is one of its own rather than joined to this one.
wait_for_quiet() {
  local within=${1:-1.5} quiet=$((BYTES_PER_SECOND / 5)) end rms
  local deadline_ns=$((mark_ns + $(awk -v s="$within" 'BEGIN { printf "%d", s * 1e9 }')))
  while :; do
    end=$(recorded_bytes)
    if ((end - quiet >= mark_pos)); then
      rms=$(window_rms $((end - quiet)) 0.2)
      louder "$rms" "$threshold" || return 0
    fi
    (($(date +%s%N) < deadline_ns)) || fail "still sounding ${within}s after the last press (RMS $rms)"
    sleep 0.05
  done
}

# A game's boards, told apart by their pixels: the stimuli's (render_stimuli)
# and the blank play board. digits_seen counts the digits drawn since the
# click that started the game, each as a stimulus's board that follows
# another board; digit_board is the last one's signature.
digits_seen=0 last_board='' digit_board=''
board_now() { window_signature; }
is_stimulus() { grep -q "^$1 " "$work/stimuli"; }
shows_digit() { is_stimulus "$(board_now)"; }
shows_blank_board() { [[ "$(board_now)" == "$blank_board" ]]; }
game_boards() {
  render_stimuli "$work/stimuli"
  blank_board=$(pixels_signature "$(reference_picture play)")
}

# wait_for_digit N: waits up to 15 s for the game's N-th digit, and says how
# long after the click ($start_ns) it was seen.
wait_for_digit() {
  local want=$1 deadline=$((SECONDS + 15)) now
  while ((digits_seen < want)); do
    ((SECONDS < deadline)) || fail "no digit $want of the game within 15s ($digits_seen seen)"
    now=$(board_now)
    if [[ "$now" != "$last_board" ]] && is_stimulus "$now"; then
      digits_seen=$((digits_seen + 1))
      digit_board=$now
    fi
    last_board=$now
  done
  echo "digit $want seen $((($(date +%s%N) - start_ns) / 1000000)) ms after the click"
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

# The program's own settings and caches are kept out of the machine's, so that
# no user's sound theme or switch decides the outcome.
start_talvex() {
  local server=$1
  start_program 30 env -u PULSE_SINK QT_QPA_PLATFORM=xcb PULSE_SERVER="$server" \
    PULSE_COOKIE="$work/pulse-cookie" XDG_CONFIG_HOME="$work/config" \
    XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" "$talvex"
}

# A sound theme of the test's own, whose bell is a 660 Hz tone, named by a
# settings manager on the display, as a desktop's settings daemon names it.
readonly THEME=talvex-test THEME_TONE_HZ=660
start_settings_manager() {
  local theme_dir="$work/data/sounds/$THEME"
  mkdir -p "$theme_dir/stereo"
  printf '[Sound Theme]\nName=Talvex Test\nDirectories=stereo\n\n[stereo]\nOutputProfile=stereo\n' \
    >"$theme_dir/index.theme"
  sox -n -r $RATE -c 2 -b 16 "$theme_dir/stereo/bell-window-system.wav" \
    synth 0.3 sine $THEME_TONE_HZ vol 0.3
  printf 'Net/SoundThemeName "%s"\nNet/EnableEventSounds 1\n' "$THEME" >"$work/xsettingsd.conf"
  xsettingsd -c "$work/xsettingsd.conf" >"$work/xsettingsd.log" 2>&1 &
  on_exit "kill $! 2>/dev/null || true"
  names_theme() { dump_xsettings 2>/dev/null | grep -qx "Net/SoundThemeName \"$THEME\""; }
  wait_until 10 "settings manager naming the theme $THEME" names_theme
}

# The sample the server keeps for the program's bell, with its properties.
event_sample() {
  pactl list samples | awk '/^Sample #/ { keep = 0 } /Name: bell-window-system$/ { keep = 1 } keep'
}

start_xvfb
start_bell_watch
[[ "$test_case" == theme ]] && start_settings_manager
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
    # The first sound opens the program's connection to a server that has
    # only just started and uploads the theme's sample to it: allowed a
    # second, as in the other cases. Every key after it has a key's
    # feedback time.
    press x
    expect_sound "x first" 1
    wait_for_quiet
    for key in x shift+f Return; do
      press "$key"
      expect_sound "$key"
      wait_for_quiet
    done
    ;;
  silent_keys)
    # Allowed a second, as the first sound of stopped_server is.
    press x
    expect_sound "x first, to show that keys arrive" 1
    wait_for_quiet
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
    # Keys still reach the window after them: the silence was theirs.
    press x
    expect_sound "x last"
    ;;
  game_keys)
    # Backshift 2: two warm-up digits, in whose display keys wait for the
    # pumps after each (2.0 and 2.5 s into the game), then the first trial's
    # digit, which stands as long as its answer window, in which every key
    # is handled at once.
    expect_title "Talvex (Dual-2-Back)"
    game_boards
    press x
    expect_sound "x before the game, to show that keys arrive" 1
    wait_for_quiet
    start_ns=$(date +%s%N)
    xdotool click 1
    wait_for_digit 1
    press f j
    # Handled at the pumps before the second digit, whose drawing follows
    # them: silent from the press to a feedback time after that digit.
    wait_for_digit 2
    expect_silence "f j in the warm-up" "$(awk -v ns=$(($(date +%s%N) - mark_ns)) 'BEGIN { printf "%.2f", ns / 1e9 + 0.3 }')"
    wait_for_digit 3
    trial_board=$digit_board
    press x
    expect_sound "x in the answer window"
    press f j
    # Keys that arrive while the digit stands are handled at once.
    [[ "$(board_now)" == "$trial_board" ]] \
      || fail "the trial's digit was gone when f and j were pressed: no answer window to judge"
    expect_silence "f j in the answer window" 0.4
    ;;
  burst)
    thirty=()
    for _ in $(seq 30); do thirty+=(x); done
    mark
    xdotool key --delay 33 "${thirty[@]}"  # auto-repeat's 30 a second
    expect_sound "the burst's start"
    # One sound at most may still be under way when the keys stop; nothing
    # queued may follow it. The bell log is still read from the burst's start.
    mark_ns=$(date +%s%N) mark_pos=$(recorded_bytes)
    wait_for_quiet
    mark_pos=$(recorded_bytes)
    expect_silence "after the burst" 0.5
    press Up
    expect_title "Talvex (Dual-3-Back)"
    ;;
  no_server)
    press x
    expect_bell "x, the first"
    press x
    expect_bell "x, once the server is known to be missing"
    press Up
    expect_title "Talvex (Dual-3-Back)"
    ;;
  theme)
    press x
    expect_sound "x with the theme $THEME"
    # The theme's tone, not the default theme's bell.
    tone=$(sox -t raw -r $RATE -e signed-integer -b 16 -c 1 "$work/window.raw" -n stat 2>&1 \
      | awk '/^Rough +frequency/ { print $3 }')
    awk -v f="$tone" -v want=$THEME_TONE_HZ 'BEGIN { exit !(f > want * 0.9 && f < want * 1.1) }' \
      || fail "the sound is at ${tone} Hz, not the theme's ${THEME_TONE_HZ} Hz"
    echo "the theme's tone: ${tone} Hz"
    has_sample() { [[ -n "$(event_sample)" ]]; }
    wait_until 10 "sample of the bell in the server" has_sample
    sample=$(event_sample)
    echo "$sample"
    for property in 'media.role = "event"' 'event.id = "bell-window-system"' \
      "media.filename = \"$work/data/sounds/$THEME/stereo/bell-window-system.wav\"" \
      "application.id = \"$TALVEX_APP_ID\"" "application.icon_name = \"$TALVEX_APP_ID\"" \
      'application.name = "Talvex"'; do
      grep -qF "$property" <<<"$sample" || fail "the sample has no $property"
    done
    ;;
  stopped_server)
    # Only to show that the server plays: idle_beeps holds the first sound
    # to the feedback time, which a machine busy with other builds may miss.
    press x
    expect_sound "x with the server running" 1
    wait_for_quiet
    kill -STOP "$pulse_pid"
    on_exit 'kill -CONT "$pulse_pid" 2>/dev/null || true'
    # The first key's sound is handed to the server and stays there. A key
    # finds the sound thread stuck once it has been in the server for longer
    # than a key's feedback takes, which nothing outside shows.
    press x
    sleep 0.5
    press x
    expect_bell "x, the sound thread stuck in the stopped server"
    press Up
    expect_title "Talvex (Dual-3-Back)"
    press Down
    expect_title "Talvex (Dual-2-Back)"

    # A game with wrong keys in its warm-up, whose bells ring at the pump 2 s
    # in, right after the first digit's cell is cleared. The next digit is
    # due at 2.5 s; a thread held by the stopped server would never draw it.
    # The deadlines leave room for a screenshot's own time on a busy machine.
    game_boards
    start_ns=$(date +%s%N)
    xdotool click 1
    ms() { echo $((start_ns + $1 * 1000000)); }
    since_click() { echo $((($(date +%s%N) - start_ns) / 1000000)); }
    until shows_digit; do (($(date +%s%N) < $(ms 1000))) || fail "no digit by 1 s"; done
    press x x
    until shows_blank_board; do (($(date +%s%N) < $(ms 3000))) || fail "the first digit still shown at 3 s"; done
    echo "game: the first digit's cell clear after $(since_click) ms"
    until shows_digit; do (($(date +%s%N) < $(ms 4000))) || fail "no second digit by 4 s: the game fell behind"; done
    echo "game: the second digit after $(since_click) ms (due at 2500)"
    (($(bells_seen) > mark_bells)) || fail "the keys in the warm-up rang no X bell"
    wait_for_result >/dev/null

    send_close
    wait_for_exit 1
    echo "closed within 1 s, the server still stopped"
    echo "PASS ($test_case)"
    exit 0
    ;;
  *) fail "unknown case" ;;
esac
kill -0 "$app_pid" 2>/dev/null || fail "the program ended"
echo "PASS ($test_case)"
