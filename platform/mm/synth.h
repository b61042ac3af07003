// The software synthesizer behind MIDI output device 0 and the mapper: the
// stream scheduler (mm/scheduler.h) with FluidSynth as its engine, rendered
// into the audio stream.
#pragma once

#include "mm/mixer.h"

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

// The stream's source for the synthesizer: adds what is rendered ahead (see
// StreamScheduler::Mix).
bool MixSynth(int16_t* out, int frames, const StreamRequest& request);

}  // namespace mm
