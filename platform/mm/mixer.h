// The one audio stream: opened through the host when first needed, it mixes
// the software synthesizer and the wave-effect voice.
#pragma once

namespace mm {

// Opens the stream the first time; true (and its rate) while there is one.
// With no audio device it stays closed and is not tried again.
bool EnsureAudio(int& rate);

// Something is about to sound: a stream that rests in silence starts again.
// Cheap when it runs; callable from any thread.
void WakeStream();

}  // namespace mm
