/*
 * Registers an audio host whose opening fails with the rate set to 0, so the render callback is
 * neither kept nor called.
 */
#include "testing/headless_audio.h"

namespace host {

bool HeadlessAudio::OpenAudio(AudioRender, void*, int& rate) {
    rate = 0;
    return false;
}

}  // namespace host

namespace headless {
namespace {

bool Always(std::string&) { return true; }
host::AudioHost* Create(std::string&) { return new host::HeadlessAudio; }  // lives until the process ends

}  // namespace

void PreferHeadlessAudio() {
    // The static's initializer runs once, however often this is called.
    [[maybe_unused]] static const bool added = [] {
        host::AddAudioHost("headless", Always, Create);
        return true;
    }();
}

}  // namespace headless
