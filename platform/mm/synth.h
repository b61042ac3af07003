// The software synthesizer behind MIDI output device 0 and the mapper:
// FluidSynth with a General MIDI SoundFont, rendered into the audio stream.
// Each message is timestamped when it arrives and sounds at its own place in
// the stream, a constant latency later.
#pragma once

#include <windows.h>

#include <cstdint>

namespace mm {

// Creates the synthesizer for a stream of `rate` frames per second and loads
// the SoundFont on a thread of its own; later calls do nothing.
void StartSynth(int rate);

// A complete channel message (status byte in the low byte); system messages
// are ignored.
void SynthShortMsg(DWORD msg);

// Silences every channel at once and resets its controllers.
void SynthReset();

// Whether the SoundFont load has finished (successfully or not).
bool SynthReady();

// Renders `frames` stereo frames into `out` (overwriting it); `nowNs` is the
// time of this request, `restarted` says that the stream rested before it.
// Silence until the SoundFont is loaded. False when the synthesizer rests
// (nothing sounds and no message waits).
bool RenderSynth(int16_t* out, int frames, int64_t nowNs, bool restarted);

// How many frames after its due time a message sounds, for a stream that
// asks for `request` frames at a time.
int64_t SynthLatency(int rate, int request);

}  // namespace mm
