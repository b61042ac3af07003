// The sequencer, observed through the platform's MIDI recording: period by
// period when called directly, and through the real timer for the start,
// the restart at the song's end and a start over a playing song.
#include "testing/record.h"
#include "music/music.h"
#include "support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

using namespace musictest;
using namespace std::chrono_literals;

namespace {

const Bytes kEnd = B({0x00, 0xFF, 0x2F, 0x00});

// Stops the global song as the user-interface thread does, under its lock.
void Stop() {
    std::lock_guard<std::mutex> lock(MidiMessages.SongLock());
    StopPlayback(&MidiMessages.objFile);
}

std::vector<DWORD> Sent() {
    std::vector<DWORD> sent;
    for (const mm::MidiEvent& e : mm::MidiEvents()) {
        if (e.call == mm::MidiCall::ShortMsg) sent.push_back(e.msg);
    }
    return sent;
}

int Count(mm::MidiCall call) {
    int n = 0;
    for (const mm::MidiEvent& e : mm::MidiEvents()) n += e.call == call;
    return n;
}

// A song played period by period on a recording device.
class Periods : public ::testing::Test {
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
    void Load(const Bytes& content) {
        file.hMidiOut = hMidiOut;
        ASSERT_EQ(LoadMidiFile(dir.Write("song.mid", content).c_str(), &file), nullptr);
        file.fSpeed = 1.0f;
        file.uTimerPeriod = 1;
        RewindMidiFile(&file);
        mm::ClearRecords();
    }
    // Runs periods until the first message is sent; the number of that period (from 1).
    int PeriodOfFirstMessage(int limit) {
        for (int n = 1; n <= limit; n++) {
            PlayMidiPeriod(&file);
            if (!Sent().empty()) return n;
        }
        return -1;
    }

    TempDir dir;
    HMIDIOUT hMidiOut = nullptr;
    MIDI_FILE file;
};

TEST_F(Periods, ZeroDeltaEventsGoOutInTheFirstPeriod) {
    Load(Smf(0, 96, {B({0x00, 0xC0, 0x05, 0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00}) + kEnd}));
    EXPECT_EQ(PlayMidiPeriod(&file), 1);
    EXPECT_EQ(Sent(), (std::vector<DWORD>{0x05C0, 0x403C90}));
}

TEST_F(Periods, QuarterNoteAtDivision96IsDueAfterHalfASecond) {
    Load(Smf(0, 96, {B({0x60, 0x90, 0x3C, 0x40}) + kEnd}));
    // 0.192 ticks a period: the first period loads the wait unshortened, 500
    // more use it up, so the note goes out in period 501 (500 would mean the
    // first period had shortened it already).
    EXPECT_EQ(PeriodOfFirstMessage(1000), 501);
    EXPECT_NEAR(file.fPosition, 96.0, 0.5);
}

TEST_F(Periods, TempoChangeInTrack0ActsOnTrack1InTheSamePeriod) {
    // At tick 48 the tempo becomes 5000 us a quarter (19.2 ticks a period); the
    // note of track 1 at tick 60 is then 12 ticks away and falls due at once.
    Load(Smf(1, 96, {B({0x30, 0xFF, 0x51, 0x03, 0x00, 0x13, 0x88}) + kEnd, B({0x3C, 0x90, 0x3C, 0x40}) + kEnd}));
    int n = 1;
    for (; n < 1000 && file.dwTempo == 500000; n++) PlayMidiPeriod(&file);
    ASSERT_EQ(file.dwTempo, 5000);
    EXPECT_EQ(Sent(), std::vector<DWORD>{0x403C90}) << "note not sent in period " << n - 1;
}

TEST_F(Periods, RunningStatusOneByteMessagesHaveSecondByteZero) {
    Load(Smf(0, 96, {B({0x00, 0xC3, 0x05, 0x00, 0x06, 0x00, 0xD3, 0x40, 0x00, 0x41}) + kEnd}));
    PlayMidiPeriod(&file);
    EXPECT_EQ(Sent(), (std::vector<DWORD>{0x05C3, 0x06C3, 0x40D3, 0x41D3}));
}

TEST_F(Periods, RunningStatusSurvivesMetaAndSysEx) {
    Load(Smf(0, 96,
             {B({0x00, 0x95, 0x3C, 0x40, 0x00, 0xFF, 0x01, 0x02, 'h', 'i', 0x00, 0xF0, 0x03, 0x7E, 0x01, 0xF7, 0x00,
                 0x3E, 0x41, 0x00, 0xB5, 0x07, 0x64, 0x00, 0xE5, 0x00, 0x40}) +
              kEnd}));
    PlayMidiPeriod(&file);
    // Text and system exclusive never reach the device; channel messages go unchanged.
    EXPECT_EQ(Sent(), (std::vector<DWORD>{0x403C95, 0x413E95, 0x6407B5, 0x4000E5}));
}

TEST_F(Periods, DataBeforeAnyStatusSendsNothing) {
    Load(Smf(0, 96, {B({0x00, 0x3C, 0x40, 0x00, 0x90, 0x3C, 0x40}) + kEnd}));
    PlayMidiPeriod(&file);
    EXPECT_EQ(Sent(), std::vector<DWORD>{0x403C90});
}

TEST_F(Periods, DivisionZeroStandsStill) {
    Load(Smf(0, 0, {B({0x00, 0x90, 0x3C, 0x40, 0x01, 0x80, 0x3C, 0x00}) + kEnd}));
    for (int n = 0; n < 2000; n++) EXPECT_EQ(PlayMidiPeriod(&file), 1);
    EXPECT_EQ(Sent(), std::vector<DWORD>{0x403C90});
    EXPECT_EQ(file.fPosition, 0.0f);
}

TEST_F(Periods, TempoZeroKeepsTheTempoBefore) {
    Load(Smf(0, 96, {B({0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00, 0x60, 0x90, 0x3C, 0x40}) + kEnd}));
    EXPECT_EQ(PeriodOfFirstMessage(1000), 501);
    EXPECT_EQ(file.dwTempo, 500000);
}

// Where the reader's walk and the sequencer's decoding part ways, the track
// still ends inside its own bytes.
TEST_F(Periods, TracksEndWithinTheirBytesWhereTheDecodingsDiffer) {
    const Bytes cases[] = {
        B({0x00, 0xFF, 0x51, 0x83}) + Bytes(131, '\0') + kEnd,                  // tempo count of one byte >= 128
        B({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1, 0x00, 0x90, 0x3C, 0x40}) + kEnd,  // tempo count not 3
        B({0x00, 0xFF, 0x20, 0x81}) + Bytes(129, '\0') + kEnd,                    // other meta, count >= 128
        B({0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F}),                           // end of track without its count
    };
    for (const Bytes& track : cases) {
        FreeMidiFile(&file);
        memset(&file, 0, sizeof file);
        Load(Smf(0, 96, {track}));
        int n = 0;
        while (PlayMidiPeriod(&file) > 0 && n < 100000) n++;
        EXPECT_LT(n, 100000);
        EXPECT_TRUE(file.lpTracks[0].bEnded);
        EXPECT_LE(file.lpTracks[0].lpPos, file.lpTracks[0].lpData + file.lpTracks[0].dwLength);
    }
}

// The song the game ships, played to its end: one steady tempo throughout,
// the end after its 66 bars at 112 beats a minute (141.4 s at 1 ms a
// period), every note it holds in the file sent, and every note it starts
// released again, so that nothing hangs over into the repeat.
TEST_F(Periods, TheShippedSongPlaysEveryNoteAndReleasesItBeforeTheEnd) {
    std::ifstream in(QUILLON_SOURCE_DIR "/resources/music/quillon.mid", std::ios::binary);
    Load(Bytes(std::istreambuf_iterator<char>(in), {}));
    int periods = 0;
    while (PlayMidiPeriod(&file) > 0 && periods < 200000) periods++;
    // Waits end on whole periods, so the song may run a few tens of them long.
    EXPECT_NEAR(periods, 126720 * 535714.0 / 480 / 1000, 70);
    EXPECT_EQ(file.dwTempo, 535714u);
    std::map<int, int> held;  // channel and note: note-ons less releases
    int notes = 0;
    for (DWORD m : Sent()) {
        int status = m & 0xF0, key = (m & 0x0F) << 8 | (m >> 8 & 0x7F), velocity = m >> 16 & 0x7F;
        if (status == 0x90 && velocity > 0) {
            held[key]++;
            notes++;
        } else if (status == 0x80 || status == 0x90) {
            held[key]--;
        }
    }
    EXPECT_EQ(notes, 2120);
    for (const auto& [key, count] : held) EXPECT_EQ(count, 0) << "channel " << (key >> 8) << ", note " << (key & 0x7F);
}

// The global song played through the real timer.
class Playback : public ::testing::Test {
protected:
    void SetUp() override {
        mm::UseTestDevices({{"Test Synth"}});
        ASSERT_EQ(midiOutOpen(&MidiMessages.objFile.hMidiOut, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
        mm::ClearRecords();
    }
    void TearDown() override { MidiMessages.CloseDevice(); }
    // Waits until the recording holds `count` messages; false after the timeout.
    bool WaitForSent(size_t count, std::chrono::milliseconds timeout = 3000ms) {
        auto until = std::chrono::steady_clock::now() + timeout;
        while (Sent().size() < count) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // Writes a song whose name stays valid until the fixture is torn down:
    // the playing song keeps the name, and restarts read it again.
    const char* Song(const char* name, const Bytes& content) {
        return songs.emplace_back(dir.Write(name, content)).c_str();
    }

    TempDir dir;
    std::deque<std::string> songs;
};

TEST_F(Playback, QuarterNoteThroughTheTimerComesHalfASecondAfterTheStartAtTheEarliest) {
    const char* song = Song("a.mid", Smf(0, 96, {B({0x00, 0xC0, 0x05, 0x60, 0x90, 0x3C, 0x40, 0x60, 0xFF, 0x2F, 0x00})}));
    const int64_t nStart = mm::NowNs();
    MidiMessages.PlayMidiFile(song);
    ASSERT_TRUE(WaitForSent(2));
    std::vector<mm::MidiEvent> events = mm::MidiEvents();
    ASSERT_EQ(events[0].msg, 0x05C0u);
    ASSERT_EQ(events[1].msg, 0x403C90u);
    // The note goes out in the timer's call 501, and a periodic timer makes
    // its n-th call no sooner than n periods after it was set. A busy machine
    // can make it later: the timer catches up on late periods, but gives them
    // up after a long stall.
    EXPECT_GE(events[1].ns - nStart, 501 * 1000000LL);
    EXPECT_EQ(MidiMessages.lpszFileName, song);
}

TEST_F(Playback, LastEndOfTrackRestartsTheSongInTheSameCall) {
    const char* song = Song("a.mid", Smf(1, 96, {B({0x00, 0xC0, 0x05, 0x01, 0xC0, 0x06}) + kEnd, kEnd}));
    MidiMessages.PlayMidiFile(song);
    Stop();  // the song stays loaded; the timer calls are now ours
    RewindMidiFile(&MidiMessages.objFile);
    mm::ClearRecords();
    DWORD_PTR dwUser = reinterpret_cast<DWORD_PTR>(&MidiMessages.objFile);
    int calls = 0;
    while (!MidiMessages.objFile.bTimerRunning && calls < 100) {
        MidiTimerProc(0, 0, dwUser, 0, 0);
        calls++;
    }
    // Tick 0, then tick 1 when its wait of 0.192 a period has run out: in that
    // call the last track ends, and the song is loaded and started again (once
    // a second has passed since it was last read).
    EXPECT_EQ(calls, 7);
    // The new timer plays it from the beginning; on a busy machine its first
    // messages may already be there when this thread looks.
    ASSERT_TRUE(WaitForSent(3));
    std::vector<DWORD> sent = Sent();
    EXPECT_EQ(std::vector<DWORD>(sent.begin(), sent.begin() + 3), (std::vector<DWORD>{0x05C0, 0x06C0, 0x05C0}));
}

// A song that ends as soon as it has begun would be read from disk again on
// every period; it is read again no sooner than a second after its last
// reading, and stays as silent as it was. Every restart resets the device.
TEST_F(Playback, SongThatEndsAtOnceIsReadAgainOnlyOnceASecond) {
    const struct {
        const char* name;
        Bytes content;
    } songs[] = {
        {"no tracks", Header(1, 0, 96)},
        {"many empty tracks", Header(1, 1000, 96) + [] {
             Bytes tracks;
             for (int i = 0; i < 1000; i++) tracks += Track(kEnd);
             return tracks;
         }()},
        // A tempo of 1 microsecond at division 32767: one period is 32.8 million ticks.
        {"tempo of 1 us", Smf(0, 32767, {B({0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x01, 0x83, 0xFF, 0x7F, 0xC0, 0x05}) + kEnd})},
    };
    for (const auto& song : songs) {
        SCOPED_TRACE(song.name);
        mm::ClearRecords();
        auto start = std::chrono::steady_clock::now();
        MidiMessages.PlayMidiFile(Song("quick.mid", song.content));
        std::this_thread::sleep_for(2200ms);
        // A stop ends a restart's wait for its second at once.
        auto stop = std::chrono::steady_clock::now();
        Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - stop, 400ms);
        // Restarts at 1 s and 2 s at the soonest, each with its reset, and the stop's.
        int resets = Count(mm::MidiCall::Reset);
        EXPECT_GE(resets, 2);
        EXPECT_LE(resets, 1 + static_cast<int>((stop - start) / 1s));
    }
}

TEST_F(Playback, StartWhilePlayingResetsAndBeginsAtTickZero) {
    const char* first = Song("a.mid", Smf(0, 96, {B({0x00, 0xC0, 0x01, 0x83, 0x00, 0xC0, 0x02}) + kEnd}));
    const char* second = Song("b.mid", Smf(0, 96, {B({0x00, 0xC0, 0x07}) + Bytes(B({0x81, 0x00, 0xC0, 0x08})) + kEnd}));
    MidiMessages.PlayMidiFile(first);
    ASSERT_TRUE(WaitForSent(1));
    std::this_thread::sleep_for(50ms);
    mm::ClearRecords();
    MidiMessages.PlayMidiFile(second);
    ASSERT_TRUE(WaitForSent(1));
    std::vector<mm::MidiEvent> events = mm::MidiEvents();
    EXPECT_EQ(events[0].call, mm::MidiCall::Reset);
    EXPECT_EQ(events[1].msg, 0x07C0u);
    EXPECT_EQ(MidiMessages.lpszFileName, second);
}

TEST_F(Playback, FailedLoadLeavesThePlayingSongAlone) {
    const char* song = Song("a.mid", Smf(0, 96, {B({0x00, 0xC0, 0x01, 0x83, 0x00, 0xC0, 0x02}) + kEnd}));
    MidiMessages.PlayMidiFile(song);
    ASSERT_TRUE(WaitForSent(1));
    mm::ClearRecords();
    MidiMessages.PlayMidiFile(Song("bad.mid", "MThd"));
    EXPECT_EQ(Count(mm::MidiCall::Reset), 0);
    EXPECT_EQ(MidiMessages.lpszFileName, song);
    EXPECT_TRUE(MidiMessages.objFile.bTimerRunning);
}

TEST_F(Playback, StartsAndClosesNeverDeadlockWithRestarts) {
    // A song that ends in its first period: the timer thread is nearly always
    // inside a restart (waiting for its second) when the user-interface thread
    // starts or closes.
    const char* song = Song("short.mid", Smf(0, 96, {B({0x00, 0xC0, 0x05}) + kEnd}));
    for (int round = 0; round < 60; round++) {
        MidiMessages.PlayMidiFile(song);
        std::this_thread::sleep_for(std::chrono::microseconds(500 * (round % 25)));
        if (round % 3 == 2) {
            MidiMessages.CloseDevice();
            EXPECT_FALSE(MidiMessages.objFile.bTimerRunning);
            ASSERT_EQ(midiOutOpen(&MidiMessages.objFile.hMidiOut, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
        }
    }
    MidiMessages.CloseDevice();
    // Once closed, nothing more is sent.
    size_t count = mm::MidiEvents().size();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(mm::MidiEvents().size(), count);
}

}  // namespace
