// The synthesizer's stream scheduler, driven with a small fake engine: each
// message sounds at its own frame of the stream, a constant latency after it
// was sent, a reset silences at once, and the audio callback only ever
// copies what the rendering thread has rendered.
#include "mm/listener.h"
#include "mm/scheduler.h"
#include "mm/timer_pace.h"

#include <mmsystem.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <set>
#include <thread>

namespace {

constexpr int kRate = 44100;
constexpr int kPeriod = 256;
const int kLatency = int(mm::SynthLatency(kRate, kPeriod));
// Enough requests to hear a note sent up to 100 ms after the device started.
const int kRequests = (kLatency + kRate / 10) / kPeriod + 20;
constexpr DWORD kNoteOn = 0x7F4B99;  // claves on the percussion channel
constexpr int16_t kLoud = 10000;

// Sounds at kLoud from a note-on until a note-off or a reset. Like
// FluidSynth it renders in blocks of 64 frames: a message takes effect at
// the next block.
class FakeEngine : public mm::SynthEngine {
public:
    int BlockFrames() const override { return 64; }
    void Send(DWORD msg) override {
        Touch();
        if ((msg & 0xF0) == 0x90 && (msg >> 16 & 0x7F)) next_ = kLoud;
        if ((msg & 0xF0) == 0x80) next_ = 0;
    }
    void Reset() override {
        Touch();
        next_ = 0;
    }
    void Render(int16_t* out, int frames) override {
        Touch();
        std::unique_lock<std::mutex> guard(lock_);
        rendering_ = true;
        changed_.notify_all();
        changed_.wait(guard, [&] { return !held_; });
        rendering_ = false;
        for (int f = 0; f < frames; f++, frame_++) {
            if (frame_ % 64 == 0) level_ = next_;
            out[2 * f] = out[2 * f + 1] = level_;
        }
    }
    int Voices() override {
        Touch();
        return level_ || next_;
    }

    // From now on a render waits, once it has begun, until Release.
    void Hold() {
        std::lock_guard<std::mutex> guard(lock_);
        held_ = true;
    }
    bool WaitRendering() {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(5), [&] { return rendering_; });
    }
    void Release() {
        std::lock_guard<std::mutex> guard(lock_);
        held_ = false;
        changed_.notify_all();
    }
    // The threads that called the engine.
    std::set<std::thread::id> Callers() {
        std::lock_guard<std::mutex> guard(lock_);
        return callers_;
    }

private:
    void Touch() {
        std::lock_guard<std::mutex> guard(lock_);
        callers_.insert(std::this_thread::get_id());
    }
    int16_t level_ = 0, next_ = 0;
    int64_t frame_ = 0;
    std::mutex lock_;
    std::condition_variable changed_;
    bool held_ = false, rendering_ = false;
    std::set<std::thread::id> callers_;
};

int FirstLoud(const std::vector<int16_t>& out) {
    for (size_t f = 0; f < out.size() / 2; f++) {
        if (std::abs(out[2 * f]) > kLoud / 2) return int(f);
    }
    return -1;
}

// The scheduler rendered by the test itself, after each request, as its
// thread would.
class Scheduler : public ::testing::Test {
protected:
    void SetUp() override {
        scheduler_.Begin(kRate);
        scheduler_.SetEngine(std::make_unique<FakeEngine>());
    }

    // Renders `requests` periods of `frames` as a device whose first request came at `originNs`.
    std::vector<int16_t> Pull(int64_t originNs, int64_t first, int requests, int frames = kPeriod) {
        std::vector<int16_t> out(2 * size_t(frames) * requests);
        for (int k = 0; k < requests; k++) {
            int64_t at = originNs + (first + int64_t(k) * frames) * 1000000000 / kRate;
            scheduler_.Mix(out.data() + 2 * size_t(frames) * k, frames, at, false);
            scheduler_.Render();
        }
        return out;
    }

    mm::StreamScheduler scheduler_;
};

TEST_F(Scheduler, ANoteSoundsAtItsOwnFrameNotAtABufferBoundary) {
    // A device clock that started 100 ms before the note was sent.
    int64_t before = mm::NowNs();
    scheduler_.Queue(kNoteOn, false);
    int64_t after = mm::NowNs();
    int64_t origin = before - 100000000;
    std::vector<int16_t> out = Pull(origin, 0, kRequests);
    // Its frame in the stream, plus the latency; then within half a block either way.
    auto frameOf = [&](int64_t ns) { return int((ns - origin) * kRate / 1000000000) + kLatency; };
    int onset = FirstLoud(out);
    EXPECT_GE(onset, frameOf(before) - 33);
    EXPECT_LE(onset, frameOf(after) + 33);
}

TEST_F(Scheduler, ANoteAfterALongSilenceStillSoundsAtItsOwnFrame) {
    // A note, then three seconds of silence, in requests of a size that is
    // no multiple of the engine's block, so that its rest leaves the block
    // grid shifted unless it is kept in step with the stream.
    constexpr int kOdd = 99;
    int64_t origin = mm::NowNs() - 100000000;
    int64_t streamed = 0;
    auto pull = [&](int frames) {
        std::vector<int16_t> out = Pull(origin, streamed, 1, frames);
        streamed += frames;
        return out;
    };
    scheduler_.Queue(kNoteOn, false);
    int first = -1;
    while (first < 0 && streamed < 2 * kLatency) {
        int onset = FirstLoud(pull(kOdd));
        if (onset >= 0) first = int(streamed) - kOdd + onset;
    }
    ASSERT_GE(first, 0);
    scheduler_.Queue(0x7F4B89, false);  // its end
    for (int64_t quiet = 0; quiet < 3 * kRate; quiet += kOdd) pull(kOdd);
    EXPECT_FALSE(scheduler_.Mix(std::vector<int16_t>(2 * kOdd).data(), kOdd,
                                 origin + streamed * 1000000000 / kRate, false))
        << "the engine rests";
    streamed += kOdd;
    // The second note is sent half a second after the silence.
    std::this_thread::sleep_until(
        std::chrono::steady_clock::time_point(std::chrono::nanoseconds(origin + streamed * 1000000000 / kRate)));
    int64_t before = mm::NowNs();
    scheduler_.Queue(kNoteOn, false);
    int64_t after = mm::NowNs();
    const int64_t from = streamed;
    const int requests = (kRate / 2 + kLatency) / kPeriod + 20;
    std::vector<int16_t> out = Pull(origin, from, requests);
    auto frameOf = [&](int64_t ns) { return int((ns - origin) * kRate / 1000000000) + kLatency; };
    int onset = FirstLoud(out);
    ASSERT_GE(onset, 0);
    const int second = int(from) + onset;
    EXPECT_GE(second, frameOf(before) - 33);
    EXPECT_LE(second, frameOf(after) + 33);
    EXPECT_EQ((second - first) % 64, 0) << "on the block grid of the first note";
}

struct LateNote {
    mm::StreamScheduler* scheduler;
    std::atomic<int64_t> due{0};
};

// Sends the note as of the call's due time, 3 ms after it.
void CALLBACK SendLate(UINT, UINT, DWORD_PTR dwUser, DWORD_PTR, DWORD_PTR) {
    auto* late = reinterpret_cast<LateNote*>(dwUser);
    int64_t due = mm::TimerDueNs();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    late->scheduler->Queue(kNoteOn, false);
    late->due = due;
}

TEST_F(Scheduler, AMessageFromATimerCallbackSoundsAtTheCallsDueTime) {
    LateNote late{&scheduler_};
    ASSERT_NE(timeSetEvent(5, 0, SendLate, reinterpret_cast<DWORD_PTR>(&late), TIME_ONESHOT), 0u);
    for (int i = 0; i < 500 && !late.due; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int64_t due = late.due;
    ASSERT_NE(due, 0);
    const int64_t origin = due - 100000000;
    std::vector<int16_t> out = Pull(origin, 0, kRequests);
    const int frame = int((due - origin) * kRate / 1000000000) + kLatency;
    int onset = FirstLoud(out);
    EXPECT_GE(onset, frame - 40);
    EXPECT_LE(onset, frame + 40);
}

TEST_F(Scheduler, ResetSilencesAtOnce) {
    int64_t origin = mm::NowNs();
    Pull(origin, 0, 1);
    scheduler_.Queue(kNoteOn, false);
    std::vector<int16_t> sounding = Pull(origin, kPeriod, kRequests);
    ASSERT_GT(FirstLoud(sounding), 0);
    // This device has asked faster than it plays; the reset is sent once the
    // clock has caught up, so that its own frame is still to be rendered.
    const int64_t wait = int64_t(kRequests + 1) * kPeriod * 1000000000 / kRate + 20000000;
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(origin + wait)));
    int64_t sent = mm::NowNs();
    scheduler_.Queue(0, true);
    std::vector<int16_t> after = Pull(origin, int64_t(kRequests + 1) * kPeriod, kRequests);
    // Loud up to the reset's frame (within half a block), silent from there on.
    const int frame = int((sent - origin) * kRate / 1000000000) + kLatency - (kRequests + 1) * kPeriod;
    ASSERT_GT(frame, 40);
    ASSERT_LT(frame + 40, int(after.size() / 2));
    EXPECT_EQ(FirstLoud(std::vector<int16_t>(after.begin(), after.begin() + 2 * (frame - 40))), 0);
    for (size_t f = frame + 40; f < after.size() / 2; f++) ASSERT_EQ(after[2 * f], 0) << f;
}

TEST(SchedulerThread, TheAudioCallbackOnlyCopiesWhatIsRendered) {
    auto* engine = new FakeEngine;
    mm::StreamScheduler scheduler;
    scheduler.Start(kRate, [engine] { return std::unique_ptr<mm::SynthEngine>(engine); });
    for (int i = 0; i < 500 && !scheduler.Ready(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(scheduler.Ready());
    std::vector<int16_t> out(2 * kPeriod);
    auto take = [&](int64_t at) {
        std::fill(out.begin(), out.end(), 0);
        return scheduler.Mix(out.data(), kPeriod, at, false);
    };
    // The engine is stopped in the middle of a render: every request still
    // comes back at once, with silence where nothing is rendered.
    engine->Hold();
    scheduler.Queue(kNoteOn, false);
    int64_t origin = mm::NowNs();
    auto requests = std::async(std::launch::async, [&] {
        for (int k = 0; k < kRequests; k++) {
            EXPECT_TRUE(take(origin + int64_t(k) * kPeriod * 1000000000 / kRate)) << "a message waits";
            for (int16_t s : out) ASSERT_EQ(s, 0) << k;
        }
    });
    EXPECT_TRUE(engine->WaitRendering());
    EXPECT_EQ(requests.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "a request waited for the engine";
    engine->Release();
    requests.wait();
    // Once it renders again the note is heard, as a real device asks for it.
    bool heard = false;
    for (int k = 0; k < 2 * kRequests && !heard; k++) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(int64_t(kPeriod) * 1000000000 / kRate));
        take(mm::NowNs());
        heard = FirstLoud(out) >= 0;
    }
    EXPECT_TRUE(heard);
    // Only the rendering thread ever called the engine.
    std::set<std::thread::id> callers = engine->Callers();
    EXPECT_EQ(callers.size(), 1u);
    EXPECT_EQ(callers.count(std::this_thread::get_id()), 0u);
}

}  // namespace
