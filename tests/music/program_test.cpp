// The music in the whole program on the headless host: it plays from
// start-up, stops when another application is activated, starts again from
// its first note on return, and Quit silences it before the page is saved.
#include <mmsystem.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <thread>

#include "testing/record.h"
#include "support/program_fixture.h"

namespace {

using namespace std::chrono_literals;

bool IsNoteOn(const mm::MidiEvent& e) {
    return e.call == mm::MidiCall::ShortMsg && (e.msg & 0xF0) == 0x90 && ((e.msg >> 16) & 0x7F) != 0;
}

int CountNotes() {
    int n = 0;
    for (const mm::MidiEvent& e : mm::MidiEvents()) n += IsNoteOn(e);
    return n;
}

bool WaitForNotes(int count) {
    for (int i = 0; i < 3000; i++) {
        if (CountNotes() >= count) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// The first calls of `kind` after `from`, in the recording.
const mm::MidiEvent* Find(mm::MidiCall call, const std::vector<mm::MidiEvent>& events, size_t from = 0) {
    for (size_t i = from; i < events.size(); i++) {
        if (events[i].call == call) return &events[i];
    }
    return nullptr;
}

class Music : public ProgramFixture {};

TEST_F(Music, PlaysFromStartUpStopsForAnotherApplicationAndStartsOverOnReturn) {
    CopyAllPages();
    CopyMusic();
    Start();
    ASSERT_TRUE(WaitForNotes(1));
    std::vector<mm::MidiEvent> first = mm::MidiEvents();
    DWORD firstNote = 0;
    for (const mm::MidiEvent& e : first) {
        if (IsNoteOn(e)) {
            firstNote = e.msg;
            break;
        }
    }

    headless::SetActive(false);
    ASSERT_TRUE(headless::WaitIdle());
    std::vector<mm::MidiEvent> away = mm::MidiEvents();
    const mm::MidiEvent* close = Find(mm::MidiCall::Close, away);
    ASSERT_NE(close, nullptr);
    int notesAway = CountNotes();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(CountNotes(), notesAway);  // silent while away

    mm::ClearRecords();
    headless::SetActive(true);
    ASSERT_TRUE(headless::WaitIdle());
    ASSERT_TRUE(WaitForNotes(1));
    std::vector<mm::MidiEvent> back = mm::MidiEvents();
    ASSERT_NE(Find(mm::MidiCall::Open, back), nullptr);
    for (const mm::MidiEvent& e : back) {
        if (IsNoteOn(e)) {
            EXPECT_EQ(e.msg, firstNote);  // from the song's first note
            break;
        }
    }
}

TEST_F(Music, QuitSilencesBeforeThePageIsSaved) {
    CopyAllPages();
    CopyMusic();
    Start();
    StartColouring();
    ASSERT_TRUE(WaitForNotes(1));
    // The recording runs on the monotonic clock, file times on the real one.
    timespec mono, real;
    clock_gettime(CLOCK_MONOTONIC, &mono);
    clock_gettime(CLOCK_REALTIME, &real);
    int64_t realMinusMono = (int64_t(real.tv_sec) - mono.tv_sec) * 1000000000 + (real.tv_nsec - mono.tv_nsec);
    headless::Type('Q', 'q');
    ASSERT_TRUE(headless::WaitIdle());
    std::vector<mm::MidiEvent> events = mm::MidiEvents();
    const mm::MidiEvent* reset = nullptr;
    for (const mm::MidiEvent& e : events) {
        if (e.call == mm::MidiCall::Reset) reset = &e;  // the last one: the stop
    }
    ASSERT_NE(reset, nullptr);
    ASSERT_NE(Find(mm::MidiCall::Close, events), nullptr);
    struct stat st;
    ASSERT_EQ(stat((Dir() / "page05.qpg").c_str(), &st), 0);
    int64_t saved = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // The stop waits 10 ms after the reset; file times may lag by a tick of the kernel.
    EXPECT_LT(reset->ns + realMinusMono, saved);
    int notes = CountNotes();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(CountNotes(), notes);
}

}  // namespace
