// What the multimedia layer did, kept in memory for tests: every wave sound
// started or stopped and every MIDI output call, each with its time. Kept
// whatever the host and whether or not an audio device is there. Linking
// any of this installs the log before main runs.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mm/listener.h"

namespace mm {

struct SoundEvent {
    const void* sound;  // the image given to PlaySoundA; null for a stop
    bool loop;
    DWORD tick;         // GetTickCount
    int64_t ns;         // NowNs
};

struct MidiEvent {
    MidiCall call;
    uint32_t handle;    // the HMIDIOUT's value
    UINT device;        // the device number it was opened with (MIDI_MAPPER too)
    DWORD msg;          // the short message; 0 for the other calls
    DWORD tick;
    int64_t ns;
};

std::vector<SoundEvent> SoundEvents();
std::vector<MidiEvent> MidiEvents();
void ClearRecords();

// Tests replace the system's MIDI output devices with a list of their own:
// each is named as given; one that is not readable fails midiOutGetDevCapsA;
// one with refusals fails that many midiOutOpen calls before it opens.
// Opened, they only record.
struct TestDevice {
    std::string name;
    bool readable = true;
    int refusals = 0;
};
void UseTestDevices(const std::vector<TestDevice>& devices);

// Every short message the test devices were given since UseTestDevices, in
// order, as a device receives it (running status already resolved).
std::vector<DWORD> TestDeviceMessages();

}  // namespace mm
