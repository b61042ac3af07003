// The one audio stream: opened through the host when first needed, it mixes
// a list of sources (mixer.cpp): the software synthesizer and the
// wave-effect voice.
#pragma once

#include <cstdint>

namespace mm {

// What a source is asked for: the stream's rate, the time of this request,
// and whether the stream rested before it.
struct StreamRequest {
    int rate;
    int64_t nowNs;
    bool restarted;
};

// A source adds its next `frames` stereo frames to `out`, saturating. False
// when it has nothing to sound until it calls WakeStream.
using AudioSource = bool (*)(int16_t* out, int frames, const StreamRequest& request);

// Opens the stream the first time; true (and its rate) while there is one.
// With no audio device it stays closed and is not tried again.
bool EnsureAudio(int& rate);

// Something is about to sound: a stream that rests in silence starts again.
// Cheap when it runs; callable from any thread.
void WakeStream();

}  // namespace mm
