#!/usr/bin/python3
"""The sounds and the song as a child and a parent hear them together:

- every sound effect is 16-bit mono PCM without a DC offset, and all are
  equally loud (RMS within 1.5 dB of each other);
- the song, rendered the way the game's synthesizer plays it (FluidSynth
  with the SoundFont and gain of platform/mm/fluidsynth.cpp), sits a few dB under
  the effects: audible under them, and never drowning them;
- its last bars are as loud as its first, so the repeat has no drop.

    levels.py SOURCE-DIR
"""

import array
import math
import os
import re
import subprocess
import sys
import tempfile
import wave

import mido

src = sys.argv[1]
failures = []


def check(ok, text):
    print(("ok    " if ok else "FAIL  ") + text)
    if not ok:
        failures.append(text)


def samples(path):
    """Float samples (full scale 1.0), all channels interleaved, and the
    wave's channel count, width and rate."""
    with wave.open(path) as w:
        width, channels, rate = w.getsampwidth(), w.getnchannels(), w.getframerate()
        raw = w.readframes(w.getnframes())
    if width == 1:
        return [(v - 128) / 128 for v in raw], channels, width, rate
    data = array.array("h", raw)
    if sys.byteorder == "big":
        data.byteswap()
    return [v / 32768 for v in data], channels, width, rate


def rms_db(x):
    return 10 * math.log10(sum(v * v for v in x) / len(x))


# --- the sound effects -------------------------------------------------
sound_dir = os.path.join(src, "resources", "sounds")
levels = {}
for name in sorted(os.listdir(sound_dir)):
    x, channels, width, rate = samples(os.path.join(sound_dir, name))
    check((channels, width, rate) == (1, 2, 22050),
          f"{name}: {channels} channel(s), {8 * width} bits, {rate} Hz")
    levels[name] = rms_db(x)
    dc = sum(x) / len(x)
    check(abs(dc) < 0.001, f"{name}: DC offset {dc:+.5f}")
effects = sorted(levels.values())[len(levels) // 2]
spread = max(abs(v - effects) for v in levels.values())
check(len(levels) == 38, f"{len(levels)} sounds")
check(spread <= 1.5, f"sounds at {effects:.1f} dBFS RMS, each within {spread:.2f} dB")

# --- the song through the game's synthesizer ---------------------------
synth = open(os.path.join(src, "platform", "mm", "fluidsynth.cpp")).read()
gain = float(re.search(r'"synth\.gain",\s*([0-9.]+)', synth).group(1))
fonts = re.findall(r'"(/[^"]+\.sf2)"', synth)
font = next((f for f in fonts if os.path.exists(f)), None)
if font is None:
    sys.exit(f"none of the SoundFonts {fonts} is installed")
song = os.path.join(src, "resources", "music", "quillon.mid")
with tempfile.TemporaryDirectory() as tmp:
    out = os.path.join(tmp, "song.wav")
    subprocess.run(["fluidsynth", "-ni", "-g", str(gain), "-r", "22050", "-F", out, font, song],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    x, channels, _, rate = samples(out)

midi = mido.MidiFile(song)
tempo = next(m.tempo for m in midi.tracks[0] if m.type == "set_tempo")
bar = 4 * tempo / 1e6  # seconds; the song keeps one tempo


def section(start, end):
    return x[int(start * rate) * channels:int(end * rate) * channels]


music = rms_db(section(0, midi.length))
loudest = max(rms_db(section(t, t + 8 * bar)) for t in
              [k * 8 * bar for k in range(int(midi.length / (8 * bar)))])
check(2 <= effects - music <= 8,
      f"song at {music:.1f} dBFS RMS ({font}, gain {gain}): {effects - music:.1f} dB under the sounds")
check(loudest <= effects - 1, f"loudest 8 bars of the song at {loudest:.1f} dBFS")
first, last = rms_db(section(0, 2 * bar)), rms_db(section(midi.length - 2 * bar, midi.length))
check(abs(first - last) <= 2, f"first two bars {first:.1f} dBFS, last two {last:.1f} dBFS")

if failures:
    sys.exit(f"{len(failures)} level checks failed")
