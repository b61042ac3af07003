"""The background song, "Sunny Steps": an original tune in C major, played
by glockenspiel and flute over marimba, strings, acoustic bass and a light
drum kit. About 70 seconds; it ends on the chord it starts with, so it
loops without a bump."""

import mido

TPQ = 480
BAR = 4 * TPQ

# Melody, one list per bar: (MIDI note or None for a rest, beats).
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
CHORDS_A = ["C", "G", "Am", "C", "F", "C", "G", "C"]
CHORDS_B = ["F", "Dm", "G", "C", "F", "G", "C", "C"]
CHORD_NOTES = {  # root (bass octave) and the triad above it
    "C": (48, (60, 64, 67)), "G": (43, (59, 62, 67)), "Am": (45, (57, 60, 64)),
    "F": (41, (57, 60, 65)), "Dm": (50, (57, 62, 65)),
}

INTRO_BARS = 2
SONG = ([("intro", None, "C")] * INTRO_BARS
        + [("A1", bar, c) for bar, c in zip(A, CHORDS_A)]
        + [("B1", bar, c) for bar, c in zip(B, CHORDS_B)]
        + [("A2", bar, c) for bar, c in zip(A, CHORDS_A)]
        + [("B2", bar, c) for bar, c in zip(B, CHORDS_B)])
TOTAL = len(SONG) * BAR

GLOCKENSPIEL, MARIMBA, STRINGS, FLUTE, ACOUSTIC_BASS = 9, 12, 48, 73, 32
KICK, SNARE_STICK, CLOSED_HAT, TAMBOURINE, CRASH = 36, 37, 42, 54, 49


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


def _note(events, ch, start, length, note, vel):
    events.append((start, 1, mido.Message("note_on", channel=ch, note=note,
                                          velocity=vel)))
    events.append((start + length, 0, mido.Message("note_off", channel=ch,
                                                   note=note, velocity=0)))


def build_song():
    mf = mido.MidiFile(type=1, ticks_per_beat=TPQ)
    tempo = mido.MidiTrack()
    tempo.append(mido.MetaMessage("track_name", name="Sunny Steps", time=0))
    tempo.append(mido.MetaMessage("time_signature", numerator=4, denominator=4,
                                  clocks_per_click=24,
                                  notated_32nd_notes_per_beat=8, time=0))
    tempo.append(mido.MetaMessage("key_signature", key="C", time=0))
    tempo.append(mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(116), time=0))
    # The second time round the tune steps a little livelier.
    second = (INTRO_BARS + 16) * BAR
    tempo.append(mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(122),
                                  time=second))
    tempo.append(mido.MetaMessage("end_of_track", time=TOTAL - second))
    mf.tracks.append(tempo)

    glock, flute, marimba, strings, bass, drums = [], [], [], [], [], []
    for i, (part, bar, chord) in enumerate(SONG):
        t0 = i * BAR
        root, triad = CHORD_NOTES[chord]
        if bar:
            # first time round the glockenspiel sings, second time the flute
            ch, dest, vel = ((0, glock, 92) if part in ("A1", "B1")
                             else (3, flute, 98))
            t = t0
            for note, beats in bar:
                length = int(beats * TPQ)
                if note is not None:
                    _note(dest, ch, t, int(length * 0.9), note, vel)
                    if part == "B2":  # the glockenspiel joins in an octave up
                        _note(glock, 0, t, int(length * 0.6), note + 12, 64)
                t += length
        # marimba: broken chord in eighths
        pattern = [triad[0], triad[2], triad[1], triad[2]] * 2
        for k, n in enumerate(pattern):
            _note(marimba, 1, t0 + k * TPQ // 2, TPQ // 2 - 20, n,
                  78 if k % 2 == 0 else 64)
        # strings: soft sustained chord, from the first A on
        if part != "intro":
            for n in triad:
                _note(strings, 2, t0, BAR - 30, n, 50)
        # bass: root and fifth
        for k, n in enumerate((root, root + 7, root, root + 7)):
            _note(bass, 4, t0 + k * TPQ, TPQ - 40, n, 96 if k == 0 else 80)
        # drums
        for beat in range(4):
            bt = t0 + beat * TPQ
            if beat in (0, 2):
                _note(drums, 9, bt, 60, KICK, 100)
            else:
                _note(drums, 9, bt, 60, SNARE_STICK, 78)
            for half in (0, 1):
                _note(drums, 9, bt + half * TPQ // 2, 40, CLOSED_HAT,
                      60 if half else 72)
            if part.startswith("B"):
                _note(drums, 9, bt + TPQ // 2, 40, TAMBOURINE, 58)
        if part != "intro" and SONG[i - 1][0] != part:
            _note(drums, 9, t0, 120, CRASH, 70)  # each section starts with a crash

    mf.tracks.append(_track("Glockenspiel", glock, 0, GLOCKENSPIEL, 96))
    mf.tracks.append(_track("Marimba", marimba, 1, MARIMBA, 84))
    mf.tracks.append(_track("Strings", strings, 2, STRINGS, 70))
    mf.tracks.append(_track("Flute", flute, 3, FLUTE, 100))
    mf.tracks.append(_track("Bass", bass, 4, ACOUSTIC_BASS, 104))
    mf.tracks.append(_track("Drums", drums, 9, 0, 90))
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
    assert len(tempo_changes) >= 2
    seconds, last_tick, us = 0.0, 0, 500000
    for tick, new in sorted(tempo_changes):
        seconds += (tick - last_tick) * us / division / 1e6
        last_tick, us = tick, new
    seconds += (longest - last_tick) * us / division / 1e6
    return seconds
