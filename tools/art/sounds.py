"""The sound effects, synthesised: 34 cheerful fill sounds, the two short
loops that carry on while a long fill or a clear runs, the wipe and the
click. Mono 16-bit PCM at 22050 Hz, every one of them equally loud (the
same RMS level) and free of any DC offset, a few dB above the music."""

import math
import random
import struct
import wave

RATE = 22050
# Every sound is scaled to this RMS level; the music as the program's
# synthesizer renders it sits about 4 dB below, so it is still heard while
# the effects play.
LEVEL_DBFS = -19.0
PEAK_LIMIT = 0.708  # -3 dBFS: no sound may peak above this at that level
TAU = 2 * math.pi

# Equal-tempered pitches by name, octave 4 = middle.
_NOTE = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}


def hz(name):
    """'C5', 'F#4', 'Bb3' -> frequency."""
    letter, rest = name[0], name[1:]
    shift = 0
    if rest[0] == "#":
        shift, rest = 1, rest[1:]
    elif rest[0] == "b":
        shift, rest = -1, rest[1:]
    semis = _NOTE[letter] + shift + 12 * (int(rest) - 4)
    return 440.0 * 2 ** (semis / 12)


class Buf:
    def __init__(self, seconds):
        self.n = int(round(seconds * RATE))
        self.x = [0.0] * self.n

    def note(self, start, dur, freq, partials=((1, 1.0),), decay=6.0,
             attack=0.006, amp=1.0, vibrato=(0.0, 0.0), release=0.03):
        """Add one note. freq is a number or a function of the note's own
        time; partials are (frequency multiple, amplitude) pairs."""
        i0 = int(start * RATE)
        count = int(dur * RATE)
        phase = 0.0
        vib_rate, vib_depth = vibrato
        for k in range(count):
            i = i0 + k
            if i >= self.n:
                break
            t = k / RATE
            f = freq(t) if callable(freq) else freq
            if vib_depth:
                f *= 1 + vib_depth * math.sin(TAU * vib_rate * t)
            phase += TAU * f / RATE
            env = math.exp(-decay * t)
            if t < attack:
                env *= t / attack
            left = dur - t
            if left < release:
                env *= max(0.0, left / release)
            v = 0.0
            for mult, a in partials:
                v += a * math.sin(phase * mult)
            self.x[i] += amp * env * v

    def pluck(self, start, freq, dur, amp=1.0, seed=1, bright=0.5):
        """A plucked string (Karplus-Strong)."""
        rnd = random.Random(seed)
        period = max(2, int(RATE / freq))
        line = [rnd.uniform(-1, 1) for _ in range(period)]
        for _ in range(3):  # a softer pick: no hiss at the start
            line = [(line[i - 1] + 2 * line[i] + line[(i + 1) % period]) / 4
                    for i in range(period)]
        mean = sum(line) / period  # a string at rest has no offset
        line = [v - mean for v in line]
        i0 = int(start * RATE)
        count = int(dur * RATE)
        prev = 0.0
        for k in range(count):
            i = i0 + k
            if i >= self.n:
                break
            v = line[k % period]
            nxt = (v * bright + prev * (1 - bright)) * 0.996
            prev = v
            line[k % period] = nxt
            fade = min(1.0, (count - k) / (0.03 * RATE), k / (0.003 * RATE))
            self.x[i] += amp * v * fade

    def finish(self, fade_in=0.004, fade_out=0.04):
        """No DC, gentle edges and the common loudness."""
        x = remove_dc(self.x)
        n = self.n
        a = max(1, int(fade_in * RATE))
        r = max(1, int(fade_out * RATE))
        for i in range(min(a, n)):
            x[i] *= i / a
        for i in range(min(r, n)):
            x[n - 1 - i] *= i / r
        return to_level(x)


def remove_dc(x, corner=30.0):
    """A first-order high-pass at `corner` Hz: takes out a constant or slowly
    drifting offset and leaves everything audible alone."""
    k = 1.0 / (1.0 + TAU * corner / RATE)
    out, prev_in, prev_out = [], 0.0, 0.0
    for v in x:
        prev_out = k * (prev_out + v - prev_in)
        prev_in = v
        out.append(prev_out)
    return out


def rms_dbfs(x):
    return 10 * math.log10(sum(v * v for v in x) / len(x))


def to_level(x):
    """Scale to LEVEL_DBFS RMS (full scale = 1.0)."""
    gain = 10 ** ((LEVEL_DBFS - rms_dbfs(x)) / 20)
    return [v * gain for v in x]


BELL = ((1, 1.0), (2.0, 0.35), (3.01, 0.18), (4.2, 0.08))
XYLO = ((1, 1.0), (3.93, 0.28), (9.4, 0.06))
MARIMBA = ((1, 1.0), (4.0, 0.25), (10.0, 0.04))
GLOCK = ((1, 1.0), (2.76, 0.3), (5.4, 0.12))
BRASS = tuple((k, 1.0 / k) for k in range(1, 8))
REED = ((1, 1.0), (2, 0.5), (3, 0.45), (4, 0.3), (5, 0.25), (6, 0.15))
FLUTE = ((1, 1.0), (2, 0.18), (3, 0.06))
SOFT = ((1, 1.0), (2, 0.2))


def run(buf, names, step, dur, partials, decay, amp=1.0, start=0.0):
    for i, n in enumerate(names):
        buf.note(start + i * step, dur, hz(n), partials, decay, amp=amp)


def sweep(f0, f1, dur, curve=1.0):
    def f(t):
        u = min(1.0, t / dur) ** curve
        return f0 * (f1 / f0) ** u
    return f


def fill_sound(k, seconds):
    """Fill sound number k (1..34): each a different little tune or toy."""
    b = Buf(seconds)
    L = seconds
    if k == 1:     # chime arpeggio up
        run(b, ["C5", "E5", "G5", "C6"], 0.08, L, BELL, 6)
    elif k == 2:   # boing
        b.note(0, L, lambda t: 180 + 260 * math.exp(-9 * t), SOFT, 5,
               vibrato=(14, 0.12))
    elif k == 3:   # bubbles
        for i, f in enumerate((500, 650, 560, 760, 620, 880)):
            b.note(i * 0.065, 0.08, sweep(f, f * 1.8, 0.08), SOFT, 20)
    elif k == 4:   # xylophone run up
        run(b, ["C5", "D5", "E5", "G5", "A5", "C6"], 0.06, 0.3, XYLO, 14)
    elif k == 5:   # slide whistle up
        b.note(0, L, sweep(500, 1500, L * 0.85, 0.8), FLUTE, 1.5,
               attack=0.03, vibrato=(7, 0.01))
    elif k == 6:   # slide whistle down
        b.note(0, L, sweep(1500, 450, L * 0.9, 1.2), FLUTE, 1.5,
               attack=0.03, vibrato=(7, 0.01))
    elif k == 7:   # little fanfare
        for i, (n, d) in enumerate((("G4", 0.1), ("C5", 0.1), ("E5", 0.1),
                                    ("G5", 0.15))):
            b.note(i * 0.1, d + 0.05 if i < 3 else L - 0.3, hz(n), BRASS, 3,
                   attack=0.015, amp=0.7)
    elif k == 8:   # pop and sparkle
        b.note(0, 0.06, sweep(300, 900, 0.05), SOFT, 30)
        run(b, ["E6", "G6", "B6", "E7"], 0.05, 0.25, BELL, 12, 0.5, 0.06)
    elif k == 9:   # music box
        run(b, ["G5", "E5", "C6", "G5"], 0.1, 0.3, GLOCK, 9)
    elif k == 10:  # marimba run down
        run(b, ["C6", "A5", "G5", "E5", "D5", "C5"], 0.06, 0.3, MARIMBA, 12)
    elif k == 11:  # bird tweets
        for i in range(3):
            b.note(i * 0.13, 0.1, sweep(2200, 3200, 0.1, 0.5), SOFT, 10,
                   attack=0.01)
    elif k == 12:  # kazoo tune
        for i, n in enumerate(("C5", "E5", "G5")):
            b.note(i * 0.13, 0.16 if i < 2 else L - 0.26, hz(n), REED, 2,
                   attack=0.015, vibrato=(9, 0.02), amp=0.6)
    elif k == 13:  # harp glissando
        names = ["C4", "E4", "G4", "C5", "E5", "G5", "C6", "E6"]
        for i, n in enumerate(names):
            b.pluck(i * 0.035, hz(n), L - i * 0.035, 0.6, seed=i + 3)
    elif k == 14:  # wah-wah
        b.note(0, L, lambda t: 330 * (1 + 0.25 * math.sin(TAU * 5 * t)), REED,
               1.5, attack=0.02, amp=0.6)
    elif k == 15:  # ding-dong
        b.note(0, 0.3, hz("E5"), BELL, 4)
        b.note(0.18, L - 0.18, hz("C5"), BELL, 4)
    elif k == 16:  # cuckoo
        b.note(0, 0.18, hz("G5"), FLUTE, 5, attack=0.02)
        b.note(0.2, L - 0.2, hz("E5"), FLUTE, 5, attack=0.02)
    elif k == 17:  # steel drum
        steel = ((1, 1.0), (2, 0.5), (3, 0.2), (4.03, 0.15))
        run(b, ["G4", "C5", "E5", "D5"], 0.09, 0.3, steel, 8)
    elif k == 18:  # sparkles rising
        rnd = random.Random(18)
        for i in range(10):
            f = 1500 + i * 180 + rnd.uniform(-60, 60)
            b.note(i * 0.035, 0.2, f, BELL, 18, amp=0.5)
    elif k == 19:  # bouncing ball
        t = 0.0
        gap = 0.15
        for i in range(5):
            b.note(t, 0.08, sweep(220, 420, 0.05), SOFT, 25, amp=1 - i * 0.15)
            t += gap
            gap *= 0.6
    elif k == 20:  # sproing
        b.note(0, L, lambda t: 300 + 200 * math.sin(TAU * 18 * t) * math.exp(-5 * t),
               ((1, 1.0), (1.5, 0.3)), 4)
    elif k == 21:  # ta-da trumpet
        b.note(0, 0.1, hz("C5"), BRASS, 3, attack=0.012, amp=0.7)
        b.note(0.11, L - 0.11, hz("G5"), BRASS, 2.5, attack=0.012, amp=0.7,
               vibrato=(6, 0.008))
    elif k == 22:  # strummed chord
        for i, n in enumerate(("G4", "C5", "E5", "A5")):
            b.pluck(i * 0.025, hz(n), L - i * 0.025, 0.6, seed=40 + i, bright=0.6)
    elif k == 23:  # glockenspiel triad together
        for n in ("C6", "E6", "G6"):
            b.note(0, L, hz(n), GLOCK, 6, amp=0.5)
        b.note(0.15, L - 0.15, hz("C7"), GLOCK, 8, amp=0.3)
    elif k == 24:  # double bubble pop
        b.note(0, 0.1, sweep(400, 1200, 0.08), SOFT, 18)
        b.note(0.16, 0.12, sweep(500, 1500, 0.09), SOFT, 16)
        run(b, ["A6"], 0.0, 0.15, BELL, 20, 0.4, 0.3)
    elif k == 25:  # flute trill
        for i in range(8):
            n = "E6" if i % 2 == 0 else "F#6"
            b.note(i * 0.045, 0.06 if i < 7 else L - 0.33, hz(n), FLUTE, 2,
                   attack=0.008, amp=0.7)
    elif k == 26:  # zip up
        b.note(0, L * 0.6, sweep(200, 1800, L * 0.6, 1.5), SOFT, 1,
               attack=0.01)
        b.note(L * 0.58, L * 0.42, hz("C7"), BELL, 10, amp=0.5)
    elif k == 27:  # celesta down
        run(b, ["G6", "E6", "C6", "G5", "E5"], 0.07, 0.3, GLOCK, 10)
    elif k == 28:  # woodblocks
        for i, f in enumerate((800, 1000, 800, 1200)):
            b.note(i * 0.09, 0.08, f, ((1, 1.0), (2.7, 0.3)), 45)
    elif k == 29:  # squeaky toy
        for i in range(2):
            b.note(i * 0.2, 0.18, lambda t: 900 + 600 * math.sin(math.pi * t / 0.18),
                   ((1, 1.0), (2, 0.4), (3, 0.2)), 3, attack=0.01, amp=0.7)
    elif k == 30:  # wind chimes
        rnd = random.Random(30)
        names = ["C6", "D6", "E6", "G6", "A6", "C7"]
        for i in range(7):
            b.note(i * 0.05 + rnd.uniform(0, 0.02), L - i * 0.05,
                   hz(rnd.choice(names)), BELL, 7, amp=0.4)
    elif k == 31:  # banjo run
        for i, n in enumerate(("G4", "B4", "D5", "G5", "B5")):
            b.pluck(i * 0.06, hz(n), L - i * 0.06, 0.6, seed=60 + i, bright=0.75)
    elif k == 32:  # organ swell
        for n in ("C5", "E5", "G5"):
            b.note(0, L, hz(n), ((1, 1.0), (2, 0.5), (4, 0.25)), 0.5,
                   attack=0.08, amp=0.4, vibrato=(6, 0.004))
    elif k == 33:  # whoop
        b.note(0, L, lambda t: 400 + 500 * math.sin(math.pi * t / L), FLUTE, 1,
               attack=0.02)
    else:          # three happy dings
        run(b, ["G5", "G5", "C6"], 0.12, 0.25, BELL, 9)
    return b.finish()


def loop_sound(harmonics):
    """A 1100-sample loop (almost exactly 0.05 s): every partial has a whole
    number of periods, so it starts and ends at zero and repeats seamlessly."""
    n = 1100
    out = []
    for i in range(n):
        t = i / n
        trem = 0.8 - 0.2 * math.cos(TAU * t)
        v = sum(a * math.sin(TAU * k * t) for k, a in harmonics)
        out.append(v * trem)
    return to_level(out)


def wipe_sound():
    """A swish that sweeps down, with a sparkle: the page is wiped clean."""
    b = Buf(0.41)
    rnd = random.Random(37)
    lp = 0.0
    for i in range(b.n):
        t = i / RATE
        cutoff = 0.35 * math.exp(-5 * t) + 0.03
        lp += cutoff * (rnd.uniform(-1, 1) - lp)
        env = min(1.0, t / 0.05) * math.exp(-3.5 * t)
        b.x[i] = lp * env * 3.0
    for i, n in enumerate(("C7", "G6", "E6", "C6")):
        b.note(0.05 + i * 0.06, 0.2, hz(n), BELL, 14, amp=0.12)
    return b.finish(0.01, 0.06)


def click_sound():
    """A soft wooden tick for choosing a colour."""
    b = Buf(0.10)
    b.note(0, 0.10, 1400, ((1, 1.0), (2.3, 0.25)), 60, attack=0.0015)
    b.note(0, 0.10, 700, SOFT, 45, attack=0.002, amp=0.5)
    return b.finish(0.0015, 0.02)


def check_sound(name, samples):
    """Refuse a sound that would clip or stray from the common level.
    Returns (RMS dBFS, peak dBFS)."""
    peak = max(abs(v) for v in samples)
    if peak > PEAK_LIMIT:
        raise SystemExit(f"{name}: peaks at {20 * math.log10(peak):.1f} dBFS")
    level = rms_dbfs(samples)
    if abs(level - LEVEL_DBFS) > 0.1:
        raise SystemExit(f"{name}: RMS {level:.2f} dBFS, not {LEVEL_DBFS}")
    return level, 20 * math.log10(peak)


def write_wave(samples, path):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", round(v * 32767)) for v in samples))


def all_sounds():
    """[(id, file name, samples)] for ids 1..38."""
    out = []
    for k in range(1, 35):
        seconds = 0.45 if k <= 4 else 0.42 + ((k * 7) % 6) * 0.01
        out.append((k, f"fill{k:02d}.wav", fill_sound(k, seconds)))
    out.append((35, "fill_loop.wav",
                loop_sound(((22, 1.0), (33, 0.5), (44, 0.35), (66, 0.15)))))
    out.append((36, "clear_loop.wav",
                loop_sound(((11, 1.0), (17, 0.6), (23, 0.5), (29, 0.3)))))
    out.append((37, "wipe.wav", wipe_sound()))
    out.append((38, "click.wav", click_sound()))
    return out
