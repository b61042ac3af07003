#!/usr/bin/python3
"""The game as a listener hears it: the real program on SDL's pulseaudio
driver under a private X server, playing into the null sink of a private
sound server whose monitor is recorded, and the recording analysed.

    listen.py SERVER CASE QUILLON SOURCE-DIR

SERVER is "pulseaudio" (Debian's PulseAudio) or "pipewire" (PipeWire with
WirePlumber and its PulseAudio server, on a session bus of its own). CASE:

  tune      the tune is heard within 1 s of the first frame, as loud as the
            art's levels say (a few dB under the sound effects)
  effect    a fill's sound effect is heard whole while the tune plays
  click     from a click into the page to its sound takes at most 40 ms
            more (median) than a reference client with 5 ms of latency
            takes from its write to its sound, with and without the tune
  dropouts  60 s of the tune without a gap of digital silence of 10 ms or
            more (run beside the rest of the suite) but those that a
            reference client playing at the same time has too
  focus     the tune stops within 0.5 s once another window has the focus,
            and comes back when the game has it again

Everything runs as the test's own user, in a temporary folder of its own.
The exit code is 77 (skipped) only where the sound server cannot start here,
and then it says why; any other trouble fails.
"""

import ctypes
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import wave

import numpy as np

RATE = 48000
SKIP = 77
PAGES = ["page05.qpg", "page13.qpg", "page22.qpg", "page26.qpg", "page44.qpg", "buy_me.qpg"]
# Small regions of page05.qpg (screen points), which fill in a moment.
REGIONS = [(477, 518), (542, 518), (403, 347), (463, 347), (523, 347), (121, 439), (335, 449), (564, 424)]
SWATCHES = [(12 + 22, 84 + 22 + 51 * k) for k in range(1, 9)]  # left edge, below the first
SILENT_DB = -50  # quieter than this over 10 ms, nothing is heard
# The null sink renders a few milliseconds ahead, so the recording dates a
# sound up to that much early: a sound is looked for from this many frames
# before its cause.
EARLY = RATE // 50


class Failure(Exception):
    pass


class Skip(Exception):
    pass


def say(text):
    print(text, flush=True)


def now():
    return time.monotonic()


def wait_for(what, seconds, test, step=0.02):
    end = now() + seconds
    while now() < end:
        result = test()
        if result:
            return result
        time.sleep(step)
    raise Failure(f"{what}: not within {seconds} s")


class Processes:
    """Everything the test starts, stopped at the end in reverse order."""

    def __init__(self):
        self.running = []

    def start(self, argv, **kwargs):
        p = subprocess.Popen(argv, **kwargs)
        self.running.append(p)
        return p

    def stop_all(self):
        for p in reversed(self.running):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


def tail(path, lines=15):
    try:
        with open(path, errors="replace") as f:
            return "".join(f.readlines()[-lines:])
    except OSError:
        return ""


# --- the sound servers -------------------------------------------------

def pactl(env, *args):
    return subprocess.run(["pactl", *args], env=env, capture_output=True, text=True, timeout=10)


def answers(env):
    try:
        return pactl(env, "info").returncode == 0
    except subprocess.TimeoutExpired:
        return False


def need(tools):
    missing = [t for t in tools if not shutil.which(t)]
    if missing:
        raise Skip(f"{', '.join(missing)} not installed (tools/deps.sh --test installs it)")


def start_pulseaudio(procs, work, env):
    need(["pulseaudio", "pactl", "parec", "pacat"])
    log = os.path.join(work, "pulseaudio.log")
    p = procs.start(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--log-target=file:" + log,
                     "-L", f"module-null-sink sink_name=out rate={RATE} format=s16le channels=2",
                     "-L", f"module-null-sink sink_name=ref rate={RATE} format=s16le channels=2",
                     "-L", "module-native-protocol-unix", "-L", "module-always-sink"],
                    env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = now() + 15
    while not answers(env):
        if p.poll() is not None:
            raise Skip(f"pulseaudio ended with code {p.returncode}:\n{tail(log)}")
        if now() > end:
            raise Skip(f"pulseaudio did not answer within 15 s:\n{tail(log)}")
        time.sleep(0.05)
    pactl(env, "set-default-sink", "out")


def start_pipewire(procs, work, env):
    need(["pipewire", "wireplumber", "pipewire-pulse", "dbus-daemon", "pactl", "parec", "pacat"])
    runtime = env["XDG_RUNTIME_DIR"]
    # WirePlumber, which links the streams to the sink, ends without a session bus.
    bus = procs.start(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                       "--address=unix:path=" + os.path.join(runtime, "bus")],
                      env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    address = bus.stdout.readline().strip()
    if not address:
        raise Skip("the session bus for PipeWire did not start")
    env["DBUS_SESSION_BUS_ADDRESS"] = address
    logs = {}
    for name in ["pipewire", "wireplumber", "pipewire-pulse"]:
        logs[name] = os.path.join(work, name + ".log")
        procs.start([name], env=env, stdout=open(logs[name], "w"), stderr=subprocess.STDOUT)
        # Each in turn once its socket is there. No client may look before
        # the PulseAudio server has made its folder: a client makes it too,
        # and the server then gives up.
        socket = os.path.join(runtime, "pipewire-0" if name != "pipewire-pulse" else "pulse/native")
        if name != "wireplumber":
            end = now() + 15
            while not os.path.exists(socket):
                if now() > end:
                    raise Skip(f"{name} did not start within 15 s:\n{tail(logs[name])}")
                time.sleep(0.05)
    end = now() + 15
    while not answers(env):
        if now() > end:
            raise Skip("PipeWire's PulseAudio server did not answer within 15 s:\n" +
                       "\n".join(f"{n}:\n{tail(l)}" for n, l in logs.items()))
        time.sleep(0.05)
    for sink in ["out", "ref"]:
        made = pactl(env, "load-module", "module-null-sink", f"sink_name={sink}", f"rate={RATE}", "channels=2")
        if made.returncode != 0:
            raise Skip(f"PipeWire made no null sink: {made.stderr.strip()}")
    # The session manager makes it the default once it has seen it.
    def default_is_out():
        pactl(env, "set-default-sink", "out")
        return "Default Sink: out" in pactl(env, "info").stdout
    try:
        wait_for("the null sink as PipeWire's default", 15, default_is_out, 0.2)
    except Failure as e:
        raise Skip(f"{e}\n{tail(logs['wireplumber'])}")


# --- the recording -----------------------------------------------------

class Recorder:
    """A null sink's monitor, 48 kHz stereo, with the arrival time of every
    piece: the time of frame 0 is the earliest that any piece allows (a piece
    arrives once its frames have played, never before)."""

    def __init__(self, procs, env, sink="out"):
        self.p = procs.start(["parec", f"--device={sink}.monitor", f"--rate={RATE}", "--channels=2", "--format=s16le",
                              "--latency-msec=5", "--raw"], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.lock = threading.Lock()
        self.pieces = []
        self.size = 0
        self.origin = None
        threading.Thread(target=self._read, daemon=True).start()
        wait_for("the recording", 10, lambda: self.frames() >= RATE // 10)

    def _read(self):
        fd = self.p.stdout.fileno()
        while True:
            data = os.read(fd, 1 << 16)
            t = now()
            if not data:
                return
            with self.lock:
                self.pieces.append(data)
                self.size += len(data)
                start = t - (self.size // 4) / RATE
                self.origin = start if self.origin is None else min(self.origin, start)

    def frames(self):
        with self.lock:
            return self.size // 4

    def frame_at(self, t):
        with self.lock:
            return int(round((t - self.origin) * RATE))

    def time_of(self, frame):
        with self.lock:
            return self.origin + frame / RATE

    def wait_until(self, t):
        """Waits until the frames up to time t have arrived."""
        wait_for("the recording to reach its time", 10 + max(0, t - now()), lambda: self.frames() > self.frame_at(t))

    def samples(self):
        """All frames so far: float stereo, full scale 1.0."""
        with self.lock:
            data = b"".join(self.pieces)
        data = data[:len(data) // 4 * 4]
        return np.frombuffer(data, dtype="<i2").reshape(-1, 2).astype(np.float64) / 32768


def level_db(x):
    return 10 * np.log10(np.mean(np.square(x)) + 1e-20)


def window_levels(x, frames):
    """dBFS of every whole window of `frames` frames of a stereo recording."""
    n = len(x) // frames
    power = np.mean(np.square(x[:n * frames]).reshape(n, frames * x.shape[1]), axis=1)
    return 10 * np.log10(power + 1e-20)


def first_heard(x, start):
    """The first frame from `start` on of the first 10 ms window over SILENT_DB, or None."""
    w = RATE // 100
    levels = window_levels(x[start:], w)
    loud = np.nonzero(levels > SILENT_DB)[0]
    return None if len(loud) == 0 else start + int(loud[0]) * w


# --- the sound effects, as the mixer plays them ------------------------

def read_wave(path):
    with wave.open(path) as w:
        width, rate = w.getsampwidth(), w.getframerate()
        raw = w.readframes(w.getnframes())
    if width == 1:
        x = (np.frombuffer(raw, np.uint8).astype(np.float64) - 128) / 128
    else:
        x = np.frombuffer(raw, "<i2").astype(np.float64) / 32768
    return x, rate


def effects(source):
    """Each fill's start sound at 48 kHz, resampled linearly as the mixer does."""
    out = {}
    folder = os.path.join(source, "resources", "sounds")
    for name in sorted(os.listdir(folder)):
        if name.startswith("fill") and name[4:6].isdigit():
            x, rate = read_wave(os.path.join(folder, name))
            positions = np.arange(int(len(x) * RATE / rate)) * rate / RATE
            out[name] = np.interp(positions, np.arange(len(x)), x)
    return out


def effects_level(source):
    """The sound effects' level as the art checks it: the median of their RMS."""
    folder = os.path.join(source, "resources", "sounds")
    levels = sorted(level_db(read_wave(os.path.join(folder, n))[0]) for n in os.listdir(folder))
    return levels[len(levels) // 2]


def find_effect(x, start, end, templates):
    """Where in frames start..end one of the templates sounds best: (name,
    first frame, gain). The gain is how much of the template the recording
    holds there (1.0: all of it; a tune under it adds only a little)."""
    mono = x[start:end].mean(axis=1)
    best = None
    for name, t in templates.items():
        if len(t) >= len(mono):
            continue
        size = 1 << int(np.ceil(np.log2(len(mono) + len(t))))
        corr = np.fft.irfft(np.fft.rfft(mono, size) * np.conj(np.fft.rfft(t, size)), size)[:len(mono) - len(t)]
        at = int(np.argmax(corr))
        gain = corr[at] / np.dot(t, t)
        if best is None or corr[at] / np.linalg.norm(t) > best[3]:
            best = (name, start + at, gain, corr[at] / np.linalg.norm(t))
    if best is None:
        raise Failure("the recording is too short to look for a sound in")
    return best[:3]


# --- the X server and the game -----------------------------------------

def start_x(procs, work):
    fd_read, fd_write = os.pipe()
    procs.start(["Xvfb", "-displayfd", str(fd_write), "-screen", "0", "800x600x24", "-nolisten", "tcp", "-br"],
                pass_fds=[fd_write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(fd_write)
    with os.fdopen(fd_read) as f:
        number = f.readline().strip()
    if not number:
        raise Failure("Xvfb did not start")
    # Ready once a client gets through.
    def answers():
        try:
            XInput(":" + number).close()
            return True
        except Failure:
            return False
    wait_for("the X server to answer", 30, answers, 0.05)
    return ":" + number


class XInput:
    """Clicks and focus changes sent straight to the X server (XTest), each
    dated to the millisecond: the server has it once XSync returns."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise Failure(f"cannot open the X display {display}")

    def _sent(self):
        """The time at which what was just asked reached the server."""
        before = now()
        self.x11.XSync(self.display, 0)
        return (before + now()) / 2

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        return self._sent()

    def button(self, down):
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1 if down else 0, 0)
        return self._sent()

    def focus(self, window):
        self.x11.XSetInputFocus(self.display, int(window), 2, 0)  # RevertToParent, CurrentTime
        return self._sent()

    def close(self):
        self.x11.XCloseDisplay(self.display)


def xdotool(env, *args):
    r = subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True, timeout=20)
    return r.stdout.strip() if r.returncode == 0 else ""


def screen_drawn(env):
    """Whether anything but black shows in the middle of the screen."""
    r = subprocess.run(["xwd", "-root", "-silent"], env=env, capture_output=True, timeout=20)
    data = r.stdout
    if r.returncode != 0 or len(data) < 100:
        return False
    header_size, = struct.unpack(">I", data[0:4])
    bytes_per_line, = struct.unpack(">I", data[48:52])
    colours, = struct.unpack(">I", data[76:80])
    pixels = data[header_size + 12 * colours:]
    rows = [pixels[y * bytes_per_line + 4 * 200:y * bytes_per_line + 4 * 600] for y in range(150, 450, 10)]
    return any(any(row) for row in rows)


class Game:
    """The program in a folder of its own, its pages (and its tune) copied in."""

    def __init__(self, procs, work, env, quillon, source, music=True):
        folder = os.path.join(work, "game")
        os.makedirs(folder)
        for page in PAGES:
            shutil.copy(os.path.join(source, "resources", "pages", page), folder)
        if music:
            shutil.copy(os.path.join(source, "resources", "music", "quillon.mid"), folder)
        self.env = dict(env, SDL_AUDIODRIVER="pulseaudio", QUILLON_DEBUG="1")
        self.log = os.path.join(work, "quillon.log")
        self.started = now()
        self.p = procs.start([quillon], cwd=folder, env=self.env, stdout=open(self.log, "w"),
                             stderr=subprocess.STDOUT)
        self.window = wait_for("the program's window", 20, self._window, 0.05)
        wait_for("the program's first frame", 20, lambda: screen_drawn(self.env), 0.005)
        self.first_frame = now()
        self.input = XInput(env["DISPLAY"])

    def _window(self):
        if self.p.poll() is not None:
            raise Failure(f"the program ended with code {self.p.returncode}:\n{tail(self.log)}")
        return xdotool(self.env, "search", "--onlyvisible", "--pid", str(self.p.pid)).split("\n")[0]

    def key(self, name):
        xdotool(self.env, "key", name)

    def click(self, x, y):
        """Clicks at (x, y); returns the time of the press."""
        self.input.move(x, y)
        time.sleep(0.05)
        pressed = self.input.button(True)
        time.sleep(0.03)
        self.input.button(False)
        return pressed

    def begin_colouring(self):
        self.key("Return")
        time.sleep(1.5)

    def stop(self):
        """Ends the program as a session's end does; it must go in order."""
        self.p.send_signal(signal.SIGTERM)
        try:
            code = self.p.wait(15)
        except subprocess.TimeoutExpired:
            raise Failure("the program was still running 15 s after SIGTERM")
        if code != 0:
            raise Failure(f"the program ended with code {code}:\n{tail(self.log)}")
        self.input.close()


# --- the cases ---------------------------------------------------------

def case_tune(s):
    game = s.game()
    time.sleep(9)
    x = s.rec.samples()
    first = s.rec.frame_at(game.first_frame)
    onset = first_heard(x, s.rec.frame_at(game.started))
    if onset is None:
        raise Failure("no tune heard in 9 s")
    delay = (onset - first) / RATE
    say(f"tune heard {delay:+.3f} s after the first frame")
    if delay > 1.0:
        raise Failure(f"the tune came {delay:.3f} s after the first frame, more than 1 s")
    music = level_db(x[onset:onset + 8 * RATE])
    fx = effects_level(s.source)
    say(f"tune at {music:.1f} dBFS RMS over its first 8 s; the sound effects at {fx:.1f} dBFS")
    if not fx - 8 <= music <= fx - 2:
        raise Failure(f"the tune is {fx - music:.1f} dB under the effects, not 2 to 8 dB")
    game.stop()


def case_effect(s):
    game = s.game()
    game.begin_colouring()
    templates = effects(s.source)
    heard = 0
    for x_, y_ in REGIONS:
        if heard == 3:
            break
        t = game.click(x_, y_)
        time.sleep(1.2)
        s.rec.wait_until(now())
        x = s.rec.samples()
        at = s.rec.frame_at(t)
        if held_up(x, at - RATE // 2, at + RATE):
            continue
        heard += 1
        name, frame, gain = find_effect(x, at - EARLY, at + RATE, templates)
        before = level_db(x[at - RATE // 2:at])
        rest = x[frame:frame + len(templates[name])] - templates[name][:, None] * gain
        under = level_db(rest)
        say(f"{name} heard {(frame - at) / RATE * 1000:.0f} ms after the click, at {gain:.2f} of its own level; "
            f"the tune at {before:.1f} dBFS before it and {under:.1f} dBFS under it")
        if before < SILENT_DB:
            raise Failure("no tune played before the click")
        if not 0.9 <= gain <= 1.1:
            raise Failure(f"the fill's sound is heard at {gain:.2f} of its level while the tune plays")
        if under < before - 10:
            raise Failure("the tune fell silent under the fill's sound")
    if heard < 3:
        raise Failure("the sound server was held up around too many clicks")
    game.stop()


def reference_tick():
    """A 5 ms burst at 3 kHz, and the bytes the reference client writes: the
    burst and 45 ms of silence after it (a server may wait for more than 5 ms
    of sound before it plays a stream), as 48 kHz stereo s16le."""
    n = RATE // 200
    tick = 0.3 * np.sin(2 * np.pi * 3000 * np.arange(n) / RATE) * np.hanning(n)
    pcm = np.repeat((np.concatenate((tick, np.zeros(9 * n))) * 32767).astype("<i2"), 2)
    return pcm.tobytes(), tick


def click_delays(s, game, rounds, music):
    """Median delays (s) from a click into the page to its sound, and from
    the reference client's write to its tick, alternately in the same run."""
    templates = effects(s.source)
    data, tick = reference_tick()
    pacat = s.procs.start(["pacat", "--playback", "--latency-msec=5", "--raw", f"--rate={RATE}", "--channels=2",
                           "--format=s16le", "--client-name=reference"], env=s.env, stdin=subprocess.PIPE)
    time.sleep(0.5)
    ours, theirs = [], []
    for k in range(2 * rounds):
        if len(ours) == rounds:
            break
        x_, y_ = REGIONS[k % len(REGIONS)]
        if k >= len(REGIONS):  # the same regions again, in another colour
            game.click(*SWATCHES[(k // len(REGIONS)) % len(SWATCHES)])
            time.sleep(0.6)
        clicked = game.click(x_, y_)
        time.sleep(0.9)
        written = now()
        pacat.stdin.write(data)
        pacat.stdin.flush()
        written = (written + now()) / 2
        time.sleep(0.6)
        s.rec.wait_until(now())
        x = s.rec.samples()
        at = s.rec.frame_at(clicked)
        # Under the tune a gap means the server was held up; without it the
        # silence between the sounds is no gap.
        if music and held_up(x, at - RATE // 2, s.rec.frame_at(written) + RATE // 2):
            continue
        name, frame, gain = find_effect(x, at - EARLY, at + RATE // 2 + RATE // 4, templates)
        if gain < 0.5:
            raise Failure(f"no fill sound after click {k + 1} (best match {name} at {gain:.2f} of its level)")
        ours.append((frame - at) / RATE)
        at = s.rec.frame_at(written)
        _, frame, gain = find_effect(x, at - EARLY, at + RATE // 2, {"tick": tick})
        if gain < 0.5:
            raise Failure(f"the reference client's tick {k + 1} was not heard")
        theirs.append((frame - at) / RATE)
    pacat.stdin.close()
    pacat.wait(10)
    if len(ours) < rounds:
        raise Failure("the sound server was held up in too many rounds")
    return float(np.median(ours)), float(np.median(theirs)), ours, theirs


def case_click(s):
    for music in (True, False):
        game = s.game(music)
        game.begin_colouring()
        ours, theirs, all_ours, all_theirs = click_delays(s, game, len(REGIONS), music)
        game.stop()
        what = "with the tune" if music else "without music (the stream at rest)"
        say(f"{what}: click to sound {ours * 1000:.0f} ms (median; each "
            f"{' '.join(f'{d * 1000:.0f}' for d in all_ours)}), reference client {theirs * 1000:.0f} ms "
            f"({' '.join(f'{d * 1000:.0f}' for d in all_theirs)})")
        if ours - theirs > 0.040:
            raise Failure(f"{what}: a click sounds {(ours - theirs) * 1000:.0f} ms later than the reference, "
                          "more than 40 ms")
        s.fresh()


def held_up(x, start, end):
    """Whether the stretch holds a gap: the server (or the whole machine) was
    held up there, and nothing in it can be measured."""
    if gaps(x[max(0, start):end]):
        say("  (a gap in the recording there: the sound server was held up; that one is not counted)")
        return True
    return False


def gaps(x):
    """Runs of digital silence of 10 ms or more with sound on both sides: (first frame, frames)."""
    silent = np.all(x == 0, axis=1)
    edges = np.diff(np.concatenate(([0], silent.astype(np.int8), [0])))
    starts, ends = np.nonzero(edges == 1)[0], np.nonzero(edges == -1)[0]
    return [(a, b - a) for a, b in zip(starts, ends) if b - a >= RATE // 100 and a > 0 and b < len(x)]


def case_dropouts(s):
    """A minute of the tune beside a reference client that plays a steady
    tone into a sink of its own through a buffer as long as the program's
    (21 ms): a gap the reference has too at that moment is the machine's
    (the server itself was held up), any other is the program's."""
    seconds = 60
    tone = os.path.join(s.dir, "tone.raw")
    n = (seconds + 10) * RATE
    wave_ = 0.25 * np.sin(2 * np.pi * 1000 * np.arange(n) / RATE)
    with open(tone, "wb") as f:
        f.write(np.repeat((wave_ * 32767).astype("<i2"), 2).tobytes())
    ref = Recorder(s.procs, s.env, "ref")
    s.procs.start(["pacat", "--playback", "--device=ref", "--latency-msec=21", "--raw", f"--rate={RATE}",
                   "--channels=2", "--format=s16le", "--client-name=reference", tone], env=s.env)
    game = s.game()
    time.sleep(1.5)
    start = now()
    time.sleep(seconds)
    ours = s.rec.samples()[s.rec.frame_at(start):][:seconds * RATE]
    theirs = ref.samples()[ref.frame_at(start):][:seconds * RATE]
    for x, who in ((ours, "the program"), (theirs, "the reference client")):
        if len(x) < seconds * RATE * 0.99:
            raise Failure(f"the recording of {who} is short: {len(x) / RATE:.1f} s")
    shared = [t for t, _ in gaps(theirs)]
    own = [(a, n) for a, n in gaps(ours) if not any(abs(a - t) < RATE // 20 for t in shared)]
    say(f"{len(ours) / RATE:.1f} s of the tune at {level_db(ours):.1f} dBFS: {len(gaps(ours))} gaps of 10 ms or "
        f"more, {len(own)} of them its own; the reference client had {len(shared)}")
    for a, n in own[:10]:
        say(f"  silence from {a / RATE:.3f} s for {n / RATE * 1000:.0f} ms")
    if level_db(ours) < SILENT_DB:
        raise Failure("no tune")
    if own:
        raise Failure(f"{len(own)} dropouts of the program's own in {seconds} s of music")
    game.stop()


def case_focus(s):
    game = s.game()
    time.sleep(3)
    other = s.procs.start(["xlogo", "-geometry", "300x200+250+200"], env=game.env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    logo = wait_for("the other window", 10, lambda: xdotool(game.env, "search", "--onlyvisible", "--class",
                                                              "xlogo").split("\n")[0], 0.05)
    for round_ in range(2):
        left = game.input.focus(logo)
        time.sleep(2.5)
        back = game.input.focus(game.window)
        time.sleep(2.5)
        s.rec.wait_until(now())
        x = s.rec.samples()
        a, b = s.rec.frame_at(left), s.rec.frame_at(back)
        w = RATE // 100
        levels = window_levels(x[a:b], w)
        loud = np.nonzero(levels > SILENT_DB)[0]
        stopped = 0 if len(loud) == 0 else (int(loud[-1]) + 1) * w / RATE
        again = first_heard(x, b)
        came = None if again is None else (again - b) / RATE
        say(f"round {round_ + 1}: the tune stopped {stopped:.3f} s after the focus went, and came back "
            f"{'never' if came is None else f'{came:.3f} s'} after it returned")
        if levels[:10].max() < SILENT_DB:
            raise Failure("no tune played when the focus went")
        if stopped > 0.5:
            raise Failure(f"the tune went on for {stopped:.3f} s after another window took the focus")
        if came is None or came > 1.5:
            raise Failure("the tune did not come back when the game had the focus again")
    other.terminate()
    game.stop()


CASES = {"tune": case_tune, "effect": case_effect, "click": case_click, "dropouts": case_dropouts,
         "focus": case_focus}
SERVERS = {"pulseaudio": start_pulseaudio, "pipewire": start_pipewire}


class Session:
    """One sound server, one X server and the recording; games started in it."""

    def __init__(self, server, quillon, source):
        self.server, self.quillon, self.source = server, quillon, source
        self.work = tempfile.mkdtemp(prefix="quillon-listen-")
        self.procs = Processes()
        self.runs = 0
        self.dir = self.work

    def fresh(self):
        """A new sound server, X server and recording (after the last are stopped)."""
        self.procs.stop_all()
        self.procs = Processes()
        self.runs += 1
        self.dir = os.path.join(self.work, str(self.runs))
        runtime = os.path.join(self.dir, "runtime")
        home = os.path.join(self.dir, "home")
        os.makedirs(runtime, mode=0o700)
        os.makedirs(home)
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("PULSE_", "PIPEWIRE_", "DBUS_", "SDL_AUDIO"))}
        self.env.update(XDG_RUNTIME_DIR=runtime, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_DATA_HOME=os.path.join(home, "data"))
        SERVERS[self.server](self.procs, self.dir, self.env)
        self.env["DISPLAY"] = start_x(self.procs, self.dir)
        self.rec = Recorder(self.procs, self.env)

    def game(self, music=True):
        return Game(self.procs, self.dir, self.env, self.quillon, self.source, music)

    def close(self):
        self.procs.stop_all()
        if not os.environ.get("KEEP_LISTEN"):  # KEEP_LISTEN=1 keeps the logs to look at
            shutil.rmtree(self.work, ignore_errors=True)


def main():
    if len(sys.argv) != 5 or sys.argv[1] not in SERVERS or sys.argv[2] not in CASES:
        sys.exit(f"usage: listen.py {'|'.join(SERVERS)} {'|'.join(CASES)} QUILLON SOURCE-DIR")
    server, case, quillon, source = sys.argv[1:]
    session = None
    try:
        session = Session(server, os.path.abspath(quillon), os.path.abspath(source))
        session.fresh()
        CASES[case](session)
    except Skip as e:
        say(f"SKIPPED: the {server} sound server cannot start here: {e}")
        return SKIP
    except Failure as e:
        say(f"FAIL: {e}")
        said = tail(os.path.join(session.dir, "quillon.log")) if session else ""
        if said.strip():
            say("the program said:\n" + said)
        return 1
    finally:
        if session:
            session.close()
    say("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
