// The audio host of tests and CI: no device, so the program runs silent;
// the sound layer keeps its own record of what it plays (record.h).
#pragma once

#include "host/audio.h"

namespace host {

class HeadlessAudio : public AudioHost {
public:
    bool OpenAudio(AudioRender render, void* context, int& rate) override;
    void CloseAudio() override {}
};

}  // namespace host

namespace headless {
// Puts the headless audio host ahead of the real ones (once), so that no
// test opens a real audio device unless it installs one itself.
void PreferHeadlessAudio();
}  // namespace headless
