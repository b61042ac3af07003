#include "mm/synth.h"

#include "kernel/library.h"
#include "kernel/pi_mutex.h"
#include "mm/listener.h"
#include "mm/mididriver.h"
#include "mm/mixer.h"
#include "mm/timer_pace.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace mm {
namespace {

// FluidSynth renders in blocks of this many frames; a message applied while
// a block is half used takes effect at the next block.
constexpr int64_t kBlock = 64;

// The synthesizer renders ahead of the stream in pieces of this many frames
// (171 ms at 48 kHz): each render starts with cold caches, so a few long ones
// cost far less than many short ones. Messages sound that much later.
constexpr int kChunk = 8192;

// After the last voice has ended the reverb and chorus still ring for this
// long; then the synthesizer rests until the next message.
constexpr int kTailSeconds = 2;

const char* const kSoundFonts[] = {
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
};

enum State { kLoading, kReady, kFailed };

struct Event {
    int64_t ns;
    DWORD msg;
    bool reset;
};

struct Synth {
    plat::PiMutex lock;  // shared by the timer's thread (messages) and the audio thread
    bool opening = false;  // the stream is being opened; messages wait for it
    bool started = false;
    int rate = 0;
    int64_t lastStampNs = 0;     // guarded by lock
    std::vector<Event> arrived;  // guarded by lock
    std::atomic<int> state{kLoading};
    fluid_synth_t* synth = nullptr;  // set before state becomes kReady

    // The audio thread's own state.
    std::vector<Event> pending;
    std::vector<int16_t> ahead = std::vector<int16_t>(2 * kChunk);  // rendered, not yet handed out
    int aheadUsed = kChunk;      // frames of `ahead` already handed to the stream
    bool aheadSilent = true;     // `ahead` is silence made without the synthesizer
    int64_t streamed = 0;        // frames handed to the stream
    int64_t rendered = 0;        // stream frames rendered (up to the end of `ahead`)
    int64_t synthBase = -1;      // stream frame at which the synthesizer began
    double streamOriginNs = 0;   // the time of stream frame 0, estimated
    bool haveOrigin = false;
    int64_t latencyFrames = 0;
    int64_t quietFrames = 0;     // frames rendered since a voice last sounded
};

Synth& synth() {
    static Synth* s = new Synth;  // never destroyed: the audio thread may outlive static destruction
    return *s;
}

void Debug(const char* text) {
    if (getenv("QUILLON_DEBUG")) fprintf(stderr, "quillon: %s\n", text);
}

// The FluidSynth functions used. The library is opened when the synthesizer
// is first made, on the loading thread: loading it and the sixty libraries
// it needs takes about 12 ms, which the program's start then does not wait for.
struct Fluid {
    decltype(&fluid_set_log_function) setLogFunction;
    decltype(&new_fluid_settings) newSettings;
    decltype(&delete_fluid_settings) deleteSettings;
    decltype(&fluid_settings_setnum) settingsSetnum;
    decltype(&new_fluid_synth) newSynth;
    decltype(&fluid_synth_sfload) sfload;
    decltype(&fluid_synth_all_sounds_off) allSoundsOff;
    decltype(&fluid_synth_cc) cc;
    decltype(&fluid_synth_noteoff) noteoff;
    decltype(&fluid_synth_noteon) noteon;
    decltype(&fluid_synth_key_pressure) keyPressure;
    decltype(&fluid_synth_program_change) programChange;
    decltype(&fluid_synth_channel_pressure) channelPressure;
    decltype(&fluid_synth_pitch_bend) pitchBend;
    decltype(&fluid_synth_write_s16) writeS16;
    decltype(&fluid_synth_get_active_voice_count) activeVoiceCount;
};
Fluid fluid;  // filled before the synthesizer's state becomes kReady

bool LoadFluid() {
    return plat::BindLibrary("libfluidsynth.so.3", {
               {"fluid_set_log_function", &fluid.setLogFunction},
               {"new_fluid_settings", &fluid.newSettings},
               {"delete_fluid_settings", &fluid.deleteSettings},
               {"fluid_settings_setnum", &fluid.settingsSetnum},
               {"new_fluid_synth", &fluid.newSynth},
               {"fluid_synth_sfload", &fluid.sfload},
               {"fluid_synth_all_sounds_off", &fluid.allSoundsOff},
               {"fluid_synth_cc", &fluid.cc},
               {"fluid_synth_noteoff", &fluid.noteoff},
               {"fluid_synth_noteon", &fluid.noteon},
               {"fluid_synth_key_pressure", &fluid.keyPressure},
               {"fluid_synth_program_change", &fluid.programChange},
               {"fluid_synth_channel_pressure", &fluid.channelPressure},
               {"fluid_synth_pitch_bend", &fluid.pitchBend},
               {"fluid_synth_write_s16", &fluid.writeS16},
               {"fluid_synth_get_active_voice_count", &fluid.activeVoiceCount},
           });
}

void Load() {
    Synth& s = synth();
    if (!LoadFluid()) {
        Debug("the FluidSynth library cannot be loaded; music is silent");
        s.state = kFailed;
        return;
    }
    if (!getenv("QUILLON_DEBUG")) {
        for (int level = FLUID_PANIC; level <= FLUID_DBG; level++) fluid.setLogFunction(level, nullptr, nullptr);
    }
    fluid_settings_t* settings = fluid.newSettings();
    fluid_synth_t* fs = nullptr;
    if (settings) {
        fluid.settingsSetnum(settings, "synth.sample-rate", s.rate);
        fluid.settingsSetnum(settings, "synth.gain", 0.6);
        fs = fluid.newSynth(settings);
    }
    if (!fs) {
        Debug("the software synthesizer cannot be created; music is silent");
        if (settings) fluid.deleteSettings(settings);
        s.state = kFailed;
        return;
    }
    // QUILLON_SOUNDFONT names another General MIDI SoundFont to use first.
    const char* font = getenv("QUILLON_SOUNDFONT");
    if (font && access(font, R_OK) != 0) font = nullptr;
    for (const char* path : kSoundFonts) {
        if (font) break;
        if (access(path, R_OK) == 0) {
            font = path;
            break;
        }
    }
    // Without a SoundFont the synthesizer still takes every message; it is silent.
    if (!font || fluid.sfload(fs, font, 1) == FLUID_FAILED) Debug("no General MIDI SoundFont loaded; music is silent");
    // The settings and the synthesizer live as long as the process.
    s.synth = fs;
    s.state = kReady;
}

void Apply(fluid_synth_t* fs, const Event& e) {
    if (e.reset) {
        for (int channel = 0; channel < 16; channel++) {
            fluid.allSoundsOff(fs, channel);
            fluid.cc(fs, channel, 121, 0);  // reset all controllers
        }
        return;
    }
    int status = e.msg & 0xF0;
    int channel = e.msg & 0x0F;
    int data1 = (e.msg >> 8) & 0x7F;
    int data2 = (e.msg >> 16) & 0x7F;
    switch (status) {
    case 0x80: fluid.noteoff(fs, channel, data1); break;
    case 0x90:
        if (data2) fluid.noteon(fs, channel, data1, data2);
        else fluid.noteoff(fs, channel, data1);
        break;
    case 0xA0: fluid.keyPressure(fs, channel, data1, data2); break;
    case 0xB0: fluid.cc(fs, channel, data1, data2); break;
    case 0xC0: fluid.programChange(fs, channel, data1); break;
    case 0xD0: fluid.channelPressure(fs, channel, data1); break;
    case 0xE0: fluid.pitchBend(fs, channel, data1 | (data2 << 7)); break;
    default: break;  // system messages have no meaning here
    }
}

void Queue(const Event& e) {
    Synth& s = synth();
    std::lock_guard<plat::PiMutex> guard(s.lock);
    if (!(s.started || s.opening) || s.state == kFailed) return;
    Event stamped = e;
    // A message sent from a timer callback belongs to that call's due time,
    // not to the moment its thread happened to run. Never earlier than the
    // one before, so that the queue stays in the order of sending.
    int64_t due = mm::TimerDueNs();
    stamped.ns = std::max(due ? due : NowNs(), s.lastStampNs);
    s.lastStampNs = stamped.ns;
    s.arrived.push_back(stamped);
}

void QueueAndWake(const Event& e) {
    Queue(e);
    WakeStream();
}

// Keeps the estimate of when stream frame 0 played. A request comes at the
// earliest when the device needs it and often later, so the earliest origin
// seen is the truest; it may drift up slowly to follow a device clock that
// runs slower than ours. After the stream rested its clock starts again.
void UpdateOrigin(Synth& s, int frames, int64_t nowNs, bool restarted) {
    double origin = nowNs - s.streamed * 1e9 / s.rate;
    double creep = frames * 1e9 / s.rate * 200e-6;
    s.streamOriginNs = s.haveOrigin && !restarted ? std::min(s.streamOriginNs + creep, origin) : origin;
    s.haveOrigin = true;
    s.latencyFrames = std::max(s.latencyFrames, SynthLatency(s.rate, frames));
}

// Renders the next kChunk stream frames into `ahead`, each pending message
// applied at its own frame.
void RenderAhead(Synth& s) {
    int16_t* out = s.ahead.data();
    s.aheadUsed = 0;
    s.aheadSilent = true;
    int state = s.state;
    if (state != kReady) {
        // Messages wait for the SoundFont, unless it will never come.
        if (state == kFailed) s.pending.clear();
        memset(out, 0, sizeof(int16_t) * 2 * kChunk);
        s.rendered += kChunk;
        return;
    }
    if (s.synthBase < 0) s.synthBase = s.rendered;
    if (s.pending.empty() && s.quietFrames >= int64_t(kTailSeconds) * s.rate) {
        // Nothing sounds and nothing is due: silence, without the synthesizer.
        // Its frames stay in step with the stream's, as if it had rendered.
        memset(out, 0, sizeof(int16_t) * 2 * kChunk);
        s.synthBase += kChunk;
        s.rendered += kChunk;
        return;
    }
    s.aheadSilent = false;
    int cursor = 0;
    auto write = [&](int upTo) {
        if (upTo > cursor) fluid.writeS16(s.synth, upTo - cursor, out, 2 * cursor, 2, out, 2 * cursor + 1, 2);
        cursor = std::max(cursor, upTo);
    };
    size_t applied = 0;
    for (const Event& e : s.pending) {
        int64_t due = llround((e.ns - s.streamOriginNs) * s.rate / 1e9) + s.latencyFrames;
        // Apply it where it takes effect at the block boundary nearest to
        // its own frame (within half a block, early or late).
        int64_t fromBase = std::max<int64_t>(0, due - s.synthBase);
        int64_t boundary = s.synthBase + (fromBase + kBlock / 2) / kBlock * kBlock;
        int64_t at = boundary - (kBlock - 1) - s.rendered;
        if (at > kChunk) break;
        write(static_cast<int>(std::max<int64_t>(at, 0)));
        Apply(s.synth, e);
        applied++;
    }
    s.pending.erase(s.pending.begin(), s.pending.begin() + applied);
    write(kChunk);
    s.rendered += kChunk;
    s.quietFrames = fluid.activeVoiceCount(s.synth) > 0 ? 0 : s.quietFrames + kChunk;
}

}  // namespace

int64_t SynthLatency(int rate, int request) {
    // What is rendered ahead and one request, plus a timer's batch (its
    // messages are stamped up to that much early), plus 20 ms for a timer
    // thread that wakes late on a busy machine (an ordinary user's has no
    // real-time priority).
    return kChunk + request + rate * kTimerBatchNs / 1000000000 + rate / 50;
}

void SynthShortMsg(DWORD msg) {
    QueueAndWake(Event{0, msg, false});
}

void SynthReset() {
    QueueAndWake(Event{0, 0, true});
}

bool SynthReady() {
    return synth().state != kLoading;
}

bool RenderSynth(int16_t* out, int frames, int64_t nowNs, bool restarted) {
    Synth& s = synth();
    {
        std::lock_guard<plat::PiMutex> guard(s.lock);
        if (!s.started) {
            memset(out, 0, sizeof(int16_t) * 2 * frames);
            return false;
        }
        s.pending.insert(s.pending.end(), s.arrived.begin(), s.arrived.end());
        s.arrived.clear();
    }
    UpdateOrigin(s, frames, nowNs, restarted);
    bool sounding = false;
    for (int done = 0; done < frames;) {
        if (s.aheadUsed == kChunk) RenderAhead(s);
        int n = std::min(frames - done, kChunk - s.aheadUsed);
        memcpy(out + 2 * done, s.ahead.data() + 2 * s.aheadUsed, sizeof(int16_t) * 2 * n);
        sounding = sounding || !s.aheadSilent;
        s.aheadUsed += n;
        s.streamed += n;
        done += n;
    }
    return sounding || !s.pending.empty();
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
// Once the stream is open, another thread makes the synthesizer for its
// rate and loads the SoundFont.
void OpenStream() {
    int rate = 0;
    bool opened = EnsureAudio(rate);
    Synth& s = synth();
    {
        std::lock_guard<plat::PiMutex> guard(s.lock);
        s.opening = false;
        s.started = opened;
        s.rate = rate;
        if (!opened) {
            s.state = kFailed;
            s.arrived.clear();
        }
    }
    if (opened) std::thread(Load).detach();
}

void* SynthOpen(const MidiPortInfo&) {
    Synth& s = synth();
    {
        std::lock_guard<plat::PiMutex> guard(s.lock);
        if (!s.opening && !s.started && s.state != kFailed) {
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
