// Shared by the music tests: building Standard MIDI Files and wave images
// byte by byte, a private temporary directory, and the developer log as lines in memory.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace musictest {

using Bytes = std::string;

Bytes B(std::initializer_list<int> bytes);
Bytes Be16(int v);
Bytes Be32(uint32_t v);

// "MThd" with length 6, then the tracks as given (whole chunks).
Bytes Header(int format, int tracks, int division);
Bytes Chunk(const char* id, const Bytes& data);
Bytes Track(const Bytes& data);
// A format 0 or 1 file with a track chunk per data string.
Bytes Smf(int format, int division, const std::vector<Bytes>& tracks);

// RIFF WAVE images: little-endian numbers, the fmt and data chunks, the
// whole file, 16-bit samples; Wave16 is a whole 16-bit mono file.
Bytes Le16(int v);
Bytes Le32(uint32_t v);
Bytes Fmt(int tag, int channels, int rate, int bits);
Bytes DataChunk(const Bytes& samples);
Bytes Riff(const Bytes& chunks);
Bytes Samples16(const std::vector<int>& values);
Bytes Wave16(const std::vector<int>& values, int rate = 22050);

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string Write(const std::string& name, const Bytes& content) const;

private:
    std::string path_;
};

// The lines LogMessage was given, formatted.
std::vector<std::string> LogLines();
void ClearLog();

}  // namespace musictest
