// The software synthesizer behind device 0: each message sounds at its own
// frame of the stream, a constant latency after it was sent, and a reset
// silences it at once.
#include "capture_host.h"
#include "testing/record.h"
#include "mm/synth.h"
#include "mm/timer_pace.h"

#include <mmsystem.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

using namespace musictest;

namespace {

constexpr int kRate = 44100;
constexpr int kPeriod = 256;
const int kLatency = int(mm::SynthLatency(kRate, kPeriod));
// Enough requests to hear a note sent up to 100 ms after the device started.
const int kRequests = (kLatency + kRate / 10) / kPeriod + 20;

class Synth : public ::testing::Test {
protected:
    void SetUp() override {
        host::InstallAudio(new CaptureHost(kRate));
        ASSERT_EQ(midiOutOpen(&hMidiOut, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
        for (int i = 0; i < 500 && !mm::SynthReady(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(mm::SynthReady());
    }
    void TearDown() override { midiOutClose(hMidiOut); }

    // Renders `requests` periods as a device whose first request came at `originNs`.
    std::vector<int16_t> Render(int64_t originNs, int first, int requests) {
        std::vector<int16_t> out(2 * kPeriod * requests);
        for (int k = 0; k < requests; k++) {
            int64_t at = originNs + int64_t(first + k) * kPeriod * 1000000000 / kRate;
            mm::RenderSynth(out.data() + 2 * kPeriod * k, kPeriod, at, false);
        }
        return out;
    }
    static int FirstLoud(const std::vector<int16_t>& out, int threshold) {
        for (size_t f = 0; f < out.size() / 2; f++) {
            if (std::abs(out[2 * f]) > threshold) return int(f);
        }
        return -1;
    }

    HMIDIOUT hMidiOut = nullptr;
};

TEST_F(Synth, ANoteSoundsAtItsOwnFrameNotAtABufferBoundary) {
    // A device clock that started 100 ms before the note was sent.
    int64_t before = mm::NowNs();
    midiOutShortMsg(hMidiOut, 0x7F4B99);  // claves on the percussion channel
    int64_t after = mm::NowNs();
    int64_t origin = before - 100000000;
    std::vector<int16_t> out = Render(origin, 0, kRequests);
    // Its frame in the stream, plus the synthesizer's latency; then within
    // half a block either way, and a short attack.
    const int latency = kLatency;
    auto frameOf = [&](int64_t ns) { return int((ns - origin) * kRate / 1000000000) + latency; };
    int onset = FirstLoud(out, 300);
    EXPECT_GE(onset, frameOf(before) - 40);
    EXPECT_LE(onset, frameOf(after) + 40 + kRate / 500);
}

TEST_F(Synth, ANoteAfterALongSilenceStillSoundsAtItsOwnFrame) {
    // Three seconds of silence, in requests of a size that is no multiple of
    // the synthesizer's block, so that its rest leaves the block grid shifted
    // unless it is kept in step with the stream.
    constexpr int kOdd = 99;
    constexpr int64_t kQuiet = 1350 * kOdd;  // the last 459 requests, a block and a frame, fall into the rest
    int64_t before = mm::NowNs();
    int64_t origin = before - 3500000000LL;
    std::vector<int16_t> quiet(2 * kOdd);
    for (int64_t f = 0; f < kQuiet; f += kOdd) {
        mm::RenderSynth(quiet.data(), kOdd, origin + f * 1000000000 / kRate, false);
        ASSERT_EQ(FirstLoud(quiet, 300), -1) << f;
    }
    before = mm::NowNs();
    midiOutShortMsg(hMidiOut, 0x7F4B99);  // claves on the percussion channel
    int64_t after = mm::NowNs();
    // The note is sent 3.5 s after the device started, half a second after the silence.
    const int requests = (kRate / 2 + kLatency) / kPeriod + 20;
    std::vector<int16_t> out(2 * kPeriod * requests);
    for (int k = 0; k < requests; k++)
        mm::RenderSynth(out.data() + 2 * kPeriod * k, kPeriod, origin + (kQuiet + k * kPeriod) * 1000000000 / kRate,
                        false);
    const int latency = kLatency;
    auto frameOf = [&](int64_t ns) { return int((ns - origin) * kRate / 1000000000 - kQuiet) + latency; };
    int onset = FirstLoud(out, 300);
    EXPECT_GE(onset, frameOf(before) - 40);
    EXPECT_LE(onset, frameOf(after) + 40 + kRate / 500);
}

// Sends the note as of the call's due time, 3 ms after it.
void CALLBACK LateNote(UINT, UINT, DWORD_PTR dwUser, DWORD_PTR, DWORD_PTR) {
    auto* sent = reinterpret_cast<std::pair<HMIDIOUT, std::atomic<int64_t>>*>(dwUser);
    int64_t due = mm::TimerDueNs();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    midiOutShortMsg(sent->first, 0x7F4B99);
    sent->second = due;
}

TEST_F(Synth, AMessageFromATimerCallbackSoundsAtTheCallsDueTime) {
    std::pair<HMIDIOUT, std::atomic<int64_t>> sent{hMidiOut, 0};
    ASSERT_NE(timeSetEvent(5, 0, LateNote, reinterpret_cast<DWORD_PTR>(&sent), TIME_ONESHOT), 0u);
    for (int i = 0; i < 500 && !sent.second; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int64_t due = sent.second;
    ASSERT_NE(due, 0);
    const int64_t origin = due - 100000000;
    std::vector<int16_t> out = Render(origin, 0, kRequests);
    const int frame = int((due - origin) * kRate / 1000000000) + kLatency;
    int onset = FirstLoud(out, 300);
    EXPECT_GE(onset, frame - 40);
    EXPECT_LE(onset, frame + 40);
}

TEST_F(Synth, ResetSilencesAtOnce) {
    int64_t origin = mm::NowNs();
    Render(origin, 0, 1);
    midiOutShortMsg(hMidiOut, 0x7F3C90);  // a held piano note
    std::vector<int16_t> sounding = Render(origin, 1, kRequests);
    ASSERT_GT(FirstLoud(sounding, 1000), 0);
    // This device has asked faster than it plays; the reset is sent once the
    // clock has caught up, so that its own frame is still to be rendered.
    const int64_t wait = int64_t(kRequests + 1) * kPeriod * 1000000000 / kRate + 20000000;
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(origin + wait)));
    int64_t sent = mm::NowNs();
    midiOutReset(hMidiOut);
    std::vector<int16_t> after = Render(origin, kRequests + 1, kRequests);
    // From the reset's frame on, only the reverberation's faint tail is left.
    const int frame = int((sent - origin) * kRate / 1000000000) + kLatency - (kRequests + 1) * kPeriod;
    ASSERT_GT(frame, 0);
    ASSERT_LT(frame + 2048, int(after.size() / 2));
    EXPECT_GT(FirstLoud(std::vector<int16_t>(after.begin(), after.begin() + 2 * frame), 1000), -1);
    std::vector<int16_t> tail(after.begin() + 2 * (frame + 2048), after.end());
    EXPECT_EQ(FirstLoud(tail, 1000), -1);
}

}  // namespace
