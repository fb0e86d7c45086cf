"""A sound server of the case's own, with one null sink, "talvex_test",
whose PulseAudio socket lies in the case's private runtime folder:
PulseAudio, or PipeWire with WirePlumber and pipewire-pulse, as Debian
13's desktops run it. Its monitor recorded, and each stretch of the
recording measured."""

import json
import os
import signal
from pathlib import Path

import numpy

from .processes import run
from .waiting import wait_until, within

SINK = "talvex_test"
# The sink's sample rate, which a recording of its monitor takes too.
RATE = 48000
BYTES_PER_SECOND = RATE * 2  # what the recorder writes: mono, 16 bits


class SoundServer:
    """The server's runtime folder is the case's, its home a folder of its
    own: nothing of the machine's user is read or written. As root,
    PulseAudio only warns unless told --system; the session bus is pointed
    at nothing so that it neither finds the machine's nor starts one, and
    DISPLAY is hidden from it for the same reason."""

    def __init__(self, kind, work, processes):
        self.kind, self.work, self.processes = kind, Path(work), processes
        self.socket = self.work / "pulse" / "native"
        self.address = f"unix:{self.socket}"
        self.env = dict(os.environ, PULSE_SERVER=self.address, PULSE_COOKIE=str(self.work / "pulse-cookie"))
        if kind == "pulseaudio":
            self.start_pulseaudio()
        elif kind == "pipewire":
            self.start_pipewire()
        else:
            raise AssertionError(f"unknown sound server {kind}")
        within(30, lambda: self.answers() or not self.pulse.running())
        assert self.answers(), f"the sound server did not start: {self.pulse.tail(3)}"
        if kind == "pipewire":
            self.pactl("load-module", "module-null-sink", f"sink_name={SINK}", f"rate={RATE}")
        # The session manager picks its default sink on its own time.

        def default_is_ours():
            self.pactl("set-default-sink", SINK, check=False)
            return self.pactl("get-default-sink", check=False).stdout.strip() == SINK

        wait_until("the null sink as the default", default_is_ours)

    def own_environment(self, home):
        environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "PULSE_SERVER")}
        environment.update(HOME=str(home), XDG_CONFIG_HOME=str(home / "config"), XDG_RUNTIME_DIR=str(self.work))
        return environment

    def start_pulseaudio(self):
        home = self.work / "pulse-home"
        home.mkdir()
        self.socket.parent.mkdir(mode=0o700)
        environment = self.own_environment(home)
        environment["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={self.work / 'no-bus'}"
        self.pulse = self.processes.start("pulse", [
            "pulseaudio", "-n", "--daemonize=no", "--use-pid-file=no", "--exit-idle-time=-1", "--disallow-exit",
            "--realtime=no", "--high-priority=no", "--log-target=stderr",
            "-L", f"module-null-sink sink_name={SINK} rate={RATE}",
            "-L", f"module-native-protocol-unix auth-anonymous=1 socket={self.socket}"], env=environment)
        self.programs = [self.pulse]

    def start_pipewire(self):
        """PipeWire, its session manager and its PulseAudio server, with a
        bus of their own: WirePlumber links no stream without one."""
        home = self.work / "pipewire-home"
        home.mkdir()
        bus = self.work / "pipewire-bus"
        environment = self.own_environment(home)
        environment["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={bus}"
        self.programs = [self.processes.start("pulse-bus", [
            "dbus-daemon", "--session", "--nofork", "--nopidfile", f"--address=unix:path={bus}"])]
        within(30, bus.exists)
        self.programs.append(self.processes.start("pulse-pipewire", ["pipewire"], env=environment))
        within(30, (self.work / "pipewire-0").exists)
        self.programs.append(self.processes.start("pulse-wireplumber", ["wireplumber"], env=environment))
        self.pulse = self.processes.start("pulse", ["pipewire-pulse"], env=environment)
        self.programs.append(self.pulse)

    def pactl(self, *arguments, check=True):
        return run(["pactl", *arguments], env=self.env, check=check)

    def answers(self):
        return self.pactl("info", check=False).returncode == 0

    def samples(self):
        """The samples the server keeps, with their properties."""
        return json.loads(self.pactl("--format=json", "list", "samples").stdout or "[]")

    def stop(self):
        """Stops the server's process that serves the socket (SIGSTOP)."""
        os.kill(self.pulse.pid, signal.SIGSTOP)

    def logs(self):
        return "\n".join(f"--- {p.name}.log\n{p.tail(5)}" for p in self.programs)


class Recording:
    """The sink's monitor, recorded into a file. Small fragments keep the
    file within a few hundredths of a second of the sound, so a stretch that
    starts where the file ended at a key press starts at most that much
    before the press."""

    def __init__(self, server, processes, work):
        self.path = Path(work) / "rec.raw"
        with open(self.path, "wb"):
            pass
        self.recorder = processes.start("parec", [
            "sh", "-c", 'exec parec -d "$0" --raw --format=s16le --rate="$1" --channels=1 --latency-msec=10 >"$2"',
            f"{SINK}.monitor", str(RATE), str(self.path)], env=server.env)
        wait_until("the recorder's first tenth of a second", lambda: self.length() >= BYTES_PER_SECOND // 10)

    def length(self):
        return self.path.stat().st_size

    def stretch(self, start, seconds):
        """The samples of that stretch, from byte start on, once recorded,
        as floats from -1 to 1."""
        start -= start % 2
        length = int(seconds * BYTES_PER_SECOND) // 2 * 2
        wait_until("the recording of the stretch", lambda: self.length() >= start + length, quiet=True)
        with open(self.path, "rb") as recording:
            recording.seek(start)
            data = recording.read(length)
        return numpy.frombuffer(data, "<i2").astype(numpy.float64) / 32768


def rms(samples):
    return float(numpy.sqrt(numpy.mean(samples**2))) if len(samples) else 0.0


def onset_ms(samples, threshold):
    """How far into the stretch the sound first rises above the threshold."""
    loud = numpy.flatnonzero(numpy.abs(samples) > threshold)
    return None if len(loud) == 0 else int(loud[0] * 1000 / RATE)


def main_frequency(samples):
    """The frequency with the most of the stretch's energy."""
    spectrum = numpy.abs(numpy.fft.rfft(samples * numpy.hanning(len(samples))))
    return float(numpy.fft.rfftfreq(len(samples), 1 / RATE)[numpy.argmax(spectrum)])


def tone(hz, seconds, volume, channels=1):
    """A sine tone as 16-bit samples, each channel alike."""
    t = numpy.arange(int(RATE * seconds)) / RATE
    samples = (numpy.sin(2 * numpy.pi * hz * t) * volume * 32767).astype("<i2")
    return numpy.repeat(samples[:, None], channels, axis=1)


def play(server, samples):
    """Plays mono 16-bit samples on the sink, to their end."""
    run(["pacat", "--playback", "--raw", "--format=s16le", f"--rate={RATE}", "--channels=1"],
        env=server.env, input=samples.tobytes(), text=False)
