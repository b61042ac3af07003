#include "mm/scheduler.h"

#include "mm/listener.h"
#include "mm/timer_pace.h"

#include <pthread.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace mm {
namespace {

// The engine renders in pieces of this many frames (85 ms at 48 kHz): each
// render starts with cold caches, so a few long ones cost far less than many
// short ones.
constexpr int kChunk = 4096;

// At most this many frames and one request are rendered ahead of the
// stream: one piece the stream is playing, the next one rendered meanwhile.
// Messages sound that much later.
constexpr int kAhead = 2 * kChunk;

// Rendered frames are kept in a ring of this many; what is rendered ahead
// never reaches further (a stream asking for more at a time is cut short).
constexpr int kRingFrames = 1 << 16;

// After the last voice has ended the reverb and chorus still ring for this
// long; then the engine rests until the next message.
constexpr int kTailSeconds = 2;

}  // namespace

int64_t SynthLatency(int rate, int request) {
    // What is rendered ahead and one request, plus a timer's batch (its
    // messages are stamped up to that much early), plus 20 ms for a timer
    // thread that wakes late on a busy machine (an ordinary user's has no
    // real-time priority).
    return kAhead + request + rate * kTimerBatchNs / 1000000000 + rate / 50;
}

StreamScheduler::~StreamScheduler() {
    {
        std::lock_guard<plat::PiMutex> guard(lock_);
        stopping_ = true;
        generation_++;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void StreamScheduler::Begin(int rate) {
    std::lock_guard<plat::PiMutex> guard(lock_);
    rate_ = rate;
    ring_.assign(2 * size_t(kRingFrames), 0);
    chunk_.assign(2 * size_t(kChunk), 0);
}

void StreamScheduler::Start(int rate, std::function<std::unique_ptr<SynthEngine>()> make) {
    Begin(rate);
    thread_ = std::thread(&StreamScheduler::Run, this, std::move(make));
}

void StreamScheduler::SetEngine(std::unique_ptr<SynthEngine> engine) {
    std::lock_guard<plat::PiMutex> guard(lock_);
    engine_ = std::move(engine);
    if (!engine_) arrived_.clear();
    state_ = engine_ ? kReady : kFailed;
    resting_ = !engine_;  // a new engine rings for its tail first, like one whose last voice has just ended
    generation_++;
}

void StreamScheduler::Run(std::function<std::unique_ptr<SynthEngine>()> make) {
    prctl(PR_SET_NAME, "mm synth", 0UL, 0UL, 0UL);  // so that it shows apart in top and /proc
    SetEngine(make());
    // Once the SoundFont is loaded it renders ahead of ordinary work where
    // the system allows it, just below the multimedia timer whose messages
    // it waits for.
    sched_param realtime{};
    realtime.sched_priority = 9;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &realtime);
    for (;;) {
        uint64_t seen;
        {
            std::lock_guard<plat::PiMutex> guard(lock_);
            if (stopping_) return;
            seen = generation_;
        }
        Render();
        std::unique_lock<plat::PiMutex> guard(lock_);
        changed_.wait(guard, [&] { return stopping_ || generation_ != seen; });
    }
}

void StreamScheduler::Queue(DWORD msg, bool reset) {
    {
        std::lock_guard<plat::PiMutex> guard(lock_);
        if (state_ == kFailed) return;
        // A message sent from a timer callback belongs to that call's due
        // time, not to the moment its thread happened to run. Never earlier
        // than the one before, so that the queue stays in the order of sending.
        int64_t due = TimerDueNs();
        Event e{std::max(due ? due : NowNs(), lastStampNs_), msg, reset};
        lastStampNs_ = e.ns;
        arrived_.push_back(e);
        generation_++;
    }
    changed_.notify_one();
}

// Keeps the estimate of when stream frame 0 played. A request comes at the
// earliest when the device needs it and often later, so the earliest origin
// seen is the truest; it may drift up slowly to follow a device clock that
// runs slower than ours. After the stream rested its clock starts again.
void StreamScheduler::UpdateOrigin(int frames, int64_t nowNs, bool restarted) {
    double origin = nowNs - streamed_ * 1e9 / rate_;
    double creep = frames * 1e9 / rate_ * 200e-6;
    streamOriginNs_ = haveOrigin_ && !restarted ? std::min(streamOriginNs_ + creep, origin) : origin;
    haveOrigin_ = true;
    maxRequest_ = std::max(maxRequest_, frames);
}

bool StreamScheduler::RoomForChunk() const {
    return rendered_ + kChunk <= streamed_ + std::min<int64_t>(kAhead + maxRequest_, kRingFrames);
}

void StreamScheduler::Add(int64_t from, int frames, int16_t* out) const {
    for (int f = 0; f < frames; f++) {
        const int16_t* in = ring_.data() + 2 * ((from + f) % kRingFrames);
        for (int c = 0; c < 2; c++) out[2 * f + c] = int16_t(std::clamp(out[2 * f + c] + in[c], -32768, 32767));
    }
}

bool StreamScheduler::Mix(int16_t* out, int frames, int64_t nowNs, bool restarted) {
    bool sounding = false;
    {
        std::lock_guard<plat::PiMutex> guard(lock_);
        if (rate_ == 0) return false;
        UpdateOrigin(frames, nowNs, restarted);
        // Whatever is not rendered yet is silence: the engine skips it.
        int ready = int(std::clamp<int64_t>(rendered_ - streamed_, 0, frames));
        Add(streamed_, ready, out);
        sounding = streamed_ < soundEnd_ || !arrived_.empty() || !resting_;
        streamed_ += frames;
        // The rendering thread is woken only when it has a piece to render.
        if (resting_ || !RoomForChunk()) return sounding;
        generation_++;
    }
    changed_.notify_one();
    return sounding;
}

void StreamScheduler::Render() {
    while (RenderChunk()) {
    }
}

// Renders the next kChunk stream frames into the ring, each pending message
// applied at its own frame; false when there is nothing to render now.
bool StreamScheduler::RenderChunk() {
    int64_t start;
    double origin;
    int64_t latency;
    {
        std::lock_guard<plat::PiMutex> guard(lock_);
        if (stopping_ || state_ != kReady || !haveOrigin_) return false;
        // What the stream took before it was rendered was silence (a rest,
        // or a render that came late). The engine skips it by whole blocks,
        // so that its block grid stays in step with the stream's; the few
        // frames left over are rendered and not heard.
        const int64_t block = engine_->BlockFrames();
        if (streamed_ - rendered_ >= block) {
            int64_t skipped = (streamed_ - rendered_) / block * block;
            if (engine_->Voices() == 0) quietFrames_ += skipped;
            rendered_ += skipped;
        }
        pending_.insert(pending_.end(), arrived_.begin(), arrived_.end());
        arrived_.clear();
        resting_ = pending_.empty() && quietFrames_ >= int64_t(kTailSeconds) * rate_;
        if (resting_) return false;
        if (!RoomForChunk()) return false;
        start = rendered_;
        origin = streamOriginNs_;
        latency = SynthLatency(rate_, maxRequest_);
    }
    if (synthBase_ < 0) synthBase_ = start;
    int16_t* out = chunk_.data();
    int cursor = 0;
    auto write = [&](int upTo) {
        if (upTo > cursor) engine_->Render(out + 2 * cursor, upTo - cursor);
        cursor = std::max(cursor, upTo);
    };
    const int64_t block = engine_->BlockFrames();
    size_t applied = 0;
    for (const Event& e : pending_) {
        int64_t due = llround((e.ns - origin) * rate_ / 1e9) + latency;
        // Apply it where it takes effect at the block boundary nearest to
        // its own frame (within half a block, early or late).
        int64_t fromBase = std::max<int64_t>(0, due - synthBase_);
        int64_t boundary = synthBase_ + (fromBase + block / 2) / block * block;
        int64_t at = boundary - (block - 1) - start;
        if (at > kChunk) break;
        write(static_cast<int>(std::max<int64_t>(at, 0)));
        if (e.reset) engine_->Reset();
        else engine_->Send(e.msg);
        applied++;
    }
    pending_.erase(pending_.begin(), pending_.begin() + applied);
    write(kChunk);
    quietFrames_ = engine_->Voices() > 0 ? 0 : quietFrames_ + kChunk;
    {
        std::lock_guard<plat::PiMutex> guard(lock_);
        for (int done = 0; done < kChunk;) {
            int at = int((start + done) % kRingFrames);
            int n = std::min(kChunk - done, kRingFrames - at);
            memcpy(ring_.data() + 2 * at, out + 2 * done, sizeof(int16_t) * 2 * n);
            done += n;
        }
        rendered_ = start + kChunk;
        soundEnd_ = rendered_;
    }
    return true;
}

}  // namespace mm
