// Choosing and opening the MIDI output device, and the music manager that
// follows the program's activation, on recording test devices.
#include "testing/record.h"
#include "music/music.h"
#include "support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace musictest;
using namespace std::chrono_literals;

namespace {

// Drives the two global objects MidiMessages and MidiManager and checks the calls that reach the
// recorded devices, in order, along with the state left in objFile. The Device tests open and
// close the output directly; the Manager tests go through activation, start-up and stop, and see
// the device only through its effects. Both objects outlive a test, so the fixtures close, stop or
// reset them. Songs run on a timer while the test goes on, so their notes are waited for, whereas
// opening, closing and silencing are checked as soon as the call returns.
const Bytes kEnd = B({0x00, 0xFF, 0x2F, 0x00});

// Filters a snapshot of the recording and keeps its order, so an index into the result counts
// calls of that kind since the last ClearRecords.
std::vector<mm::MidiEvent> Calls(mm::MidiCall call) {
    std::vector<mm::MidiEvent> out;
    for (const mm::MidiEvent& e : mm::MidiEvents()) {
        if (e.call == call) out.push_back(e);
    }
    return out;
}

// Polls the whole recording every millisecond, so a match sent before the call counts too: clear
// the records first when only a new message will do. The deadline is tested after a look, so even
// a zero timeout looks once.
bool WaitFor(mm::MidiCall call, DWORD msg, std::chrono::milliseconds timeout = 3000ms) {
    auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        for (const mm::MidiEvent& e : mm::MidiEvents()) {
            if (e.call == call && e.msg == msg) return true;
        }
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
}

class Device : public ::testing::Test {
protected:
    void SetUp() override {
        mm::ClearRecords();
        ClearLog();
    }
    // MidiMessages is shared by the tests, and an open with a device already held chooses nothing;
    // without this close the next test would keep this one's device.
    void TearDown() override { MidiMessages.CloseDevice(); }
};

TEST_F(Device, SkipsAnMpu401PortForTheSynthesizerAfterIt) {
    mm::UseTestDevices({{"Roland MPU-401 Port"}, {"Test Synth"}});
    MidiMessages.User_Opendevice(nullptr);
    EXPECT_EQ(MidiMessages.nDeviceID, 1);
    ASSERT_EQ(Calls(mm::MidiCall::Open).size(), 1u);
    EXPECT_EQ(Calls(mm::MidiCall::Open)[0].device, 1u);
}

// A device number of -1 stands for the mapper. Each pass closes what it opened, or the next open
// would only log, and clears the records so that the count of one open belongs to its own list.
TEST_F(Device, FallsBackToTheMapper) {
    const std::vector<std::vector<mm::TestDevice>> lists = {
        {{"MPU-401"}},                                  // only a port named 401
        {{"Test Synth", false}},                        // only one whose capabilities cannot be read
        {},                                             // none at all
    };
    for (const auto& list : lists) {
        mm::UseTestDevices(list);
        mm::ClearRecords();
        MidiMessages.User_Opendevice(nullptr);
        EXPECT_EQ(MidiMessages.nDeviceID, -1);
        ASSERT_EQ(Calls(mm::MidiCall::Open).size(), 1u);
        EXPECT_EQ(Calls(mm::MidiCall::Open)[0].device, MIDI_MAPPER);
        MidiMessages.CloseDevice();
    }
}

// 18 events are one open, one reset and 16 program changes. Channel 5, for example, is events[7]
// with message 0x00C5, the program byte being zero.
TEST_F(Device, OpensResetWithProgramZeroOnEveryChannel10msApart) {
    mm::UseTestDevices({{"Test Synth"}});
    MidiMessages.User_Opendevice(nullptr);
    std::vector<mm::MidiEvent> events = mm::MidiEvents();
    ASSERT_EQ(events.size(), 18u);
    EXPECT_EQ(events[0].call, mm::MidiCall::Open);
    EXPECT_EQ(events[1].call, mm::MidiCall::Reset);
    for (int channel = 0; channel < 16; channel++) {
        EXPECT_EQ(events[2 + channel].msg, DWORD(0xC0 + channel));
        if (channel) {
            // Each gap is measured from the channel before; channel 0 is left out because a reset
            // precedes it. The bound is 9.5 ms in nanoseconds, half a millisecond under the
            // nominal wait.
            EXPECT_GE(events[2 + channel].ns - events[1 + channel].ns, 9500000);
        }
    }
    // The logged handle is the one held on entry, hence 0 although this open succeeds.
    EXPECT_STREQ(LogLines().at(0).c_str(), "MIDIMESSAGES::User_Opendevice objFile.hMidiOut 0");
}

TEST_F(Device, SecondOpenOnlyLogs) {
    mm::UseTestDevices({{"Test Synth"}});
    MidiMessages.User_Opendevice(nullptr);
    HMIDIOUT hFirst = MidiMessages.objFile.hMidiOut;
    mm::ClearRecords();
    MidiMessages.User_Opendevice(nullptr);
    EXPECT_TRUE(mm::MidiEvents().empty());
    EXPECT_EQ(MidiMessages.objFile.hMidiOut, hFirst);
    ASSERT_EQ(LogLines().size(), 2u);
    EXPECT_EQ(LogLines()[1], "MIDIMESSAGES::User_Opendevice objFile.hMidiOut " +
                                 std::to_string(static_cast<int>(reinterpret_cast<INT_PTR>(hFirst))));
}

// The first open takes device 0. Number 2 afterwards shows that the new list was searched from its
// start, past two ports named 401.
TEST_F(Device, ChoosesAgainAfterAClose) {
    mm::UseTestDevices({{"Test Synth"}});
    MidiMessages.User_Opendevice(nullptr);
    MidiMessages.CloseDevice();
    EXPECT_EQ(MidiMessages.objFile.hMidiOut, nullptr);
    mm::UseTestDevices({{"MPU-401"}, {"Other MPU-401"}, {"Second Synth"}});
    MidiMessages.User_Opendevice(nullptr);
    EXPECT_EQ(MidiMessages.nDeviceID, 2);
}

TEST_F(Device, CloseWithoutADeviceLeavesTheSongPlaying) {
    TempDir dir;
    // The second program change is 0x83 0x00, or 3 * 128 = 384 ticks, after the first: four
    // quarters, about 2 s at the default tempo, so the song is still under way at the checks.
    std::string song = dir.Write("a.mid", Smf(0, 96, {B({0x00, 0xC0, 0x01, 0x83, 0x00, 0xC0, 0x02}) + kEnd}));
    MidiMessages.PlayMidiFile(song.c_str());
    MidiMessages.CloseDevice();
    EXPECT_TRUE(MidiMessages.objFile.bTimerRunning);
    EXPECT_NE(MidiMessages.objFile.lpTracks, nullptr);
    // With no device held, the fixture's CloseDevice would leave this song running into the next
    // test. It is stopped before it is freed, so that no timer period reads freed tracks.
    std::lock_guard<std::mutex> lock(MidiMessages.SongLock());
    StopPlayback(&MidiMessages.objFile);
    FreeMidiFile(&MidiMessages.objFile);
}

// A device that refuses to open: no handle, device number -2, nothing sent
// to it; the next open chooses and tries again.
TEST_F(Device, AnOpenThatFailsLeavesNoDeviceAndTheNextOneTriesAgain) {
    mm::UseTestDevices({{"MPU-401"}, {"Test Synth", true, 1}});  // the synthesizer refuses once
    MidiMessages.User_Opendevice(nullptr);
    EXPECT_EQ(MidiMessages.objFile.hMidiOut, nullptr);
    EXPECT_EQ(MidiMessages.nDeviceID, -2);
    EXPECT_TRUE(Calls(mm::MidiCall::ShortMsg).empty());
    EXPECT_TRUE(Calls(mm::MidiCall::Reset).empty());
    MidiMessages.User_Opendevice(nullptr);
    EXPECT_NE(MidiMessages.objFile.hMidiOut, nullptr);
    EXPECT_EQ(MidiMessages.nDeviceID, 1);
    // The records were not cleared between the two tries, so a single open here also shows that a
    // refused one is not recorded.
    ASSERT_EQ(Calls(mm::MidiCall::Open).size(), 1u);
    EXPECT_EQ(Calls(mm::MidiCall::Open)[0].device, 1u);
    EXPECT_EQ(Calls(mm::MidiCall::ShortMsg).size(), 16u);  // program 0 on every channel
}

// Without a device the song plays all the same, silently; closing then does
// nothing, and the song runs on.
TEST_F(Device, ASongPlaysOnWithoutADevice) {
    mm::UseTestDevices({{"Test Synth", true, 1}});
    MidiMessages.User_Opendevice(nullptr);
    ASSERT_EQ(MidiMessages.objFile.hMidiOut, nullptr);
    TempDir dir;
    // The second change falls at tick 16, about 83 ms in, and the third at tick 400, about 2 s in.
    // The 200 ms sleep therefore passes one event that would have been sent, and ends well before
    // the song does.
    std::string song = dir.Write("a.mid", Smf(0, 96, {B({0x00, 0xC0, 0x01, 0x10, 0xC0, 0x02, 0x83, 0x00, 0xC0, 0x03}) + kEnd}));
    MidiMessages.PlayMidiFile(song.c_str());
    std::this_thread::sleep_for(200ms);
    MidiMessages.CloseDevice();  // nothing to close: the song runs on
    {
        std::lock_guard<std::mutex> lock(MidiMessages.SongLock());
        EXPECT_TRUE(MidiMessages.objFile.bTimerRunning);
        EXPECT_NE(MidiMessages.objFile.lpTracks, nullptr);
        StopPlayback(&MidiMessages.objFile);  // returns once a running period has
        EXPECT_GT(MidiMessages.objFile.fPosition, 0.0f);
        FreeMidiFile(&MidiMessages.objFile);
    }
    EXPECT_TRUE(Calls(mm::MidiCall::ShortMsg).empty());
}

// The manager, in a current directory of its own that holds the song.
class Manager : public ::testing::Test {
protected:
    // Both flags are cleared by hand because the manager keeps them from the test before; a
    // leftover bInitialized would make the first activation start music.
    void SetUp() override {
        mm::UseTestDevices({{"Test Synth"}});
        oldDir = std::filesystem::current_path();
        // Program 5 at tick 0, then a long wait: the song's first note is easy to see.
        dir.Write("quillon.mid", Smf(0, 96, {B({0x00, 0xC0, 0x05, 0x83, 0x00, 0xC0, 0x06}) + kEnd}));
        std::filesystem::current_path(dir.path());
        MidiManager.bActive = 0;
        MidiManager.bInitialized = 0;
        mm::ClearRecords();
        ClearLog();
    }
    // Music stops first, while the song's directory is still current; the old directory is then
    // restored before the fixture's own is destroyed.
    void TearDown() override {
        MidiManager.StopMusic();
        std::filesystem::current_path(oldDir);
    }
    // Start-up as the program does it, while active.
    void StartUp() {
        MidiManager.ActivateApp(1, nullptr);
        MidiManager.InitializeFileNames(MusicFiles, nullptr);
        MidiManager.InitializedMIDI();
    }

    std::filesystem::path oldDir;
    TempDir dir;
};

TEST_F(Manager, StartUpOpensTheDeviceAndPlaysTheSongFromTheCurrentDirectory) {
    StartUp();
    // 0x05C0 is program 5 on channel 0, the status in the low byte. Opening the device sends
    // 0x00C0 on that channel, so this value can come only from the song.
    EXPECT_TRUE(WaitFor(mm::MidiCall::ShortMsg, 0x05C0));
    EXPECT_EQ(std::string(MidiManager.FileNames[0].szPath), dir.path() + "\\quillon.mid");
    EXPECT_STREQ(MidiManager.FileNames[0].lpszName, "quillon.mid");
    std::vector<std::string> log = LogLines();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "MIDI_MANAGER::ActivateApp 1");
    EXPECT_EQ(log[1], "MIDI_MANAGER::InitializeFileNames");
    EXPECT_EQ(log[2], "MIDIMESSAGES::User_Opendevice objFile.hMidiOut 0");
}

TEST_F(Manager, ActivationBeforeInitializationStartsNothing) {
    MidiManager.ActivateApp(1, nullptr);
    // Leaves time for a song started by mistake to show itself in the recording.
    std::this_thread::sleep_for(30ms);
    EXPECT_TRUE(mm::MidiEvents().empty());
    EXPECT_EQ(MidiManager.bActive, 1);
}

TEST_F(Manager, InactiveStartUpOpensButWaitsForActivation) {
    MidiManager.InitializeFileNames(MusicFiles, nullptr);
    MidiManager.InitializedMIDI();
    EXPECT_EQ(Calls(mm::MidiCall::Open).size(), 1u);
    EXPECT_FALSE(MidiMessages.objFile.bTimerRunning);
    MidiManager.ActivateApp(1, nullptr);
    EXPECT_TRUE(WaitFor(mm::MidiCall::ShortMsg, 0x05C0));
    EXPECT_EQ(Calls(mm::MidiCall::Open).size(), 1u);  // the device stayed open
}

// The song's next event is some 2 s off, so the reset and the close are the only two calls
// expected after the clear.
TEST_F(Manager, DeactivationSilencesAndClosesAtOnceActivationStartsFromTheFirstNote) {
    StartUp();
    ASSERT_TRUE(WaitFor(mm::MidiCall::ShortMsg, 0x05C0));
    mm::ClearRecords();
    MidiManager.ActivateApp(0, nullptr);
    std::vector<mm::MidiEvent> events = mm::MidiEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].call, mm::MidiCall::Reset);
    EXPECT_EQ(events[1].call, mm::MidiCall::Close);
    EXPECT_EQ(MidiMessages.objFile.hMidiOut, nullptr);
    EXPECT_EQ(MidiMessages.objFile.lpTracks, nullptr);
    EXPECT_EQ(MidiManager.bActive, 0);

    mm::ClearRecords();
    MidiManager.ActivateApp(1, nullptr);
    EXPECT_EQ(Calls(mm::MidiCall::Open).size(), 1u);
    EXPECT_TRUE(WaitFor(mm::MidiCall::ShortMsg, 0x05C0));
}

// With no deactivation between, the device is kept: a reset, then the song anew, with no open or
// close. The successful wait also guarantees that events[0] exists.
TEST_F(Manager, TwoActivationsInARowStartOver) {
    StartUp();
    ASSERT_TRUE(WaitFor(mm::MidiCall::ShortMsg, 0x05C0));
    mm::ClearRecords();
    MidiManager.ActivateApp(1, nullptr);
    ASSERT_TRUE(WaitFor(mm::MidiCall::ShortMsg, 0x05C0));
    std::vector<mm::MidiEvent> events = mm::MidiEvents();
    EXPECT_EQ(events[0].call, mm::MidiCall::Reset);  // the old song cut off
    EXPECT_TRUE(Calls(mm::MidiCall::Open).empty());
    EXPECT_TRUE(Calls(mm::MidiCall::Close).empty());
}

// File names are not initialized again, so activation itself must look up the current directory.
// Program 9 occurs only in the second song, which tells the two apart without clearing the
// records.
TEST_F(Manager, ActivationLooksInTheNewCurrentDirectory) {
    StartUp();
    ASSERT_TRUE(WaitFor(mm::MidiCall::ShortMsg, 0x05C0));
    MidiManager.ActivateApp(0, nullptr);
    TempDir other;
    other.Write("quillon.mid", Smf(0, 96, {B({0x00, 0xC0, 0x09}) + kEnd}));
    std::filesystem::current_path(other.path());
    MidiManager.ActivateApp(1, nullptr);
    EXPECT_TRUE(WaitFor(mm::MidiCall::ShortMsg, 0x09C0));
    MidiManager.StopMusic();
}

TEST_F(Manager, QuitSilencesAndClosesAtOnce) {
    StartUp();
    ASSERT_TRUE(WaitFor(mm::MidiCall::ShortMsg, 0x05C0));
    mm::ClearRecords();
    MidiManager.StopMusic();
    std::vector<mm::MidiEvent> events = mm::MidiEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].call, mm::MidiCall::Reset);
    EXPECT_EQ(events[1].call, mm::MidiCall::Close);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(mm::MidiEvents().size(), 2u);  // nothing after the close
}

TEST_F(Manager, TooDeepADirectoryPlaysNothing) {
    // Directory, separator and name take more than 259 characters.
    std::filesystem::path deep = dir.path();
    while (deep.string().size() < 255) deep /= "abcdefghij";
    // The loop adds 11 characters a step until the path has at least 255; a separator and the 11
    // of "quillon.mid" bring it to 267 or more. Short components keep each directory name within
    // the file system's own limit.
    std::filesystem::create_directories(deep);
    std::filesystem::current_path(deep);
    StartUp();
    std::this_thread::sleep_for(30ms);
    EXPECT_STREQ(MidiManager.FileNames[0].szPath, "");
    EXPECT_EQ(Calls(mm::MidiCall::Open).size(), 1u);
    EXPECT_TRUE(Calls(mm::MidiCall::ShortMsg).size() == 16u);  // the device's program changes only
}

// The device refuses to open at start-up: the song runs without it; the
// next activation opens it and the song starts again from its first note.
TEST_F(Manager, ADeviceThatFailedToOpenIsOpenedOnTheNextActivation) {
    mm::UseTestDevices({{"Test Synth", true, 1}});
    StartUp();
    EXPECT_EQ(MidiMessages.nDeviceID, -2);
    EXPECT_EQ(MidiMessages.objFile.hMidiOut, nullptr);
    {
        std::lock_guard<std::mutex> lock(MidiMessages.SongLock());
        EXPECT_TRUE(MidiMessages.objFile.bTimerRunning);  // the song runs, silently
    }
    MidiManager.ActivateApp(0, nullptr);
    // Nothing has been recorded since SetUp: the refused open leaves no trace, and with no handle
    // deactivation sends neither reset nor close.
    EXPECT_TRUE(mm::MidiEvents().empty());
    MidiManager.ActivateApp(1, nullptr);
    EXPECT_EQ(MidiMessages.nDeviceID, 0);
    EXPECT_NE(MidiMessages.objFile.hMidiOut, nullptr);
    EXPECT_EQ(Calls(mm::MidiCall::Open).size(), 1u);
    // Program 5 stands at tick 0 and went unheard the first time, so its arrival shows that the
    // song was restarted and not merely joined midway.
    EXPECT_TRUE(WaitFor(mm::MidiCall::ShortMsg, 0x05C0));
}

}  // namespace
