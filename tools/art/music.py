"""The background song, "Sunny Steps": an original tune in C major at one
steady 112 beats a minute, about two and a third minutes before it repeats.

    intro  A1  B1  A2  middle (F major)  turn  A3  B2  outro
      4     8   8   8        16            2    8   8    4   bars

The tune goes round glockenspiel, flute and clarinet; the middle moves to
F major with pizzicato strings, vibraphone and a half-time beat; every
section has its own accompaniment and drum pattern. The outro has the
intro's sound and ends on G7, so the end leads straight back into the start
at the same tempo and level when the program plays it again."""

import mido

TPQ = 480
BAR = 4 * TPQ
BPM = 112

# Melodies, one list per bar: (MIDI note or None for a rest, beats).
A = [
    [(67, 1), (72, 1), (76, 1), (72, 1)],
    [(74, 1), (76, 1), (77, 1), (74, 1)],
    [(76, 2), (72, 1), (69, 1)],
    [(67, 3), (None, 1)],
    [(69, 1), (69, 0.5), (71, 0.5), (72, 1), (77, 1)],
    [(76, 1), (74, 1), (72, 1), (74, 1)],
    [(76, 1), (79, 1), (77, 1), (74, 1)],
    [(72, 3), (None, 1)],
]
B = [
    [(81, 1), (79, 1), (77, 1), (76, 1)],
    [(77, 2), (74, 2)],
    [(79, 1), (77, 1), (76, 1), (74, 1)],
    [(76, 2), (72, 2)],
    [(77, 1), (76, 1), (74, 1), (72, 1)],
    [(74, 1.5), (76, 0.5), (77, 2)],
    [(76, 1), (72, 1), (74, 1), (71, 1)],
    [(72, 2), (67, 2)],
]
# The middle: longer, swaying notes in F major.
M = [
    [(69, 2), (72, 1), (69, 1)],
    [(74, 1.5), (72, 0.5), (70, 1), (74, 1)],
    [(72, 2), (67, 1), (70, 1)],
    [(69, 3), (None, 1)],
    [(77, 2), (76, 1), (74, 1)],
    [(74, 1.5), (70, 0.5), (67, 1), (70, 1)],
    [(72, 1), (76, 1), (79, 1), (76, 1)],
    [(77, 3), (None, 1)],
    [(74, 2), (77, 1), (74, 1)],
    [(72, 2), (69, 1), (72, 1)],
    [(70, 1.5), (69, 0.5), (67, 1), (70, 1)],
    [(69, 1), (67, 1), (64, 2)],
    [(65, 1), (69, 1), (72, 1), (77, 1)],
    [(76, 1.5), (74, 0.5), (72, 1), (69, 1)],
    [(70, 1), (74, 1), (79, 1), (76, 1)],
    [(72, 2), (70, 1), (67, 1)],
]
TURN = [
    [(69, 2), (72, 1), (74, 1)],
    [(77, 1), (76, 1), (74, 1), (71, 1)],
]
INTRO = [
    [(None, 1), (67, 1), (72, 1), (76, 1)],
    [(76, 2), (72, 2)],
    [(None, 1), (69, 1), (72, 1), (77, 1)],
    [(79, 2), (74, 1), (71, 1)],
]
OUTRO = [
    [(67, 1), (72, 1), (76, 1), (72, 1)],
    [(76, 2), (72, 1), (69, 1)],
    [(69, 1), (72, 1), (77, 2)],
    [(79, 1), (77, 1), (74, 1), (71, 1)],
]
CHORDS_INTRO = ["C", "Am", "F", "G7"]
CHORDS_A = ["C", "G", "Am", "C", "F", "C", "G", "C"]
CHORDS_B = ["F", "Dm", "G", "C", "F", "G", "C", "C"]
CHORDS_M = ["F", "Bb", "C", "F", "Dm", "Gm", "C", "F",
            "Bb", "F", "Gm", "C", "F", "Dm", "Gm", "C7"]
CHORDS_TURN = ["Dm7", "G7"]
CHORD_NOTES = {  # root (bass octave) and the chord above it
    "C": (48, (60, 64, 67)), "G": (43, (59, 62, 67)), "Am": (45, (57, 60, 64)),
    "F": (41, (57, 60, 65)), "Dm": (50, (57, 62, 65)), "Bb": (46, (58, 62, 65)),
    "Gm": (43, (58, 62, 67)), "C7": (48, (58, 64, 67)), "Dm7": (50, (57, 60, 65)),
    "G7": (43, (59, 65, 67)),
}

GLOCKENSPIEL, VIBRAPHONE, MARIMBA, ACOUSTIC_BASS = 9, 11, 12, 32
PIZZICATO, STRINGS, CLARINET, FLUTE = 45, 48, 71, 73
KICK, SIDE_STICK, SNARE, CLOSED_HAT, OPEN_HAT = 36, 37, 38, 42, 46
CRASH, TAMBOURINE, MARACAS = 49, 54, 70
TOMS = (50, 48, 47, 45)

# Each section: its name, melody, chords and how it is played:
#   lead   the melody's instruments (channel, velocity, octave shift)
#   keys   marimba pattern, strings   pad velocity (0: none)
#   bass   bass pattern, drums   drum pattern (or one for each bar)
SECTIONS = [
    dict(name="intro", tune=INTRO, chords=CHORDS_INTRO, lead=[(0, 92, 0)],
         keys="arp", strings=52, bass="halves", drums="light"),
    dict(name="A1", tune=A, chords=CHORDS_A, lead=[(0, 92, 0)],
         keys="arp", strings=46, bass="root5", drums="groove"),
    dict(name="B1", tune=B, chords=CHORDS_B, lead=[(0, 92, 0)],
         keys="offbeat", strings=58, bass="walk", drums="tambourine"),
    dict(name="A2", tune=A, chords=CHORDS_A, lead=[(3, 96, 0), (0, 58, 12)],
         keys="updown", strings=46, bass="octaves", drums="groove2"),
    dict(name="middle", tune=M, chords=CHORDS_M, lead=[(5, 96, 0)],
         keys=None, strings=0, bass="long", drums="half"),
    dict(name="turn", tune=TURN, chords=CHORDS_TURN, lead=[(5, 92, 0)],
         keys="arp", strings=50, bass="root5", drums=["half", "fill"]),
    dict(name="A3", tune=A, chords=CHORDS_A, lead=[(0, 90, 0), (3, 84, 0)],
         keys="arp", strings=50, bass="walk", drums="tambourine"),
    dict(name="B2", tune=B, chords=CHORDS_B, lead=[(3, 96, 0), (0, 64, 12)],
         keys="updown", strings=58, bass="octaves", drums="groove2"),
    dict(name="outro", tune=OUTRO, chords=CHORDS_INTRO, lead=[(0, 92, 0)],
         keys="arp", strings=52, bass="halves", drums="light"),
]
TOTAL = sum(len(s["chords"]) for s in SECTIONS) * BAR


def _track(name, events, channel=None, program=None, volume=100):
    """events: (absolute tick, order, message); becomes a track of deltas."""
    tr = mido.MidiTrack()
    tr.append(mido.MetaMessage("track_name", name=name, time=0))
    if channel is not None:
        tr.append(mido.Message("program_change", channel=channel,
                               program=program, time=0))
        tr.append(mido.Message("control_change", channel=channel, control=7,
                               value=volume, time=0))
    now = 0
    for tick, _, msg in sorted(events, key=lambda e: (e[0], e[1])):
        tr.append(msg.copy(time=tick - now))
        now = tick
    tr.append(mido.MetaMessage("end_of_track", time=TOTAL - now))
    return tr


class Parts:
    """The notes of every channel, gathered bar by bar."""

    def __init__(self):
        self.events = {ch: [] for ch in (0, 1, 2, 3, 4, 5, 6, 7, 9)}

    def note(self, ch, start, length, note, vel):
        # Note-off as note-on with velocity 0 keeps the running status.
        ev = self.events[ch]
        ev.append((start, 1, mido.Message("note_on", channel=ch, note=note,
                                          velocity=vel)))
        ev.append((start + length, 0, mido.Message("note_on", channel=ch,
                                                   note=note, velocity=0)))

    def melody(self, t0, bar, lead):
        t = t0
        for note, beats in bar:
            length = int(beats * TPQ)
            if note is not None:
                for ch, vel, shift in lead:
                    self.note(ch, t, int(length * 0.9), note + shift, vel)
            t += length

    def keys(self, t0, chord, style):
        _, (lo, mid, hi) = CHORD_NOTES[chord]
        eighth = TPQ // 2
        if style == "arp":
            for k, n in enumerate([lo, hi, mid, hi] * 2):
                self.note(1, t0 + k * eighth, eighth - 20, n, 76 if k % 2 == 0 else 62)
        elif style == "updown":
            for k, n in enumerate([lo, mid, hi, lo + 12, hi, mid, lo, mid]):
                self.note(1, t0 + k * eighth, eighth - 20, n, 74 if k % 4 == 0 else 60)
        elif style == "offbeat":
            for beat in range(4):
                for n in (lo, mid, hi):
                    self.note(1, t0 + beat * TPQ + eighth, eighth - 40, n, 64)

    def middle_accompaniment(self, t0, chord):
        """Pizzicato strings walk the chord; the vibraphone holds it."""
        root, (lo, mid, hi) = CHORD_NOTES[chord]
        for k, n in enumerate((root + 12, lo, mid, hi)):
            self.note(6, t0 + k * TPQ, TPQ - 60, n, 82 if k == 0 else 70)
        for half in (0, 1):
            for n in (lo, mid, hi):
                self.note(7, t0 + half * 2 * TPQ, 2 * TPQ - 60, n + 12, 58)

    def strings(self, t0, chord, vel):
        _, triad = CHORD_NOTES[chord]
        for n in triad:
            self.note(2, t0, BAR - 30, n, vel)

    def bass(self, t0, chord, style):
        root, _ = CHORD_NOTES[chord]
        third = 3 if chord in ("Am", "Dm", "Gm", "Dm7") else 4
        if style == "halves":
            pattern = [(root, 2), (root + 7, 2)]
        elif style == "long":
            pattern = [(root, 3), (root + 7, 1)]
        elif style == "root5":
            pattern = [(root, 1), (root + 7, 1), (root, 1), (root + 7, 1)]
        elif style == "walk":
            pattern = [(root, 1), (root + third, 1), (root + 7, 1), (root + 9, 1)]
        else:  # octaves
            pattern = [(root, 1), (root + 12, 0.5), (root, 0.5), (root + 7, 1),
                       (root + 12, 1)]
        t = t0
        for k, (n, beats) in enumerate(pattern):
            length = int(beats * TPQ)
            self.note(4, t, length - 40, n, 96 if k == 0 else 82)
            t += length

    def drums(self, t0, style, last_bar):
        hit = lambda at, note, vel: self.note(9, t0 + int(at * TPQ), 60, note, vel)  # noqa: E731
        if style == "light":
            hit(0, KICK, 96)
            hit(2, KICK, 84)
            hit(3, SIDE_STICK, 70)
            for k in range(8):
                hit(k / 2, CLOSED_HAT, 62 if k % 2 == 0 else 48)
        elif style == "half":
            hit(0, KICK, 90)
            hit(2, SIDE_STICK, 76)
            for k in range(8):
                hit(k / 2, MARACAS, 60 if k % 2 == 0 else 46)
        elif style == "fill":
            hit(0, KICK, 96)
            for k, tom in enumerate(TOMS * 2):
                hit(k / 2, tom, 58 + 2 * k)
        else:
            hit(0, KICK, 100)
            hit(2, KICK, 92)
            if style == "groove2":
                hit(2.5, KICK, 70)
            hit(1, SIDE_STICK, 80)
            hit(3, SIDE_STICK, 80)
            for k in range(8):
                if style == "groove2" and k == 7:
                    hit(k / 2, OPEN_HAT, 58)
                else:
                    hit(k / 2, CLOSED_HAT, 64 if k % 2 == 0 else 50)
            if style == "tambourine":
                for beat in range(4):
                    hit(beat + 0.5, TAMBOURINE, 56)
        if last_bar and style not in ("light", "fill"):
            # a little fill into the next section
            for k, tom in enumerate(TOMS):
                hit(2 + k / 2, tom, 72 + 4 * k)


def build_song():
    mf = mido.MidiFile(type=1, ticks_per_beat=TPQ)
    tempo = mido.MidiTrack()
    tempo.append(mido.MetaMessage("track_name", name="Sunny Steps", time=0))
    tempo.append(mido.MetaMessage("time_signature", numerator=4, denominator=4,
                                  clocks_per_click=24,
                                  notated_32nd_notes_per_beat=8, time=0))
    tempo.append(mido.MetaMessage("key_signature", key="C", time=0))
    tempo.append(mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(BPM), time=0))
    tempo.append(mido.MetaMessage("end_of_track", time=TOTAL))
    mf.tracks.append(tempo)

    p = Parts()
    t0 = 0
    for sec in SECTIONS:
        if sec["name"] not in ("intro", "outro"):
            p.note(9, t0, 120, CRASH, 64)  # each section opens with a crash
        bars = len(sec["chords"])
        for i, (bar, chord) in enumerate(zip(sec["tune"], sec["chords"])):
            p.melody(t0, bar, sec["lead"])
            if sec["keys"]:
                p.keys(t0, chord, sec["keys"])
            else:
                p.middle_accompaniment(t0, chord)
            if sec["strings"]:
                p.strings(t0, chord, sec["strings"])
            p.bass(t0, chord, sec["bass"])
            drums = sec["drums"] if isinstance(sec["drums"], str) else sec["drums"][i]
            p.drums(t0, drums, i == bars - 1 and sec["name"] != "outro")
            t0 += BAR
    assert t0 == TOTAL

    ev = p.events
    mf.tracks.append(_track("Glockenspiel", ev[0], 0, GLOCKENSPIEL, 104))
    mf.tracks.append(_track("Marimba", ev[1], 1, MARIMBA, 92))
    mf.tracks.append(_track("Strings", ev[2], 2, STRINGS, 78))
    mf.tracks.append(_track("Flute", ev[3], 3, FLUTE, 104))
    mf.tracks.append(_track("Bass", ev[4], 4, ACOUSTIC_BASS, 114))
    mf.tracks.append(_track("Clarinet", ev[5], 5, CLARINET, 104))
    mf.tracks.append(_track("Pizzicato", ev[6], 6, PIZZICATO, 98))
    mf.tracks.append(_track("Vibraphone", ev[7], 7, VIBRAPHONE, 78))
    mf.tracks.append(_track("Drums", ev[9], 9, 0, 98))
    return mf


def check_song(data):
    """Walk the file the way the program's reader does and refuse anything
    it would refuse. Returns the song length in seconds."""
    def u32(p):
        return int.from_bytes(data[p:p + 4], "big")
    assert data[:4] == b"MThd" and u32(4) == 6
    fmt, ntracks, division = (int.from_bytes(data[8 + 2 * i:10 + 2 * i], "big")
                              for i in range(3))
    assert fmt == 1 and not division & 0x8000
    pos = 14
    tempo_changes = []
    longest = 0
    for _ in range(ntracks):
        assert data[pos:pos + 4] == b"MTrk"
        length = u32(pos + 4)
        trk = data[pos + 8:pos + 8 + length]
        pos += 8 + length
        i, ticks, status, ended = 0, 0, None, False

        def varlen():
            nonlocal i
            v = 0
            while True:
                b = trk[i]
                i += 1
                v = (v << 7) | (b & 0x7F)
                if not b & 0x80:
                    return v
        while i < len(trk):
            ticks += varlen()
            b = trk[i]
            i += 1
            if b == 0xFF:
                typ = trk[i]
                i += 1
                if typ == 0x2F:
                    assert trk[i] == 0 and i + 1 == len(trk)
                    ended = True
                    break
                if typ <= 6 or typ == 127:
                    n = varlen()
                else:
                    n = trk[i]
                    i += 1
                    assert n < 128
                    if typ == 0x51:
                        assert n == 3
                        tempo_changes.append((ticks, int.from_bytes(trk[i:i + 3], "big")))
                i += n
            elif b in (0xF0, 0xF7):
                i += varlen()
            elif b >= 0xF0:
                raise AssertionError("system byte %02X" % b)
            else:
                if b & 0x80:
                    status = b
                    i += 1
                else:
                    assert status is not None
                if not 0xC0 <= status <= 0xDF:
                    i += 1
        assert ended
        longest = max(longest, ticks)
    # one tempo from start to end: the repeat goes on at the same pace
    assert len({us for _, us in tempo_changes}) == 1 and tempo_changes[0][0] == 0
    seconds, last_tick, us = 0.0, 0, 500000
    for tick, new in sorted(tempo_changes):
        seconds += (tick - last_tick) * us / division / 1e6
        last_tick, us = tick, new
    seconds += (longest - last_tick) * us / division / 1e6
    return seconds
