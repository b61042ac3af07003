// MIDI output drivers: each offers some output devices and plays on them
// through a few functions. The devices are numbered driver by driver, in the
// order of the table (the software synthesizer first, then the system's
// ports through the ALSA sequencer).
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <string>
#include <vector>

namespace mm {

// One output device, as its driver offers it.
struct MidiPortInfo {
    std::string name;
    WORD technology = MOD_MIDIPORT;
    WORD voices = 0;             // and notes; 0 for an external port
    bool readable = true;        // false: its capabilities cannot be read
    int client = -1, port = -1;  // where the driver finds it
};

struct MidiDriver {
    const char* name;
    // The devices it offers now; none where it has nothing to play on.
    std::vector<MidiPortInfo> (*ports)();
    // The driver's state for one opened device; null when it cannot be reached.
    void* (*open)(const MidiPortInfo& port);
    void (*send)(void* connection, DWORD msg);  // a complete channel message
    void (*reset)(void* connection);            // silences every channel
    void (*close)(void* connection);
};

// ALSA writes its complaints to stderr (a machine without a sound card gets
// a screenful when the audio stream is tried); this sends them to the log.
void RouteAlsaErrorsToLog();

extern const MidiDriver kSynthDriver;
extern const MidiDriver kAlsaSeqDriver;

// Replaces the table of drivers, for everything opened from now on. The
// mapper keeps playing through the synthesizer.
void UseMidiDrivers(const std::vector<const MidiDriver*>& drivers);

}  // namespace mm
