"""The wrong-key sound, heard for real. A sound server of the case's own,
with one null sink, runs in the case's private runtime folder; its monitor
is recorded while the real program runs in its own Xvfb and is typed at
with xdotool, and each stretch of the recording is measured against the
noise floor of a silent one. xkbevd logs every X bell, so that the
fallback is seen too, and so is a sound that rang the X bell as well.
TALVEX_SOUND_SERVER=pipewire runs the cases on PipeWire instead of
PulseAudio. CTest passes TALVEX, TALVEX_SEND_CLOSE, TALVEX_PICTURES
(tests/e2e/reference_pictures.sh) and TALVEX_APP_ID."""

import os
import shutil
import time
import wave
from glob import glob
from pathlib import Path

import pytest

from talvex_testing.pictures import load, signature
from talvex_testing.processes import run
from talvex_testing.sound_server import (BYTES_PER_SECOND, RATE, Recording, SoundServer, main_frequency, onset_ms,
                                         play, rms, tone)
from talvex_testing.waiting import wait_until, within
from talvex_testing.xdisplay import XDisplay, move_pointer_into, xdotool, xsettings

SERVER = os.environ.get("TALVEX_SOUND_SERVER", "pulseaudio")
# A key's feedback time: its sound starts within 300 ms of the press.
# PipeWire starts a cached sample's stream later than PulseAudio does, 160
# to 300 ms after the press on an idle machine against PulseAudio's 80 to
# 160, so there a key's sound has twice that.
KEY_SOUND_WITHIN = 0.6 if SERVER == "pipewire" else 0.3
# A sound theme of the test's own, whose bell is a 660 Hz tone, named by a
# settings manager on the display, as a desktop's settings daemon names it.
THEME, THEME_TONE_HZ = "talvex-test", 660


@pytest.fixture(autouse=True)
def sound_tools():
    """Without the sound tools, which scripts/install-deps installs, the
    cases fail."""
    tools = ["pulseaudio"] if SERVER == "pulseaudio" else ["pipewire", "wireplumber", "pipewire-pulse", "dbus-daemon"]
    missing = [t for t in tools + ["xsettingsd", "pactl", "parec", "pacat", "xkbevd", "xkbbell", "xdotool", "Xvfb"]
               if not shutil.which(t)]
    # What the program needs to reach the server and to find a sound.
    if not glob("/usr/lib/*/libcanberra-0.30/libcanberra-pulse.so"):
        missing.append("libcanberra-pulse")
    if not Path("/usr/share/sounds/freedesktop/index.theme").exists():
        missing.append("sound-theme-freedesktop")
    assert not missing, f"missing {' '.join(missing)} (scripts/install-deps test installs them)"


class Bells:
    """Each X bell's time in ns, as xkbevd logs it. xkbevd notes a bell of
    its own as it starts, so the watch counts as ready once a probe bell
    after that is logged."""

    def __init__(self, work, processes):
        self.log = work / "bells"
        config = work / "xkbevd.cf"
        config.write_text(f'Bell() shell "date +%s%N >> {self.log}"\n')
        processes.start("xkbevd", ["xkbevd", "-cfg", config])
        wait_until("bell of xkbevd's own logged", lambda: self.count() > 0, 10)
        before = self.count()
        run(["xkbbell"])
        assert within(30, lambda: self.count() > before), "xkbevd sees no X bell"

    def times(self):
        return [int(t) for t in self.log.read_text().split()] if self.log.exists() else []

    def count(self):
        return len(self.times())


class Talvex:
    """The program in its Xvfb, its window focused, with its own settings
    and caches kept out of the machine's, so that no user's sound theme or
    switch decides the outcome."""

    def __init__(self, work, processes, server_address):
        environment = {k: v for k, v in os.environ.items() if k != "PULSE_SINK"}
        environment.update(QT_QPA_PLATFORM="xcb", PULSE_SERVER=server_address,
                           PULSE_COOKIE=str(work / "pulse-cookie"), XDG_CONFIG_HOME=str(work / "config"),
                           XDG_CACHE_HOME=str(work / "cache"), XDG_DATA_HOME=str(work / "data"))
        self.program = processes.start("talvex", [os.environ["TALVEX"]], env=environment)
        self.xd = XDisplay()
        self.window = wait_until("the program's window", lambda: self.xd.find_window("Talvex ("), 30,
                                 last=lambda: self.program.tail(5))
        move_pointer_into(self.xd, self.window)
        pictures = Path(os.environ["TALVEX_PICTURES"])
        self.stimuli = {line.split()[0] for line in (pictures / "stimuli.txt").read_text().splitlines()}
        self.results = dict(line.split() for line in (pictures / "results.txt").read_text().splitlines())
        self.blank = signature(load(pictures / "play.png"))
        self.digits_seen, self.last_board, self.digit_board = 0, None, None

    def board(self):
        return signature(self.xd.pixels(self.window))

    def shows_digit(self):
        return self.board() in self.stimuli

    def expect_title(self, title):
        if not within(10, lambda: self.xd.title(self.window) == title):
            pytest.fail(f"the title is {self.xd.title(self.window)!r}, not {title!r}")

    def wait_for_digit(self, n, since_ns):
        """Waits up to 15 s for the game's n-th digit: a stimulus's board
        that follows another board."""
        deadline = time.monotonic() + 15
        while self.digits_seen < n:
            assert time.monotonic() < deadline, f"no digit {n} of the game within 15 s ({self.digits_seen} seen)"
            now = self.board()
            if now != self.last_board and now in self.stimuli:
                self.digits_seen += 1
                self.digit_board = now
            self.last_board = now
            time.sleep(0.01)
        print(f"digit {n} seen {(time.time_ns() - since_ns) // 1_000_000} ms after the click")

    def wait_for_result(self, seconds=60):
        return wait_until("result screen", lambda: self.results.get(self.board()), seconds, interval=0.25)

    def still_runs(self):
        assert self.program.running(), "the program ended"


class Ear:
    """What the case hears since its last mark: sound in the recording,
    and X bells."""

    def __init__(self, recording, bells):
        self.recording, self.bells = recording, bells
        self.threshold = None
        self.mark()

    def mark(self):
        """Notes where the recording and the bell log stand, for the next
        expect_*."""
        self.position, self.bell_count, self.ns = self.recording.length(), self.bells.count(), time.time_ns()

    def press(self, *keys, delay=20):
        self.mark()
        xdotool("key", "--delay", delay, *keys)

    def measure_noise_floor(self):
        """A stretch counts as sound above four times the RMS of a second
        in which nothing plays, and never below -50 dBFS."""
        floor = rms(self.recording.stretch(self.recording.length(), 1))
        self.threshold = max(4 * floor, 0.003)
        print(f"noise floor: RMS {floor:.6f}, threshold {self.threshold:.6f}")

    def check_hears(self, server):
        """The recorder must hear what the sink plays, or silence would
        prove nothing."""
        start = self.recording.length()
        play(server, tone(1000, 0.2, 0.3))
        heard = rms(self.recording.stretch(start, 0.6))
        assert heard > self.threshold, f"the recorder does not hear a test tone (RMS {heard})"

    def no_new_bell(self, label):
        assert self.bells.count() == self.bell_count, f"{label}: the X bell rang"

    def expect_sound(self, label, seconds=KEY_SOUND_WITHIN):
        """Sound above the floor within seconds (a key's feedback time) of
        the last press, and no X bell on top of it; returns its samples."""
        samples = self.recording.stretch(self.position, seconds)
        heard = rms(samples)
        if heard <= self.threshold:
            assert self.bells.count() == self.bell_count, f"{label}: no sound within {seconds} s (RMS {heard}), the X bell rang"
            # How late it came, if at all, tells a slow sound from a lost one.
            later = onset_ms(self.recording.stretch(self.position, 3), self.threshold)
            pytest.fail(f"{label}: no sound within {seconds} s (RMS {heard}); within 3 s, sound from {later} ms on")
        self.no_new_bell(label)
        print(f"{label}: sound within {seconds} s, from {onset_ms(samples, self.threshold)} ms on, RMS {heard:.4f}")
        return samples

    def expect_silence(self, label, seconds):
        """Neither sound nor X bell for that long after the last press."""
        heard = rms(self.recording.stretch(self.position, seconds))
        assert heard <= self.threshold, f"{label}: sound within {seconds} s (RMS {heard})"
        self.no_new_bell(label)
        print(f"{label}: silent for {seconds} s, RMS {heard:.5f}")

    def wait_for_quiet(self, seconds=1.5):
        """Waits up to seconds after the last press for 0.2 s of silence,
        once what it sounded is over, so that the next key's sound is one of
        its own rather than joined to this one."""
        quiet, heard = BYTES_PER_SECOND // 5, None
        while True:
            end = self.recording.length()
            if end - quiet >= self.position:
                heard = rms(self.recording.stretch(end - quiet, 0.2))
                if heard <= self.threshold:
                    return
            assert time.time_ns() < self.ns + seconds * 1e9, f"still sounding {seconds} s after the last press (RMS {heard})"
            time.sleep(0.05)

    def expect_bell(self, label):
        """An X bell within 300 ms of the last press."""
        assert within(1, lambda: self.bells.count() > self.bell_count), f"{label}: no X bell within 1 s"
        delay_ms = (self.bells.times()[self.bell_count] - self.ns) // 1_000_000
        assert delay_ms <= 300, f"{label}: the X bell rang after {delay_ms} ms"
        print(f"{label}: X bell after {delay_ms} ms")


def start_settings_manager(work, processes):
    """A theme of the case's own, named by xsettingsd."""
    theme = work / "data" / "sounds" / THEME
    (theme / "stereo").mkdir(parents=True)
    (theme / "index.theme").write_text(
        "[Sound Theme]\nName=Talvex Test\nDirectories=stereo\n\n[stereo]\nOutputProfile=stereo\n")
    with wave.open(str(theme / "stereo" / "bell-window-system.wav"), "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(tone(THEME_TONE_HZ, 0.3, 0.3, channels=2).tobytes())
    config = work / "xsettingsd.conf"
    config.write_text(f'Net/SoundThemeName "{THEME}"\nNet/EnableEventSounds 1\n')
    processes.start("xsettingsd", ["xsettingsd", "-c", config])
    with XDisplay() as xd:
        wait_until(f"settings manager naming the theme {THEME}",
                   lambda: (xsettings(xd) or {}).get("Net/SoundThemeName") == THEME, 10)


class Case:
    """A case's parts, started in their order: the bell watch, the sound
    server and its recording, and the program; the noise floor measured
    and the recorder shown to hear."""

    def __init__(self, work, processes, server=True, theme=False):
        self.bells = Bells(work, processes)
        if theme:
            start_settings_manager(work, processes)
        if not server:
            # A socket with nothing behind it: the program must not find, or
            # start, any other server.
            self.server, self.ear = None, None
            self.talvex = Talvex(work, processes, f"unix:{work}/no-server/native")
            self.ear = Ear(NoRecording(), self.bells)
            return
        self.server = SoundServer(SERVER, work, processes)
        self.ear = Ear(Recording(self.server, processes, work), self.bells)
        self.talvex = Talvex(work, processes, self.server.address)
        self.ear.measure_noise_floor()
        self.ear.check_hears(self.server)


class NoRecording:
    def length(self):
        return 0


@pytest.fixture
def case(display, work, processes, request):
    made = []

    def make(**options):
        made.append(Case(work, processes, **options))
        return made[-1]

    yield make
    if request.session.testsfailed and made:
        if made[0].server:
            print(made[0].server.logs())
        print(f"--- talvex.log\n{made[0].talvex.program.tail(5)}")


def test_idle_beeps(case):
    """x, F (shift+f) and Return between games sound within a key's
    feedback time. The first sound opens the program's connection to a
    server that has only just started and uploads the theme's sample to
    it: allowed a second, as in the other cases."""
    ear, talvex = (c := case()).ear, c.talvex
    ear.press("x")
    ear.expect_sound("x first", 1)
    ear.wait_for_quiet()
    for key in ("x", "shift+f", "Return"):
        ear.press(key)
        ear.expect_sound(key)
        ear.wait_for_quiet()
    talvex.still_runs()


def test_silent_keys(case):
    """Up, Down, Tab and Shift sound nothing."""
    ear, talvex = (c := case()).ear, c.talvex
    ear.press("x")
    ear.expect_sound("x first, to show that keys arrive", 1)
    ear.wait_for_quiet()
    ear.press("Up")
    ear.expect_silence("Up", 0.6)
    talvex.expect_title("Talvex (Dual-3-Back)")
    ear.press("Down")
    ear.expect_silence("Down", 0.6)
    talvex.expect_title("Talvex (Dual-2-Back)")
    for key in ("Tab", "shift"):
        ear.press(key)
        ear.expect_silence(key, 0.6)
    # Keys still reach the window after them: the silence was theirs.
    ear.press("x")
    ear.expect_sound("x last")
    talvex.still_runs()


def test_game_keys(case):
    """f and j during a game sound nothing, in the warm-up or in an answer
    window; x during the game still sounds. Backshift 2: two warm-up
    digits, in whose display keys wait for the pumps after each (2.0 and
    2.5 s into the game), then the first trial's digit, which stands as
    long as its answer window, in which every key is handled at once."""
    ear, talvex = (c := case()).ear, c.talvex
    talvex.expect_title("Talvex (Dual-2-Back)")
    ear.press("x")
    ear.expect_sound("x before the game, to show that keys arrive", 1)
    ear.wait_for_quiet()
    start_ns = time.time_ns()
    xdotool("click", 1)
    talvex.wait_for_digit(1, start_ns)
    ear.press("f", "j")
    # Handled at the pumps before the second digit, whose drawing follows
    # them: silent from the press to a feedback time after that digit.
    talvex.wait_for_digit(2, start_ns)
    ear.expect_silence("f j in the warm-up", round((time.time_ns() - ear.ns) / 1e9 + 0.3, 2))
    talvex.wait_for_digit(3, start_ns)
    trial_board = talvex.digit_board
    ear.press("x")
    ear.expect_sound("x in the answer window")
    ear.press("f", "j")
    # Keys that arrive while the digit stands are handled at once.
    assert talvex.board() == trial_board, \
        "the trial's digit was gone when f and j were pressed: no answer window to judge"
    ear.expect_silence("f j in the answer window", 0.4)
    # Keys still reach the window after them, whether the answers ended the
    # game or not: the silence was theirs.
    ear.press("x")
    ear.expect_sound("x after them")
    talvex.still_runs()


def test_burst(case):
    """30 wrong keys a second sound at once and stop with the keys."""
    ear, talvex = (c := case()).ear, c.talvex
    ear.press(*["x"] * 30, delay=33)  # auto-repeat's 30 a second
    ear.expect_sound("the burst's start")
    # One sound at most may still be under way when the keys stop; nothing
    # queued may follow it. The bell log is still read from the burst's
    # start.
    ear.ns, ear.position = time.time_ns(), ear.recording.length()
    ear.wait_for_quiet()
    ear.position = ear.recording.length()
    ear.expect_silence("after the burst", 0.5)
    ear.press("Up")
    talvex.expect_title("Talvex (Dual-3-Back)")
    talvex.still_runs()


def test_no_server(case):
    """Without a sound server the X bell rings instead, in time."""
    ear, talvex = (c := case(server=False)).ear, c.talvex
    ear.press("x")
    ear.expect_bell("x, the first")
    ear.press("x")
    ear.expect_bell("x, once the server is known to be missing")
    ear.press("Up")
    talvex.expect_title("Talvex (Dual-3-Back)")
    talvex.still_runs()


def test_theme(case, work):
    """With a settings manager naming a sound theme of the test's own, the
    wrong key plays that theme's bell, and the server's sample says so: the
    theme's file, media role "event", the event's id and the program's
    desktop entry."""
    c = case(theme=True)
    ear, server = c.ear, c.server
    ear.press("x")
    heard = ear.expect_sound(f"x with the theme {THEME}")
    # The theme's tone, not the default theme's bell.
    frequency = main_frequency(heard)
    assert THEME_TONE_HZ * 0.9 < frequency < THEME_TONE_HZ * 1.1, \
        f"the sound is at {frequency:.0f} Hz, not the theme's {THEME_TONE_HZ} Hz"
    print(f"the theme's tone: {frequency:.0f} Hz")
    sample = wait_until("sample of the bell in the server",
                        lambda: next((s for s in server.samples() if s.get("name") == "bell-window-system"), None), 10)
    properties = sample.get("properties", {})
    print(properties)
    app_id = os.environ["TALVEX_APP_ID"]
    wanted = {"media.role": "event", "event.id": "bell-window-system",
              "media.filename": str(work / "data" / "sounds" / THEME / "stereo" / "bell-window-system.wav"),
              "application.id": app_id, "application.icon_name": app_id, "application.name": "Talvex"}
    for name, value in wanted.items():
        assert properties.get(name) == value, f'the sample has no {name} = "{value}": {properties.get(name)!r}'
    c.talvex.still_runs()


def test_stopped_server(case):
    """With the server stopped (SIGSTOP), the first wrong key's sound is
    lost, but every later key rings the X bell within 300 ms; a game keeps
    its timing, and a close ends the program within 1 s, all while the
    server stays stopped."""
    c = case()
    ear, talvex = c.ear, c.talvex
    # Only to show that the server plays: idle_beeps holds the first sound
    # to the feedback time, which a machine busy with other builds may miss.
    ear.press("x")
    ear.expect_sound("x with the server running", 1)
    ear.wait_for_quiet()
    c.server.stop()
    # The first key's sound is handed to the server and stays there. A key
    # finds the sound thread stuck once it has been in the server for longer
    # than a key's feedback takes, which nothing outside shows.
    ear.press("x")
    time.sleep(0.5)
    ear.press("x")
    ear.expect_bell("x, the sound thread stuck in the stopped server")
    ear.press("Up")
    talvex.expect_title("Talvex (Dual-3-Back)")
    ear.press("Down")
    talvex.expect_title("Talvex (Dual-2-Back)")
    # A game with wrong keys in its warm-up, whose bells ring at the pump
    # 2 s in, right after the first digit's cell is cleared. The next digit
    # is due at 2.5 s; a thread held by the stopped server would never draw
    # it. The deadlines leave room for a screenshot's own time on a busy
    # machine.
    start = time.monotonic()
    xdotool("click", 1)
    since = lambda: int((time.monotonic() - start) * 1000)

    def until(condition, by_ms, what):
        while not condition():
            assert since() < by_ms, what
            time.sleep(0.01)

    until(talvex.shows_digit, 1000, "no digit by 1 s")
    ear.press("x", "x")
    until(lambda: talvex.board() == talvex.blank, 3000, "the first digit still shown at 3 s")
    print(f"game: the first digit's cell clear after {since()} ms")
    until(talvex.shows_digit, 4000, "no second digit by 4 s: the game fell behind")
    print(f"game: the second digit after {since()} ms (due at 2500)")
    assert c.bells.count() > ear.bell_count, "the keys in the warm-up rang no X bell"
    talvex.wait_for_result()
    run([os.environ["TALVEX_SEND_CLOSE"], str(talvex.window)])
    status = talvex.program.wait(1, "the program after a close, the server stopped")
    assert status == 0, f"exit status {status}"
    print("closed within 1 s, the server still stopped")
