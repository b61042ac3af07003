// A software synthesizer engine: it plays MIDI channel messages into stereo
// sound, frame by frame, as it is told. When each message is applied is the
// stream scheduler's business (mm/scheduler.h); FluidSynth is the one engine.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

namespace mm {

class SynthEngine {
public:
    virtual ~SynthEngine() = default;
    // It renders in blocks of this many frames: a message applied while a
    // block is partly handed out takes effect at the next block.
    virtual int BlockFrames() const = 0;
    // A complete channel message (status byte in the low byte); system
    // messages are ignored.
    virtual void Send(DWORD msg) = 0;
    // Silences every channel at once and resets its controllers.
    virtual void Reset() = 0;
    // The next `frames` stereo frames, interleaved, overwriting `out`.
    virtual void Render(int16_t* out, int frames) = 0;
    // How many voices sound now.
    virtual int Voices() = 0;
};

// FluidSynth at `rate` with a General MIDI SoundFont loaded (QUILLON_SOUNDFONT
// first, then the system's); silent but working without one. Null when the
// library or the synthesizer cannot be made (the reason goes to the log).
std::unique_ptr<SynthEngine> MakeFluidSynth(int rate);

}  // namespace mm
