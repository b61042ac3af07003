#include "mm/synth.h"

#include "kernel/pi_mutex.h"
#include "mm/mididriver.h"
#include "mm/mixer.h"
#include "mm/scheduler.h"

#include <mutex>
#include <thread>
#include <vector>

namespace mm {
namespace {

struct Synth {
    plat::PiMutex lock;
    bool opening = false;  // the stream is being opened; messages wait for it
    bool started = false;
    bool failed = false;   // there is no audio device: messages are dropped
    StreamScheduler scheduler;
};

Synth& synth() {
    static Synth* s = new Synth;  // never destroyed: the audio thread may outlive static destruction
    return *s;
}

void Queue(DWORD msg, bool reset) {
    Synth& s = synth();
    {
        std::lock_guard<plat::PiMutex> guard(s.lock);
        if (!(s.started || s.opening) || s.failed) return;
    }
    s.scheduler.Queue(msg, reset);
    WakeStream();
}

}  // namespace

void SynthShortMsg(DWORD msg) {
    Queue(msg, false);
}

void SynthReset() {
    Queue(0, true);
}

bool SynthReady() {
    return synth().scheduler.Ready();
}

bool MixSynth(int16_t* out, int frames, const StreamRequest& request) {
    return synth().scheduler.Mix(out, frames, request.nowNs, request.restarted);
}

namespace {

// Device 0 and the mapper: one synthesizer, shared by every handle opened on it.
std::vector<MidiPortInfo> SynthPorts() {
    MidiPortInfo info;
    info.name = "Quillon Software Synth";
    info.technology = MOD_SWSYNTH;
    info.voices = 256;
    return {info};
}

// Opening an audio device can take a tenth of a second (a sound server
// looked for, ALSA's configuration read), so the first open of the synthesizer
// does it on a thread of its own; messages sent meanwhile wait for it. With no
// audio device the synthesizer is not made: messages are taken and dropped.
// Once the stream is open, the scheduler's thread makes the synthesizer for
// its rate and loads the SoundFont.
void OpenStream() {
    int rate = 0;
    bool opened = EnsureAudio(rate);
    Synth& s = synth();
    {
        std::lock_guard<plat::PiMutex> guard(s.lock);
        s.opening = false;
        s.started = opened;
        s.failed = !opened;
    }
    if (opened) s.scheduler.Start(rate, [rate] { return MakeFluidSynth(rate); });
    else s.scheduler.SetEngine(nullptr);
}

void* SynthOpen(const MidiPortInfo&) {
    Synth& s = synth();
    {
        std::lock_guard<plat::PiMutex> guard(s.lock);
        if (!s.opening && !s.started && !s.failed) {
            s.opening = true;
            std::thread(OpenStream).detach();
        }
    }
    static int shared;
    return &shared;
}

void SynthSend(void*, DWORD msg) { SynthShortMsg(msg); }

void SynthSilence(void*) { SynthReset(); }

void SynthClose(void*) {}

}  // namespace

const MidiDriver kSynthDriver{"synth", SynthPorts, SynthOpen, SynthSend, SynthSilence, SynthClose};

}  // namespace mm
