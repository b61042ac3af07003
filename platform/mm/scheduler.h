// The stream scheduler of the software synthesizer: it stamps each message
// when it arrives, has an engine render the stream ahead on a thread of its
// own with each message applied at its own frame, a constant latency after
// it was sent, and hands the audio stream only what is already rendered.
// When nothing sounds and nothing waits, the engine rests and the stream is
// silence.
#pragma once

#include "kernel/pi_mutex.h"
#include "mm/synth_engine.h"

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace mm {

// How many frames after its due time a message sounds, for a stream that
// asks for `request` frames at a time.
int64_t SynthLatency(int rate, int request);

class StreamScheduler {
public:
    StreamScheduler() = default;
    ~StreamScheduler();  // stops the rendering thread
    StreamScheduler(const StreamScheduler&) = delete;
    StreamScheduler& operator=(const StreamScheduler&) = delete;

    // The stream's rate; then the rendering thread makes its engine with
    // `make` and renders from then on. Messages wait for the engine; a null
    // one drops them.
    void Start(int rate, std::function<std::unique_ptr<SynthEngine>()> make);

    // For a caller that renders on its own thread (Render): the rate and the
    // engine, null when there will be none. Messages that wait are dropped then.
    void Begin(int rate);
    void SetEngine(std::unique_ptr<SynthEngine> engine);

    // Whether the engine has been made (or has failed to be).
    bool Ready() const { return state_ != kLoading; }

    // A message to apply at the time it is sent (or, from a timer callback,
    // at that call's due time); `reset` silences every channel instead.
    void Queue(DWORD msg, bool reset);

    // The audio callback's part: adds the next `frames` rendered stereo
    // frames to `out`, saturating (nothing where nothing is rendered yet),
    // and never renders. `nowNs` is the time of this request, `restarted` says that
    // the stream rested before it. False when the engine rests (nothing
    // sounds and no message waits).
    bool Mix(int16_t* out, int frames, int64_t nowNs, bool restarted);

    // The rendering thread's part: renders ahead as far as the latency
    // allows. The thread started by Start calls it whenever the stream has
    // moved on or a message came.
    void Render();

private:
    enum State { kLoading, kReady, kFailed };
    struct Event {
        int64_t ns;
        DWORD msg;
        bool reset;
    };

    void Run(std::function<std::unique_ptr<SynthEngine>()> make);
    bool RenderChunk();
    void UpdateOrigin(int frames, int64_t nowNs, bool restarted);
    bool RoomForChunk() const;  // with lock_ held
    void Add(int64_t from, int frames, int16_t* out) const;

    plat::PiMutex lock_;  // shared by the timer's thread, the audio thread and the rendering thread
    std::condition_variable_any changed_;
    std::atomic<int> state_{kLoading};
    int rate_ = 0;                 // guarded by lock_, like everything up to the rendering thread's own
    uint64_t generation_ = 0;      // counts what the rendering thread may have to act on
    bool stopping_ = false;
    int64_t lastStampNs_ = 0;
    std::vector<Event> arrived_;   // sent, not yet seen by the rendering thread
    std::vector<int16_t> ring_;    // rendered frames, by stream frame modulo its length
    int64_t streamed_ = 0;         // frames handed to the stream
    int64_t rendered_ = 0;         // stream frames rendered
    int64_t soundEnd_ = 0;         // the end of what the engine rendered (after it, silence of a rest)
    bool resting_ = true;          // nothing sounds and no message waits
    double streamOriginNs_ = 0;    // the time of stream frame 0, estimated
    bool haveOrigin_ = false;
    int maxRequest_ = 0;           // the largest request seen

    // The rendering thread's own.
    std::unique_ptr<SynthEngine> engine_;
    std::vector<Event> pending_;
    std::vector<int16_t> chunk_;
    int64_t synthBase_ = -1;       // stream frame at which the engine began
    int64_t quietFrames_ = 0;      // stream frames since a voice last sounded
    std::thread thread_;
};

}  // namespace mm
