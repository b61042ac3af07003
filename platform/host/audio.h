// The one narrow interface between the platform and whatever plays its
// sound. The sound layer (mm/) calls nothing else to reach a device; an
// audio host is chosen apart from the display's host.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Renders `frames` frames of interleaved stereo 16-bit samples at the rate the
// stream was opened with. Called on the host's audio thread. False when the
// frames are silence and stay so until ResumeAudio is called: the host may
// stop asking until then.
using AudioRender = bool (*)(int16_t* out, int frames, void* context);

class AudioHost {
public:
    virtual ~AudioHost() = default;

    // Opens the one audio stream; false when there is no audio device (the
    // program then runs silent). Returns the sample rate through rate.
    virtual bool OpenAudio(AudioRender render, void* context, int& rate) = 0;
    virtual void CloseAudio() = 0;

    // Something will sound again after the render function returned false;
    // callable from any thread.
    virtual void ResumeAudio() {}
};

// The installed audio host; the first of the table's that can be made here
// if none is installed yet. The table holds only the SDL audio host.
AudioHost& Audio();

// Puts an audio host ahead of the table's own, to be tried first (a test's
// stand-in); nothing in the program adds one.
void AddAudioHost(const char* name, bool (*available)(std::string& why), AudioHost* (*create)(std::string& why));

// Installs the audio host to use (tests); takes ownership. Audio hosts live
// until the process ends, as display hosts do.
void InstallAudio(AudioHost* host);

}  // namespace host
