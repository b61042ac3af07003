// The system's own MIDI output ports, through the ALSA sequencer. libasound
// is loaded only when the sequencer device exists, so a machine without
// sound hardware finds no ports and needs nothing.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace mm {

struct SeqPort {
    std::string name;
    int client = -1;
    int port = -1;
};

struct SeqConnection;

// ALSA writes its complaints to stderr (a machine without a sound card gets
// a screenful when the audio stream is tried); this sends them to the log.
void RouteAlsaErrorsToLog();

std::vector<SeqPort> SeqOutputPorts();

// Null when the port cannot be reached.
SeqConnection* SeqOpen(const SeqPort& port);
void SeqSend(SeqConnection* connection, DWORD msg);
void SeqReset(SeqConnection* connection);
void SeqClose(SeqConnection* connection);  // null is fine

}  // namespace mm
