#include "mm/mixer.h"

#include "host/audio.h"
#include "mm/listener.h"
#include "mm/mididriver.h"
#include "mm/synth.h"
#include "mm/wave.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace mm {
namespace {

std::mutex openLock;
bool tried = false;
std::atomic<int> streamRate{0};  // 0 until the stream is open
std::atomic<bool> resting{false};  // the last request found nothing to sound
bool restedBefore = false;         // the audio thread's own: the last request let the stream rest

// What the stream mixes, in this order.
constexpr AudioSource kSources[] = {MixSynth, MixWave};

bool Render(int16_t* out, int frames, void*) {
    const StreamRequest request{streamRate, NowNs(), restedBefore};
    // Set before looking for anything to sound: whatever starts after this
    // look wakes the stream (WakeStream).
    resting = true;
    memset(out, 0, sizeof(int16_t) * 2 * frames);
    bool sounding = false;
    for (AudioSource mix : kSources) sounding = mix(out, frames, request) || sounding;
    if (sounding) resting = false;
    restedBefore = !sounding;
    return sounding;
}

}  // namespace

bool EnsureAudio(int& rate) {
    std::lock_guard<std::mutex> guard(openLock);
    if (!tried) {
        tried = true;
        int opened = 0;
        RouteAlsaErrorsToLog();
        if (host::Audio().OpenAudio(Render, nullptr, opened) && opened > 0) {
            streamRate = opened;
        } else if (getenv("QUILLON_DEBUG")) {
            fprintf(stderr, "quillon: no audio device; the program runs silent\n");
        }
    }
    rate = streamRate;
    return rate > 0;
}

void WakeStream() {
    if (resting.load() && resting.exchange(false)) host::Audio().ResumeAudio();
}

}  // namespace mm
