#!/usr/bin/python3
"""The game as a listener hears it: the real program on SDL's pulseaudio
driver under a private X server, playing into the null sink of a private
sound server whose monitor is recorded, and the recording analysed.

    listen.py SERVER CASE QUILLON SOURCE-DIR

SERVER is "pulseaudio" (Debian's PulseAudio) or "pipewire" (PipeWire with
WirePlumber and its PulseAudio server, on a session bus of its own). CASE:

  tune      the tune is heard within 1 s of the first frame
  level     the tune is as loud as the art's levels say (a few dB under the
            sound effects)
  effect    a fill's sound effect is heard whole while the tune plays
  click     from a click into the page to its sound takes at most 40 ms
            more (median) than a reference client with 5 ms of latency
            takes from its write to its sound, with and without the tune
  dropouts  60 s of the tune with no more gaps of digital silence of 10 ms
            or more than a reference client that copies a tone beside it,
            with half the program's buffer, has, give or take one (a tenth
            more when that has ten or more; run beside the rest of the
            suite: a loaded machine holds both up)
  focus     the tune stops within 0.5 s once another window has the focus,
            and comes back when the game has it again

Everything runs as the test's own user, in a temporary folder of its own.
The exit code is 77 (skipped) only where the sound server cannot start here,
and then it says why; any other trouble fails.
"""

import bisect
import ctypes
import fcntl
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
    """Everything the test starts, stopped at the end in reverse order; a
    process that outlives SIGKILL fails the test."""

    def __init__(self):
        self.running = []
        self.logs = []

    def start(self, argv, log=None, **kwargs):
        """Starts argv; with `log`, what it says (and its output, unless
        that goes elsewhere) goes to that file."""
        if log:
            f = open(log, "w")
            self.logs.append(f)
            kwargs.setdefault("stdout", f)
            kwargs["stderr"] = f
        p = subprocess.Popen(argv, **kwargs)
        self.running.append(p)
        return p

    def stop_all(self):
        left = []
        for p in reversed(self.running):
            for stop in (p.terminate, p.kill):
                if p.poll() is not None:
                    break
                stop()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    pass
            if p.poll() is None:
                left.append(f"{p.args[0]} ({p.pid})")
        self.running = []
        for f in self.logs:
            f.close()
        self.logs = []
        if left:
            raise Failure(f"still running 10 s after SIGKILL: {', '.join(left)}")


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


def until_server(what, servers, test, step=0.05):
    """Waits for test() while the servers ({name: (process, log)}) start. A
    server that ends first cannot run here (skipped); a test still false
    after 30 s fails, however loaded the machine is."""
    def ready():
        for name, (p, log) in servers.items():
            if p.poll() is not None:
                raise Skip(f"{name} ended with code {p.returncode}:\n{tail(log)}")
        return test()
    try:
        wait_for(what, 30, ready, step)
    except Failure as e:
        raise Failure(f"{e}:\n" + "\n".join(f"{n}:\n{tail(l)}" for n, (_, l) in servers.items()))


def need(tools):
    missing = [t for t in tools if not shutil.which(t)]
    if missing:
        raise Skip(f"{', '.join(missing)} not installed (tools/deps.sh --test installs it)")


def start_pulseaudio(procs, work, env):
    need(["pulseaudio", "pactl", "parec", "pacat"])
    log = os.path.join(work, "pulseaudio.log")
    p = procs.start(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--log-target=file:" + log,
                     "-L", f"module-null-sink sink_name=out rate={RATE} format=s16le channels=2",
                     "-L", "module-native-protocol-unix", "-L", "module-always-sink"],
                    env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    until_server("pulseaudio to answer", {"pulseaudio": (p, log)}, lambda: answers(env))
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
    servers = {}
    for name in ["pipewire", "wireplumber", "pipewire-pulse"]:
        log = os.path.join(work, name + ".log")
        servers[name] = (procs.start([name], log=log, env=env), log)
        # Each in turn once its socket is there. No client may look before
        # the PulseAudio server has made its folder: a client makes it too,
        # and the server then gives up.
        socket = os.path.join(runtime, "pipewire-0" if name != "pipewire-pulse" else "pulse/native")
        if name != "wireplumber":
            until_server(f"{name}'s socket", servers, lambda: os.path.exists(socket))
    until_server("PipeWire's PulseAudio server to answer", servers, lambda: answers(env))
    made = pactl(env, "load-module", "module-null-sink", "sink_name=out", f"rate={RATE}", "channels=2")
    if made.returncode != 0:
        raise Skip(f"PipeWire made no null sink: {made.stderr.strip()}")
    # The session manager makes it the default once it has seen it.
    def default_is_out():
        pactl(env, "set-default-sink", "out")
        return "Default Sink: out" in pactl(env, "info").stdout
    until_server("the null sink as PipeWire's default", servers, default_is_out, 0.2)


# --- the recording -----------------------------------------------------

class Recorder:
    """A null sink's monitor, 48 kHz stereo, with the arrival time of every
    piece. A piece arrives once its frames have played, never before, so the
    time of frame 0 is the earliest that the pieces allow; it is taken from
    the pieces of the second after the time asked for, so that frames missing
    from the recording (a server drops some when the machine holds the
    recorder up) move only what comes after them."""

    NEAR = 1.0  # seconds

    def __init__(self, procs, env, log):
        self.p = procs.start(["parec", "--device=out.monitor", f"--rate={RATE}", "--channels=2", "--format=s16le",
                              "--latency-msec=5", "--raw"], log=log, env=env, stdout=subprocess.PIPE)
        # Room for seconds of sound in the pipe: the recorder is not held up
        # while the test reads what it holds.
        fcntl.fcntl(self.p.stdout.fileno(), fcntl.F_SETPIPE_SZ, 1 << 20)
        self.lock = threading.Lock()
        self.pieces = []
        self.arrivals = []  # (time, frames in all pieces up to and with this one)
        self.size = 0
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
                self.arrivals.append((t, self.size // 4))

    def frames(self):
        with self.lock:
            return self.size // 4

    def _origin(self, t):
        """The time of frame 0 as the pieces that came in the second after t
        (or the last second's, if none yet) tell it."""
        with self.lock:
            arrivals = np.array(self.arrivals)
        times, counts = arrivals[:, 0], arrivals[:, 1]
        near = (times >= t) & (times <= t + self.NEAR)
        if not near.any():
            near = times >= times[-1] - self.NEAR
        return float(np.min(times[near] - counts[near] / RATE))

    def frame_at(self, t):
        return int(round((t - self._origin(t)) * RATE))

    def time_of(self, frame):
        with self.lock:
            arrivals = list(self.arrivals)
        # The piece that holds the frame came in at most its length after it played.
        i = min(bisect.bisect_left([n for _, n in arrivals], frame), len(arrivals) - 1)
        arrived, count = arrivals[i]
        return self._origin(arrived - (count - frame) / RATE) + frame / RATE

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
    # -noreset: the server stays up between one game and the next.
    procs.start(["Xvfb", "-displayfd", str(fd_write), "-screen", "0", "800x600x24", "-nolisten", "tcp", "-br",
                 "-noreset"],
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


def screen_middle(env):
    """Rows from the middle of the screen, as the X server shows them (b"" if none)."""
    r = subprocess.run(["xwd", "-root", "-silent"], env=env, capture_output=True, timeout=20)
    data = r.stdout
    if r.returncode != 0 or len(data) < 100:
        return b""
    header_size, = struct.unpack(">I", data[0:4])
    bytes_per_line, = struct.unpack(">I", data[48:52])
    colours, = struct.unpack(">I", data[76:80])
    pixels = data[header_size + 12 * colours:]
    return b"".join(pixels[y * bytes_per_line + 4 * 200:y * bytes_per_line + 4 * 600] for y in range(150, 450, 10))


class Game:
    """The program in a folder of its own, its pages (and its tune) copied in."""

    def __init__(self, procs, folder, env, quillon, source, music=True, sink=None):
        os.makedirs(folder)
        for page in PAGES:
            shutil.copy(os.path.join(source, "resources", "pages", page), folder)
        if music:
            shutil.copy(os.path.join(source, "resources", "music", "quillon.mid"), folder)
        self.env = dict(env, SDL_AUDIODRIVER="pulseaudio", QUILLON_DEBUG="1")
        if sink:
            self.env["PULSE_SINK"] = sink
        self.log = os.path.join(folder, "quillon.log")
        self.started = now()
        self.p = procs.start([quillon], log=self.log, cwd=folder, env=self.env)
        self.window = wait_for("the program's window", 30, self._window, 0.05)
        wait_for("the program's first frame", 30, lambda: any(screen_middle(self.env)), 0.005)
        self.first_frame = now()
        self.input = XInput(env["DISPLAY"])

    def _window(self):
        if self.p.poll() is not None:
            raise Failure(f"the program ended with code {self.p.returncode}:\n{tail(self.log)}")
        return xdotool(self.env, "search", "--onlyvisible", "--pid", str(self.p.pid)).split("\n")[0]

    def key(self, name):
        xdotool(self.env, "key", name)

    def click(self, x, y):
        """Clicks at (x, y) as a hand does (the button down for 30 ms); returns the time of the press."""
        self.input.move(x, y)
        pressed = self.input.button(True)
        time.sleep(0.03)
        self.input.button(False)
        return pressed

    def begin_colouring(self):
        """Leaves the title for the first page, and waits until it is drawn."""
        title = screen_middle(self.env)
        self.key("Return")
        shown = [title]
        def settled():
            shown.append(screen_middle(self.env))
            return shown[-1] != title and shown[-1] == shown[-2]
        wait_for("the page after the title", 30, settled, 0.1)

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

def heard_after(rec, t, seconds):
    """The first frame heard from time t on, as soon as the recording holds
    it; None if nothing sounds in the `seconds` after t."""
    end = t + seconds
    def heard():
        onset = first_heard(rec.samples(), rec.frame_at(t))
        if onset is not None and rec.time_of(onset) <= end:
            return [onset]
        return [None] if rec.frames() > rec.frame_at(end) else None
    return wait_for("the recording", 10 + max(0, end - now()), heard)[0]


def case_tune(s):
    game = s.game()
    onset = heard_after(s.rec, game.started, game.first_frame - game.started + 1.0)
    if onset is None:
        raise Failure("no tune heard within 1 s of the first frame")
    say(f"tune heard {(onset - s.rec.frame_at(game.first_frame)) / RATE:+.3f} s after the first frame")
    game.stop()


def case_level(s):
    game = s.game()
    onset = heard_after(s.rec, game.started, 30)
    if onset is None:
        raise Failure("no tune within 30 s")
    s.rec.wait_until(s.rec.time_of(onset) + 8)
    music = level_db(s.rec.samples()[onset:onset + 8 * RATE])
    fx = effects_level(s.source)
    say(f"tune at {music:.1f} dBFS RMS over its first 8 s; the sound effects at {fx:.1f} dBFS")
    if not fx - 8 <= music <= fx - 2:
        raise Failure(f"the tune is {fx - music:.1f} dB under the effects, not 2 to 8 dB")
    game.stop()


# In each round of the click case the reference client's tick sounds first,
# then the click's sound in a window of its own, ended before the next tick.
TICK_TO_CLICK = 0.25
CLICK_WINDOW = 0.75  # the longest fill sound (0.47 s) and a late start


# A click case tries this many times the clicks it measures, for those that
# a held-up server spoils (on a busy machine, half of them and more).
TRIES = 6


def region_to_fill(s, game, k):
    """Where the k-th click of a case goes: each small region in turn, then
    the same again in another colour (chosen here)."""
    if k >= len(REGIONS) and k % len(REGIONS) == 0:
        t = game.click(*SWATCHES[(k // len(REGIONS)) % len(SWATCHES)])
        s.rec.wait_until(t + CLICK_WINDOW)  # its own sound over
    return REGIONS[k % len(REGIONS)]


def tune_playing(s, seconds=0.5):
    """Waits until the tune has sounded without a pause for `seconds` (a new
    screen may start it again)."""
    end = now() + 30
    while now() < end:
        onset = heard_after(s.rec, now(), 30)
        if onset is None:
            break
        s.rec.wait_until(s.rec.time_of(onset) + seconds)
        if window_levels(s.rec.samples()[onset:onset + int(seconds * RATE)], RATE // 100).min() > SILENT_DB:
            return
    raise Failure(f"the tune did not play for {seconds} s on end within 30 s")


def case_effect(s):
    game = s.game()
    game.begin_colouring()
    tune_playing(s)
    templates = effects(s.source)
    heard = 0
    for k in range(TRIES * 3):
        if heard == 3:
            break
        t = game.click(*region_to_fill(s, game, k))
        s.rec.wait_until(t + 1.0)
        x = s.rec.samples()
        at = s.rec.frame_at(t)
        name, frame, gain = find_effect(x, at - EARLY, at + RATE, templates)
        if held_up(s.rec, x, frame - EARLY, frame + len(templates[name])):
            continue
        heard += 1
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
    ours, theirs = [], []
    unheard = 0
    for k in range(TRIES * rounds):
        if len(ours) == rounds:
            break
        region = region_to_fill(s, game, k)
        written = now()
        pacat.stdin.write(data)
        pacat.stdin.flush()
        written = (written + now()) / 2
        time.sleep(TICK_TO_CLICK)
        clicked = game.click(*region)
        s.rec.wait_until(clicked + CLICK_WINDOW)
        x = s.rec.samples()
        at = s.rec.frame_at(clicked)
        name, frame, gain = find_effect(x, at - EARLY, at + int(CLICK_WINDOW * RATE), templates)
        w = s.rec.frame_at(written)
        _, tick_frame, tick_gain = find_effect(x, w - EARLY, at - EARLY, {"tick": tick})
        # Under the tune a gap from the write to the click's sound means the
        # server was held up; without it the silence between the sounds is
        # no gap, but one longer than the sound's own pauses inside it is.
        if music:
            spoilt = held_up(s.rec, x, w - EARLY, frame + RATE // 50)
        else:
            pauses = [n for _, n in gaps(templates[name], 1)]
            spoilt = held_up(s.rec, x, frame, frame + len(templates[name]), max(pauses, default=0) + RATE // 1000)
        if spoilt:
            continue
        if gain < 0.5:
            # A click a busy machine kept from the game until its window had
            # passed; a game that never sounds runs out of rounds below.
            say(f"  (no fill sound after click {k + 1}: best match {name} at {gain:.2f} of its level; not counted)")
            unheard += 1
            continue
        if tick_gain < 0.5:
            raise Failure(f"the reference client's tick {k + 1} was not heard")
        ours.append((frame - at) / RATE)
        theirs.append((tick_frame - w) / RATE)
    pacat.stdin.close()
    pacat.wait(10)
    if len(ours) < rounds:
        raise Failure(f"only {len(ours)} of {rounds} clicks measured: {unheard} brought no fill sound, the sound "
                      "server was held up in the rest")
    return float(np.median(ours)), float(np.median(theirs)), ours, theirs


def case_click(s):
    for music in (True, False):
        game = s.game(music)
        game.begin_colouring()
        if music:
            tune_playing(s)
        ours, theirs, all_ours, all_theirs = click_delays(s, game, len(REGIONS), music)
        game.stop()
        what = "with the tune" if music else "without music (the stream at rest)"
        say(f"{what}: click to sound {ours * 1000:.0f} ms (median; each "
            f"{' '.join(f'{d * 1000:.0f}' for d in all_ours)}), reference client {theirs * 1000:.0f} ms "
            f"({' '.join(f'{d * 1000:.0f}' for d in all_theirs)})")
        if ours - theirs > 0.040:
            raise Failure(f"{what}: a click sounds {(ours - theirs) * 1000:.0f} ms later than the reference, "
                          "more than 40 ms")


def held_up(rec, x, start, end, shortest=RATE // 1000):
    """Whether the sound was held up in the stretch (frames start..end of
    x): a moment of digital silence of `shortest` frames (where the tune
    plays, 1 ms is more than any sound holds), or frames missing from the
    recording. Nothing in it can be measured."""
    lost = abs(rec.time_of(end) - rec.time_of(start) - (end - start) / RATE)
    if gaps(x[max(0, start):end], shortest) or lost > 0.002:
        say("  (the sound was held up there; that one is not counted)")
        return True
    return False


def gaps(x, shortest=RATE // 100):
    """Runs of digital silence of `shortest` frames (10 ms) or more with
    sound on both sides, in a recording (all its channels silent) or one
    channel: (first frame, frames)."""
    silent = x == 0 if x.ndim == 1 else np.all(x == 0, axis=1)
    edges = np.diff(np.concatenate(([0], silent.astype(np.int8), [0])))
    starts, ends = np.nonzero(edges == 1)[0], np.nonzero(edges == -1)[0]
    return [(a, b - a) for a, b in zip(starts, ends) if b - a >= shortest and a > 0 and b < len(x)]


def case_dropouts(s):
    """A minute of the tune beside a reference client that only copies a
    steady tone from a file, through half the program's buffer (10 ms to its
    21): the program into the null sink's left channel, the reference into
    its right, both taken by the same thread of the server. A loaded machine
    holds up the server (a gap in both) and each client (a gap in that one
    alone, the reference's sooner than the program's): the program may have
    one gap more than the reference, and a tenth more where the machine is so
    busy that the reference has ten or more (the two are held up at moments
    of their own). One stray gap of 10 to 12 ms is still heard now and then
    on a loaded machine while the reference has none; a fault that makes the
    stream fall behind again and again has many."""
    seconds = 60
    for sink, channel in (("game", "front-left"), ("beside", "front-right")):
        made = pactl(s.env, "load-module", "module-remap-sink", f"sink_name={sink}", "master=out", "channels=1",
                     "channel_map=mono", f"master_channel_map={channel}", "remix=no")
        if made.returncode != 0:
            raise Failure(f"the sound server made no sink {sink} on the null sink: {made.stderr.strip()}")
    tone = os.path.join(s.dir, "tone.raw")
    with open(tone, "wb") as f:
        f.write((0.25 * np.sin(2 * np.pi * 1000 * np.arange((seconds + 30) * RATE) / RATE) * 32767)
                .astype("<i2").tobytes())
    s.procs.start(["pacat", "--playback", "--device=beside", "--latency-msec=10", "--raw", f"--rate={RATE}",
                   "--channels=1", "--format=s16le", "--client-name=reference", tone], env=s.env)
    game = s.game(sink="game")
    onset = heard_after(s.rec, game.started, 30)
    if onset is None:
        raise Failure("no tune within 30 s")
    start = s.rec.time_of(onset) + 0.5
    s.rec.wait_until(start + seconds)
    x = s.rec.samples()[s.rec.frame_at(start):][:seconds * RATE]
    ours, theirs = x[:, 0], x[:, 1]
    if level_db(theirs) < SILENT_DB:
        raise Failure("the reference client was not heard")
    program, reference = gaps(ours), gaps(theirs)
    shared = [(a, n) for a, n in program if any(t - RATE // 20 < a < t + m + RATE // 20 for t, m in reference)]
    say(f"{len(ours) / RATE:.1f} s of the tune at {level_db(ours):.1f} dBFS: {len(program)} gaps of 10 ms or "
        f"more, {len(shared)} of them when the reference client had one too; the reference had {len(reference)}")
    for a, n in program[:10]:
        say(f"  silence from {a / RATE:.3f} s for {n / RATE * 1000:.0f} ms")
    if level_db(ours) < SILENT_DB:
        raise Failure("no tune")
    if len(program) > len(reference) + len(reference) // 10 + 1:
        raise Failure(f"{len(program)} dropouts in {seconds} s of music, where the reference client had "
                      f"{len(reference)}")
    game.stop()


AWAY = 1.5  # long enough to see that the tune stays stopped


def case_focus(s):
    game = s.game()
    if heard_after(s.rec, game.started, 30) is None:
        raise Failure("no tune within 30 s")
    other = s.procs.start(["xlogo", "-geometry", "300x200+250+200"], env=game.env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    logo = wait_for("the other window", 30, lambda: xdotool(game.env, "search", "--onlyvisible", "--class",
                                                              "xlogo").split("\n")[0], 0.05)
    for round_ in range(2):
        left = game.input.focus(logo)
        s.rec.wait_until(left + AWAY)
        back = game.input.focus(game.window)
        again = heard_after(s.rec, back, 1.5)
        x = s.rec.samples()
        a, b = s.rec.frame_at(left), s.rec.frame_at(back)
        w = RATE // 100
        levels = window_levels(x[a:b], w)
        loud = np.nonzero(levels > SILENT_DB)[0]
        stopped = 0 if len(loud) == 0 else (int(loud[-1]) + 1) * w / RATE
        say(f"round {round_ + 1}: the tune stopped {stopped:.3f} s after the focus went, and came back "
            f"{'never' if again is None else f'{(again - b) / RATE:.3f} s'} after it returned")
        if levels[:10].max() < SILENT_DB:
            raise Failure("no tune played when the focus went")
        if stopped > 0.5:
            raise Failure(f"the tune went on for {stopped:.3f} s after another window took the focus")
        if again is None:
            raise Failure("the tune did not come back within 1.5 s when the game had the focus again")
        s.rec.wait_until(s.rec.time_of(again) + 0.5)
    other.terminate()
    game.stop()


CASES = {"tune": case_tune, "level": case_level, "effect": case_effect, "click": case_click, "dropouts": case_dropouts,
         "focus": case_focus}
SERVERS = {"pulseaudio": start_pulseaudio, "pipewire": start_pipewire}


class Session:
    """One sound server, one X server and the recording; games started in it."""

    def __init__(self, server, quillon, source):
        self.server, self.quillon, self.source = server, quillon, source
        self.dir = tempfile.mkdtemp(prefix="quillon-listen-")
        self.procs = Processes()
        self.game_logs = []

    def start(self):
        """The sound server, the X server and the recording."""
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
        self.rec = Recorder(self.procs, self.env, os.path.join(self.dir, "parec.log"))

    def game(self, music=True, sink=None):
        folder = os.path.join(self.dir, f"game{len(self.game_logs) + 1}")
        self.game_logs.append(os.path.join(folder, "quillon.log"))
        return Game(self.procs, folder, self.env, self.quillon, self.source, music, sink)

    def close(self):
        self.procs.stop_all()
        if not os.environ.get("KEEP_LISTEN"):  # KEEP_LISTEN=1 keeps the logs to look at
            shutil.rmtree(self.dir, ignore_errors=True)


def main():
    if len(sys.argv) != 5 or sys.argv[1] not in SERVERS or sys.argv[2] not in CASES:
        sys.exit(f"usage: listen.py {'|'.join(SERVERS)} {'|'.join(CASES)} QUILLON SOURCE-DIR")
    server, case, quillon, source = sys.argv[1:]
    # Ended from outside (ctest's timeout, ^C), it still stops what it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("FAIL: ended by SIGTERM"))
    session = None
    code = 1
    try:
        session = Session(server, os.path.abspath(quillon), os.path.abspath(source))
        session.start()
        CASES[case](session)
        say("ok")
        code = 0
    except Skip as e:
        say(f"SKIPPED: the {server} sound server cannot start here: {e}")
        code = SKIP
    except Failure as e:
        say(f"FAIL: {e}")
        said = tail(session.game_logs[-1]) if session and session.game_logs else ""
        if said.strip():
            say("the program said:\n" + said)
    finally:
        if session:
            try:
                session.close()
            except Failure as e:
                say(f"FAIL: {e}")
                code = 1
    return code


if __name__ == "__main__":
    sys.exit(main())
