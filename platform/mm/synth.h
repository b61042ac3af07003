// The software synthesizer behind MIDI output device 0 and the mapper: the
// stream scheduler (mm/scheduler.h) with FluidSynth as its engine, rendered
// into the audio stream.
#pragma once

#include <windows.h>

#include <cstdint>

namespace mm {

// A complete channel message (status byte in the low byte); system messages
// are ignored.
void SynthShortMsg(DWORD msg);

// Silences every channel at once and resets its controllers.
void SynthReset();

// Whether the SoundFont load has finished (successfully or not).
bool SynthReady();

// The audio callback's part: `frames` stereo frames into `out`, copied from
// what is rendered ahead (see StreamScheduler::Take).
bool RenderSynth(int16_t* out, int frames, int64_t nowNs, bool restarted);

}  // namespace mm
