// The audio stream opens in the background of the first MIDI open, rests
// while nothing sounds (the host may stop asking for silence) and starts
// again for a wave sound or a MIDI message, which then sounds at its own
// place after the rest.
#include "capture_host.h"
#include "testing/record.h"
#include "mm/scheduler.h"
#include "mm/synth.h"
#include "support.h"

#include <mmsystem.h>

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <future>
#include <cstdlib>
#include <thread>

using namespace musictest;

namespace {

constexpr int kRate = 44100;
constexpr int kRequest = 1024;

// The first frame louder than `threshold` in `requests` requests to `device`,
// asked for at the pace of a real device (or at once), or -1. The time of
// the first request goes to `firstNs` when given.
int FirstLoud(CaptureHost& device, int requests, int threshold, bool paced, int64_t* firstNs = nullptr) {
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    if (firstNs) *firstNs = int64_t(next.tv_sec) * 1000000000 + next.tv_nsec;
    for (int k = 0; k < requests; k++) {
        std::vector<int16_t> out = device.Pull(kRequest);
        for (int f = 0; f < kRequest; f++)
            if (std::abs(out[2 * f]) > threshold) return k * kRequest + f;
        if (!paced) continue;
        next.tv_nsec += long(1e9 * kRequest / kRate);
        if (next.tv_nsec >= 1000000000) next.tv_nsec -= 1000000000, next.tv_sec++;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    return -1;
}

class Stream : public ::testing::Test {
protected:
    void SetUp() override {
        host::InstallAudio(host_);
        ASSERT_EQ(midiOutOpen(&hMidiOut, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
        for (int i = 0; i < 500 && !mm::SynthReady(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(mm::SynthReady());
    }
    void TearDown() override { midiOutClose(hMidiOut); }

    // Asks for requests at the pace of a real device until one lets the
    // stream rest, at most `seconds` of them.
    bool PullUntilRest(double seconds) {
        auto next = std::chrono::steady_clock::now();
        for (int f = 0; f < seconds * kRate; f += kRequest) {
            host_->Pull(kRequest);
            if (!host_->sounding()) return true;
            next += std::chrono::nanoseconds(int64_t(1e9 * kRequest / kRate));
            std::this_thread::sleep_until(next);
        }
        return false;
    }
    CaptureHost* host_ = new CaptureHost(kRate);  // hosts live as long as the process
    HMIDIOUT hMidiOut = nullptr;
};

TEST_F(Stream, RestsInSilenceAndStartsAgainForASound) {
    // The synthesizer's reverberation may ring for its tail; then the stream rests.
    ASSERT_TRUE(PullUntilRest(5));
    EXPECT_EQ(host_->resumes(), 0);

    Bytes click = Wave16(std::vector<int>(2205, 3000));  // 0.1 s
    ASSERT_TRUE(PlaySoundA(click.data(), nullptr, SND_ASYNC | SND_MEMORY));
    EXPECT_EQ(host_->resumes(), 1);
    EXPECT_EQ(FirstLoud(*host_, 1, 1000, false), 0);  // at once
    EXPECT_TRUE(host_->sounding());
    ASSERT_TRUE(PullUntilRest(1));
    EXPECT_EQ(host_->resumes(), 1);
}

TEST_F(Stream, ANoteAfterARestSoundsAtItsOwnPlace) {
    // The stream reaches its rest; then the device stops asking for a
    // while, as a real one does.
    ASSERT_TRUE(PullUntilRest(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int64_t sent = mm::NowNs();
    midiOutShortMsg(hMidiOut, 0x7F4B99);  // claves on the percussion channel
    EXPECT_EQ(host_->resumes(), 1);
    // A message while the stream runs asks for nothing more.
    midiOutShortMsg(hMidiOut, 0x00003C80);
    EXPECT_EQ(host_->resumes(), 1);
    // The note counts from the stream's new start, not from the clock it
    // kept before the rest: a constant latency after it was sent, within
    // half a block and the attack. A device that comes back later than the
    // message (this thread held up by a busy machine) hears it that much
    // sooner in its stream.
    const int latency = int(mm::SynthLatency(kRate, kRequest));
    int64_t firstRequest = 0;
    int onset = FirstLoud(*host_, latency / kRequest + 10, 300, true, &firstRequest);
    const int late = int((firstRequest - sent) * kRate / 1000000000);
    EXPECT_GE(onset, latency - late - 64);
    EXPECT_LE(onset, latency + 64 + kRate / 500);
    EXPECT_TRUE(host_->sounding());
}

TEST_F(Stream, AWaveSoundIsMixedIntoTheMusic) {
    ASSERT_TRUE(PullUntilRest(5));
    midiOutShortMsg(hMidiOut, 0x10C0);    // an organ, which holds its note
    midiOutShortMsg(hMidiOut, 0x7F4590);  // and its A
    const int latency = int(mm::SynthLatency(kRate, kRequest));
    ASSERT_GE(FirstLoud(*host_, latency / kRequest + 10, 300, true), 0);
    // The note swings round zero; the effect, a steady level, lifts it.
    Bytes effect = Wave16(std::vector<int>(2205, 10000));  // 0.1 s
    ASSERT_TRUE(PlaySoundA(effect.data(), nullptr, SND_ASYNC | SND_MEMORY));
    std::vector<int16_t> out = host_->Pull(kRequest);
    long sum = 0;
    for (int f = 0; f < kRequest; f++) sum += out[2 * f];
    EXPECT_GT(sum / kRequest, 5000) << "the effect is not heard over the music";
    midiOutShortMsg(hMidiOut, 0x4580);
}

// A device that takes its time to open: until the test lets it.
class SlowHost : public CaptureHost {
public:
    SlowHost() : CaptureHost(kRate) {}
    bool OpenAudio(host::AudioRender render, void* context, int& rate) override {
        opening.set_value();
        bool released = release.get_future().wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        opened = released;
        return CaptureHost::OpenAudio(render, context, rate);
    }
    std::promise<void> opening, release;
    std::atomic<bool> opened{false};
};

TEST(StreamOpen, TheFirstMidiOpenDoesNotWaitForTheDeviceAndItsMessagesWait) {
    auto* slow = new SlowHost;  // hosts live as long as the process
    host::InstallAudio(slow);
    std::future<void> opening = slow->opening.get_future();
    HMIDIOUT hMidiOut = nullptr;
    ASSERT_EQ(midiOutOpen(&hMidiOut, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    midiOutShortMsg(hMidiOut, 0x7F4B99);  // claves, sent while the device opens
    ASSERT_EQ(opening.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(slow->opened);  // midiOutOpen came back first
    slow->release.set_value();
    for (int i = 0; i < 500 && !mm::SynthReady(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(mm::SynthReady());
    EXPECT_TRUE(slow->opened);
    // Within one latency of the device's start, as a device that plays in real time hears it.
    const int latency = int(mm::SynthLatency(kRate, kRequest));
    EXPECT_GE(FirstLoud(*slow, latency / kRequest + 10, 300, true), 0);
    midiOutClose(hMidiOut);
}

}  // namespace
