// What the multimedia layer tells whoever listens: every wave sound started
// or stopped and every MIDI output call. The program installs no listener,
// and then each call costs one atomic load; tests install one that keeps a
// log of them.
#pragma once

#include <windows.h>

#include <cstdint>

namespace mm {

// Nanoseconds of CLOCK_MONOTONIC: the clock the timer and the mixer run on.
int64_t NowNs();

enum class MidiCall { Open, ShortMsg, Reset, Close };

class Listener {
public:
    // Called on the thread that made the call (the MIDI ones often on the
    // multimedia timer's), so it must be quick and safe from any thread.
    virtual void SoundPlayed(const void* sound, bool loop) = 0;
    virtual void MidiCalled(MidiCall call, uint32_t handle, UINT device, DWORD msg) = 0;

protected:
    ~Listener() = default;
};

// Installs the listener; it must live until the process ends. Null removes it.
void SetListener(Listener* listener);

// The installed listener, or null.
Listener* CurrentListener();

}  // namespace mm
