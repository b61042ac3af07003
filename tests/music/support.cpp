/*
 * Builds test input bottom up: the number helpers go through B, chunks put the size before their
 * data, and Smf and Wave16 join chunks into whole files. MIDI numbers are big-endian, RIFF numbers
 * little-endian. LogMessage appends to one list for the whole process, which LogLines and ClearLog
 * share under a mutex, so lines stay from one test to the next until cleared.
 */
#include "support.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace {
std::mutex logLock;
std::vector<std::string> logLines;
}  // namespace

// The game's log, caught for the tests instead of written to log.txt.
int LogMessage(const char* lpszFormat, ...) {
    char line[512];
    va_list args;
    va_start(args, lpszFormat);
    // Cuts a longer message to 511 characters and the terminator.
    vsnprintf(line, sizeof line, lpszFormat, args);
    va_end(args);
    std::lock_guard<std::mutex> guard(logLock);
    logLines.push_back(line);
    return 1;
}

namespace musictest {

Bytes B(std::initializer_list<int> bytes) {
    Bytes out;
    for (int b : bytes) out.push_back(static_cast<char>(b));
    return out;
}

// High byte first: 480 gives 01 E0.
Bytes Be16(int v) {
    return B({(v >> 8) & 0xFF, v & 0xFF});
}

Bytes Be32(uint32_t v) {
    return B({int(v >> 24), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)});
}

Bytes Header(int format, int tracks, int division) {
    return "MThd" + Be32(6) + Be16(format) + Be16(tracks) + Be16(division);
}

Bytes Chunk(const char* id, const Bytes& data) {
    // Exactly four bytes are read from id, so it must hold at least that many.
    return std::string(id, 4) + Be32(static_cast<uint32_t>(data.size())) + data;
}

Bytes Track(const Bytes& data) {
    return Chunk("MTrk", data);
}

Bytes Smf(int format, int division, const std::vector<Bytes>& tracks) {
    Bytes out = Header(format, static_cast<int>(tracks.size()), division);
    for (const Bytes& t : tracks) out += Track(t);
    return out;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillon-music-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data())) abort();
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure without throwing, which would end the process
    // in a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const Bytes& content) const {
    std::string file = path_ + "/" + name;
    std::ofstream(file, std::ios::binary) << content;
    return file;
}

std::vector<std::string> LogLines() {
    std::lock_guard<std::mutex> guard(logLock);
    return logLines;
}

void ClearLog() {
    std::lock_guard<std::mutex> guard(logLock);
    logLines.clear();
}

Bytes Le16(int v) {
    return B({v & 0xFF, (v >> 8) & 0xFF});
}

Bytes Le32(uint32_t v) {
    return B({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)});
}

Bytes Fmt(int tag, int channels, int rate, int bits) {
    // For 22050 Hz mono at 16 bits: 44100 bytes a second and 2 per frame.
    Bytes body = Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * channels * bits / 8) +
                 Le16(channels * bits / 8) + Le16(bits);
    return "fmt " + Le32(uint32_t(body.size())) + body;
}

Bytes DataChunk(const Bytes& samples) {
    // Odd data gets a zero pad byte that the size leaves out.
    return "data" + Le32(uint32_t(samples.size())) + samples + (samples.size() % 2 ? Bytes(1, '\0') : "");
}

Bytes Riff(const Bytes& chunks) {
    return "RIFF" + Le32(uint32_t(4 + chunks.size())) + "WAVE" + chunks;
}

Bytes Samples16(const std::vector<int>& values) {
    Bytes out;
    // The mask keeps the two's complement low half: -2 becomes FE FF.
    for (int v : values) out += Le16(v & 0xFFFF);
    return out;
}

Bytes Wave16(const std::vector<int>& values, int rate) {
    return Riff(Fmt(1, 1, rate, 16) + DataChunk(Samples16(values)));
}

}  // namespace musictest
