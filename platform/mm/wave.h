// The one wave-effect voice: PlaySoundA's RIFF WAVE images, converted to the
// stream's rate and mixed into the audio stream as stereo.
#pragma once

#include "mm/mixer.h"

#include <cstdint>
#include <vector>

namespace mm {

// A decoded PCM sound: mono 16-bit samples at their own rate.
struct WaveSound {
    std::vector<int16_t> samples;
    int rate = 0;
};

// Decodes an 8-bit unsigned or 16-bit signed PCM RIFF WAVE image (mono, or
// stereo mixed down), reading nothing past the size its RIFF header states.
bool ParseWave(const void* image, WaveSound& sound);

// The stream's source for the voice: adds the playing sound to `frames`
// stereo frames of `out`, at the stream's rate, with linear interpolation;
// a looping sound wraps seamlessly. False when no sound played.
bool MixWave(int16_t* out, int frames, const StreamRequest& request);

}  // namespace mm
