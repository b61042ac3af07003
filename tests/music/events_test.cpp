// Every kind and form of event a track may hold, each loaded by the reader
// and played period by period by the sequencer: system exclusive data in
// one piece, in packets and as an escape; every kind of meta event, with
// its count read as the kind says; running status across what keeps it;
// every kind of channel message; a song in a RIFF container.
#include "testing/record.h"
#include "music/music.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace musictest;

namespace {

const Bytes kEnd = B({0x00, 0xFF, 0x2F, 0x00});

// At division 96, a 1 ms period and 500000 us a quarter, the first period
// loads a wait unshortened and each later one takes 0.192 ticks off it: an
// event 96 ticks in goes out in period 501, one 144 ticks in in period 751.
constexpr int kAtTick0 = 1, kAtTick96 = 501, kAtTick144 = 751;

Bytes Filled(int count, int byte) { return Bytes(size_t(count), char(byte)); }

struct Sent {
    int period;
    DWORD msg;
    bool operator==(const Sent& o) const { return o.msg == msg && std::abs(o.period - period) <= 1; }
};

void PrintTo(const Sent& s, std::ostream* os) { *os << "period " << s.period << ": " << std::hex << s.msg; }

struct Case {
    const char* name;
    Bytes track;  // format 0, division 96; the end of track follows
    std::vector<Sent> sent;
    int ticks;
    int tempo = 500000;  // when the song has ended
};

Bytes VarLen(int n) { return n < 128 ? B({n}) : B({0x80 | n >> 7, n & 0x7F}); }

// A text event of each kind 1 to 6, `size` bytes each. The data is what a
// count read wrongly would take for events, 126 ticks each.
Bytes Texts(int size) {
    Bytes texts;
    for (int kind = 1; kind <= 6; kind++) texts += B({0x00, 0xFF, kind}) + VarLen(size) + Filled(size, 0x7E);
    return texts;
}

const Bytes kNote = B({0x60, 0x90, 0x3C, 0x40});  // a note 96 ticks on

const std::vector<Sent> kNoteAt96 = {{kAtTick96, 0x403C90}};

// Only channel messages reach the device.
const Case kCases[] = {
    // System exclusive.
    {"SysExWithATwoByteCount", B({0x00, 0xF0, 0x81, 0x10}) + Filled(143, 0x7E) + B({0xF7}) + kNote, kNoteAt96, 96},
    {"SysExInPackets", B({0x00, 0xF0, 0x03, 0x43, 0x12, 0x00, 0x30, 0xF7, 0x02, 0x07, 0xF7}) + kNote,
     {{kAtTick144, 0x403C90}}, 144},
    {"SysExEscapeOfOtherBytes", B({0x00, 0xF7, 0x03, 0xF3, 0x01, 0xFA}) + kNote, kNoteAt96, 96},
    {"SysExEmpty", B({0x00, 0xF0, 0x00, 0x00, 0xF7, 0x00}) + kNote, kNoteAt96, 96},
    // Meta events: types 0 to 6 and 127 count in a variable-length number,
    // every other type in one byte.
    {"SequenceNumber", B({0x00, 0xFF, 0x00, 0x02, 0x00, 0x07}) + kNote, kNoteAt96, 96},
    {"TextOfEveryKind", Texts(1) + kNote, kNoteAt96, 96},
    {"TextOfEveryKindWithTwoByteCounts", Texts(144) + kNote, kNoteAt96, 96},
    {"SequencerSpecificWithATwoByteCount", B({0x00, 0xFF, 0x7F, 0x81, 0x10}) + Filled(144, 0x7E) + kNote, kNoteAt96,
     96},
    {"ChannelPrefixAndPort", B({0x00, 0xFF, 0x20, 0x01, 0x05, 0x00, 0xFF, 0x21, 0x01, 0x00}) + kNote, kNoteAt96, 96},
    {"SmpteOffset", B({0x00, 0xFF, 0x54, 0x05, 0x60, 0x00, 0x00, 0x00, 0x00}) + kNote, kNoteAt96, 96},
    {"TimeAndKeySignature", B({0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x59, 0x02, 0xFE, 0x00}) + kNote,
     kNoteAt96, 96},
    {"UnknownMeta", B({0x00, 0xFF, 0x60, 0x05}) + Filled(5, 0x90) + kNote, kNoteAt96, 96},
    {"TempoHalvesTheWait", B({0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90}) + kNote, {{251, 0x403C90}}, 96, 250000},
    // Running status.
    {"RunningStatusNoteOnAsNoteOff", B({0x00, 0x90, 0x3C, 0x40, 0x60, 0x3C, 0x00}),
     {{kAtTick0, 0x403C90}, {kAtTick96, 0x003C90}}, 96},
    {"RunningStatusOfOneDataByte", B({0x00, 0xC2, 0x05, 0x60, 0x06, 0x00, 0xD2, 0x30, 0x00, 0x31}),
     {{kAtTick0, 0x05C2}, {kAtTick96, 0x06C2}, {kAtTick96, 0x30D2}, {kAtTick96, 0x31D2}}, 96},
    {"RunningStatusAcrossSysEx", B({0x00, 0xB3, 0x07, 0x64, 0x00, 0xF0, 0x01, 0xF7, 0x60, 0x0A, 0x40}),
     {{kAtTick0, 0x6407B3}, {kAtTick96, 0x400AB3}}, 96},
    {"RunningStatusAcrossAnEscape", B({0x00, 0xB3, 0x07, 0x64, 0x00, 0xF7, 0x01, 0xF8, 0x60, 0x0A, 0x40}),
     {{kAtTick0, 0x6407B3}, {kAtTick96, 0x400AB3}}, 96},
    {"RunningStatusAcrossMeta", B({0x00, 0xEF, 0x00, 0x40, 0x00, 0xFF, 0x01, 0x01, 0x41, 0x60, 0x00, 0x60}),
     {{kAtTick0, 0x4000EF}, {kAtTick96, 0x6000EF}}, 96},
    // Every kind of channel message, on every channel's nibble.
    {"EveryChannelMessage",
     B({0x00, 0x80, 0x3C, 0x00, 0x00, 0x91, 0x3C, 0x40, 0x00, 0xA2, 0x3C, 0x10, 0x00, 0xB3, 0x07, 0x64, 0x00, 0xC4,
        0x05, 0x00, 0xD5, 0x30, 0x00, 0xEF, 0x01, 0x40}),
     {{kAtTick0, 0x003C80},
      {kAtTick0, 0x403C91},
      {kAtTick0, 0x103CA2},
      {kAtTick0, 0x6407B3},
      {kAtTick0, 0x05C4},
      {kAtTick0, 0x30D5},
      {kAtTick0, 0x4001EF}},
     0},
};

class Events : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        mm::UseTestDevices({{"Test Synth"}});
        ASSERT_EQ(midiOutOpen(&hMidiOut, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
        memset(&file, 0, sizeof file);
    }
    void TearDown() override {
        FreeMidiFile(&file);
        midiOutClose(hMidiOut);
    }

    // Loads the song and plays it to its end; what went out, and when.
    std::vector<Sent> Play(const Bytes& song) {
        file.hMidiOut = hMidiOut;
        const char* message = LoadMidiFile(dir.Write("song.mid", song).c_str(), &file);
        EXPECT_EQ(message, nullptr) << message;
        if (message) return {};
        file.fSpeed = 1.0f;
        file.uTimerPeriod = 1;
        RewindMidiFile(&file);
        mm::ClearRecords();
        std::vector<Sent> sent;
        for (int period = 1; period < 10000; period++) {
            bool playing = PlayMidiPeriod(&file) > 0;
            std::vector<mm::MidiEvent> events = mm::MidiEvents();
            for (size_t i = 0; i < events.size(); i++)
                if (events[i].call == mm::MidiCall::ShortMsg) sent.push_back({period, events[i].msg});
            mm::ClearRecords();
            if (!playing) return sent;
        }
        ADD_FAILURE() << "the song did not end";
        return sent;
    }

    TempDir dir;
    HMIDIOUT hMidiOut = nullptr;
    MIDI_FILE file;
};

TEST_P(Events, LoadsAndPlaysAsItsKindSays) {
    const Case& c = GetParam();
    EXPECT_EQ(Play(Smf(0, 96, {c.track + kEnd})), c.sent);
    EXPECT_EQ(file.nSongTicks, c.ticks);
    EXPECT_EQ(file.dwTempo, c.tempo);
    ASSERT_NE(file.lpTracks, nullptr);
    EXPECT_TRUE(file.lpTracks[0].bEnded);
}

INSTANTIATE_TEST_SUITE_P(Table, Events, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A RIFF container around the song: the same events at the same times.
TEST_F(Events, ASongInARiffContainerPlaysAsTheSongItHolds) {
    const Bytes song = Smf(1, 96, {B({0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90}) + kEnd, kNote + kEnd});
    const Bytes riff = "RIFF" + Le32(uint32_t(song.size() + 12)) + "RMID" + "data" + Le32(uint32_t(song.size()));
    EXPECT_EQ(Play(riff + song), (std::vector<Sent>{{251, 0x403C90}}));
    EXPECT_EQ(file.nTracks, 2);
}

// The system bytes that belong to no file refuse the song, naming where.
TEST_F(Events, EverySystemByteButExclusiveAndMetaIsRefused) {
    for (int first : {0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE}) {
        SCOPED_TRACE(first);
        MIDI_FILE refused;
        memset(&refused, 0, sizeof refused);
        const char* message =
            LoadMidiFile(dir.Write("song.mid", Smf(0, 96, {B({0x00, 0x90, 0x3C, 0x40, 0x00, first}) + kEnd})).c_str(),
                         &refused);
        EXPECT_STREQ(message, "Error encountered in file: Track 0 Offset 6: Incorrect first byte.");
        EXPECT_EQ(refused.lpTracks, nullptr);
    }
}

}  // namespace
