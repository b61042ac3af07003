#include "testing/record.h"

#include "testing/headless_audio.h"
#include "testing/headless_host.h"

#include <mutex>

namespace mm {
namespace {

class Log : public Listener {
public:
    void SoundPlayed(const void* sound, bool loop) override {
        SoundEvent event{sound, loop, GetTickCount(), NowNs()};
        std::lock_guard<std::mutex> guard(lock);
        sounds.push_back(event);
    }

    void MidiCalled(MidiCall call, uint32_t handle, UINT device, DWORD msg) override {
        MidiEvent event{call, handle, device, msg, GetTickCount(), NowNs()};
        std::lock_guard<std::mutex> guard(lock);
        midi.push_back(event);
    }

    std::mutex lock;
    std::vector<SoundEvent> sounds;
    std::vector<MidiEvent> midi;
};

Log& TheLog() {
    static Log* l = new Log;  // never destroyed: a timer may still send at exit
    return *l;
}

bool Always(std::string&) { return true; }
host::Host* Headless(std::string&) { return &headless::Host(); }

// Listening from before main, so that a test sees every call its program
// makes; and on the headless hosts unless the test installs its own, so
// that no test of the sound opens a real window or audio device.
[[maybe_unused]] const bool listening = [] {
    SetListener(&TheLog());
    host::AddHost("headless", Always, Headless);
    headless::PreferHeadlessAudio();
    return true;
}();

}  // namespace

std::vector<SoundEvent> SoundEvents() {
    std::lock_guard<std::mutex> guard(TheLog().lock);
    return TheLog().sounds;
}

std::vector<MidiEvent> MidiEvents() {
    std::lock_guard<std::mutex> guard(TheLog().lock);
    return TheLog().midi;
}

void ClearRecords() {
    std::lock_guard<std::mutex> guard(TheLog().lock);
    TheLog().sounds.clear();
    TheLog().midi.clear();
}

}  // namespace mm
