// Any bytes as a song file: the reader accepts or refuses them, and frees
// what it allocated either way.
#include "fuzz_support.h"
#include "music/music.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MIDI_FILE file;
    memset(&file, 0, sizeof file);
    if (!LoadMidiFile(fuzz::AsFile(data, size).c_str(), &file)) FreeMidiFile(&file);
    return 0;
}
