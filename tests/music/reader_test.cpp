// The Standard MIDI File reader: what it accepts, and the exact message for
// everything it refuses.
#include "music/music.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace musictest;

namespace {

// Builds MIDI files byte by byte, writes them to a temporary directory, loads them and compares
// the returned message and the filled MIDI_FILE with fixed expectations. A parameterized table
// covers acceptance and refusal through Load, while separate tests check stored values, RIFF
// skipping, the number decoder, an absent file and the shipped song. A null message means success,
// and the loaded tracks then belong to the test, which must release them with FreeMidiFile. The
// constant here is an end-of-track event at delta 0, four bytes that most tracks below are closed
// with.
const Bytes kEnd = B({0x00, 0xFF, 0x2F, 0x00});

struct LoadResult {
    const char* message;  // null on success
    MIDI_FILE file;
};

// Zeroes the structure first, so that lpTracks has a known value even if the load fails early. On
// success the caller owns the tracks in the result and has to free them.
LoadResult Load(const TempDir& dir, const Bytes& content) {
    LoadResult r;
    memset(&r.file, 0, sizeof r.file);
    r.message = LoadMidiFile(dir.Write("song.mid", content).c_str(), &r.file);
    return r;
}

// One table row. The message is a borrowed pointer, compared only when the test runs, so the text
// behind it must live as long as the program.
struct Case {
    const char* name;
    Bytes content;
    const char* message;  // null: accepted
};

// Puts the bytes under test in track 1 behind a track that loads, so the reader must get past
// track 0 and report the right index, counted from zero. Format 1 is needed because two tracks in
// format 0 are refused by the header check.
Bytes WithValidTrack0(const Bytes& track1) {
    return Smf(1, 96, {B({0x00, 0x90, 0x3C, 0x40}) + kEnd, track1});
}

std::string Wrapped(const char* inner) {
    return std::string("Error encountered in file: ") + inner;
}

class ReaderCases : public ::testing::TestWithParam<Case> {};

TEST_P(ReaderCases, ReturnsTheExpectedMessage) {
    TempDir dir;
    const Case& c = GetParam();
    LoadResult r = Load(dir, c.content);
    if (c.message) {
        ASSERT_NE(r.message, nullptr);
        EXPECT_STREQ(r.message, c.message);
        EXPECT_EQ(r.file.lpTracks, nullptr);  // nothing of a failed load stays allocated
    } else {
        // The streamed message is evaluated only if the check fails, and then it is not null.
        EXPECT_EQ(r.message, nullptr) << r.message;
        EXPECT_NE(r.file.lpTracks, nullptr);
        // The default tempo in microseconds a quarter. It is expected even for the accepted file
        // that contains a tempo event, since loading does not apply such events.
        EXPECT_EQ(r.file.dwTempo, 500000);
    }
    FreeMidiFile(&r.file);
}

// Messages are kept in named strings so the table reads like the list of texts.
const std::string kDelta1 = Wrapped("Track 1 Offset 0: Delta-time problem.");
// Offsets count from the first byte of the track's data, after its chunk header. Here four bytes
// form a whole note-on, and the next delta-time is missing at offset 4.
const std::string kNoEnd = Wrapped("Track 0 Offset 4: Delta-time problem.");
const std::string kFirstByte = Wrapped("Track 1 Offset 1: First byte problem.");
const std::string kMetaType = Wrapped("Track 1 Offset 2: Second byte problem on meta-event.");
const std::string kMetaVarLen = Wrapped("Track 1 Offset 3: Variable-length problem on meta-event.");
// When data is cut short, the offset is where the bytes run out, not where the data began: the
// count 5 sits at offset 3, its single byte at 4, and the message says 5.
const std::string kMetaVarData = Wrapped("Track 1 Offset 5: Variable-length data on meta-event.");
const std::string kMetaLength = Wrapped("Track 1 Offset 3: Length problem on meta-event.");
const std::string kMetaData = Wrapped("Track 1 Offset 5: Data problem on meta-event.");
const std::string kSysExVarLen = Wrapped("Track 1 Offset 2: Variable-length problem on SysEx message.");
// This text has no colon after the offset, unlike its neighbours; the comparison is exact, so it
// must stay that way.
const std::string kSysExData = Wrapped("Track 1 Offset 4 Variable-Length data on SysEx message.");
const std::string kIncorrect = Wrapped("Track 0 Offset 2: Incorrect first byte.");
const std::string kData1Missing = Wrapped("Track 1 Offset 2: Message first data byte problem.");
// A data byte with its high bit set is consumed before it is refused, so the offset is one past
// it: 0x80 at offset 2 is reported as 3.
const std::string kData1High = Wrapped("Track 1 Offset 3: Message first data byte problem.");
const std::string kData2Missing = Wrapped("Track 1 Offset 3: Message second data byte problem.");
const std::string kData2High = Wrapped("Track 0 Offset 4: Message second data byte problem.");
// Two deltas of 1073741823 add up to 2147483646, which still fits; the third delta of 2 makes
// 2147483648, one more than a signed 32-bit integer holds. Offset 17 is just after that third
// delta.
const std::string kTotalTicks = Wrapped("Track 0 Offset 17: Total ticks can't fit in integer.");
// The same text as for a missing delta-time, reached differently: the number is given up after
// four of its five bytes.
const std::string kVarLenTooLong = Wrapped("Track 0 Offset 4: Delta-time problem.");

// The header and chunk messages from here on come without the prefix that Wrapped adds and name no
// track or offset.
const char* const kHeaderRead = "Error encountered when reading the MIDI file header.";
const char* const kHeaderChunk = "Error encountered when reading the MIDI header chunk.";
const char* const kSmpte = "The SMPTE time codes used in this file are not supported by this program.";
const char* const kInconsistent = "Error due to inconsistent information in MIDI header chunk.";
const char* const kUnsupported = "The format of this MIDI file is not supported by this program.";
const char* const kNoMemory = "Error encountered when allocating memory for this file.";
const char* const kTrackChunk = "Error encountered when reading track chunk.";

const Bytes kPlain = Smf(0, 96, {B({0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00}) + kEnd});
// Twenty bytes in all: five fields of four bytes, with both sizes left at zero.
const Bytes kRiffHead = "RIFF" + Be32(0) + "RMID" + "data" + Be32(0);

// A valid song of exactly `size` bytes: one track that passes over a system
// exclusive message long enough to fill it.
Bytes SongOfSize(size_t size) {
    // Takes off the file header, track chunk header, delta with status byte, four count bytes and
    // end event, 32 bytes together. A size below 32 would wrap around. For 4194304 bytes, n is
    // 4194272.
    uint32_t n = static_cast<uint32_t>(size - 14 - 8 - 2 - 4 - kEnd.size());
    // Always four bytes, so the overhead does not vary with n; the high bit marks that more
    // follow. 4194272 becomes 81 FF FF 60 in hexadecimal. Small values get leading zero groups,
    // which the reader accepts.
    Bytes count = B({0x80 | int(n >> 21 & 0x7F), 0x80 | int(n >> 14 & 0x7F), 0x80 | int(n >> 7 & 0x7F), int(n & 0x7F)});
    return Smf(0, 96, {B({0x00, 0xF0}) + count + Bytes(n, '\0') + kEnd});
}
const size_t kLongestSong = 4 << 20;

// Some rows pin the order of checks: a header with both format 3 and an SMPTE division must give
// the SMPTE message. Others pin how counts are read: 0x83 after a tempo event is a plain 131,
// while 0x81 0x00 after a text event is a variable-length 128. The size limit applies to the whole
// file, so a short song with a long tail is refused too. Row names become test names, so they must
// be unique and contain only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Reader, ReaderCases,
    ::testing::Values(
        Case{"ShortHeader", Header(0, 1, 96).substr(0, 10), kHeaderRead},
        Case{"RiffWrapped", kRiffHead + kPlain, nullptr},
        Case{"RiffTwice", kRiffHead + kRiffHead + kPlain, kHeaderChunk},
        Case{"RiffWithShortHeader", kRiffHead + kPlain.substr(0, 13), kHeaderRead},
        Case{"HeaderLength8", "MThd" + Be32(8) + Be16(0) + Be16(1) + Be16(96) + Be16(0) + Track(kEnd), kHeaderChunk},
        Case{"NotMThd", "MThx" + kPlain.substr(4), kHeaderChunk},
        Case{"SmpteBeforeFormat", Header(3, 1, 0xE728) + Track(kEnd), kSmpte},
        Case{"DivisionZero", Smf(0, 0, {kEnd}), nullptr},
        Case{"Format0TwoTracks", Smf(0, 96, {kEnd, kEnd}), kInconsistent},
        Case{"Format3", Smf(3, 96, {kEnd}), kInconsistent},
        Case{"FormatNegative", Smf(0xFFFF, 96, {kEnd}), kInconsistent},
        Case{"Format2", Smf(2, 96, {kEnd}), kUnsupported},
        Case{"Format1NoTracks", Header(1, 0, 96), nullptr},
        Case{"TrackCountNegative", Header(1, 0x8000, 96) + Track(kEnd), kNoMemory},
        Case{"ForeignChunkBetweenTracks", Header(1, 2, 96) + Track(kEnd) + Chunk("XFIH", B({1, 2})) + Track(kEnd),
             kTrackChunk},
        Case{"MissingTrack", Header(1, 2, 96) + Track(kEnd), kTrackChunk},
        Case{"TrackLongerThanFile", Header(0, 1, 96) + "MTrk" + Be32(0xFFFFFFF0) + kEnd, kTrackChunk},
        // A song is at most 4 MiB long: a longer one is refused before it is read.
        Case{"LongestSong", SongOfSize(kLongestSong), nullptr},
        Case{"SongTooLong", SongOfSize(kLongestSong + 1), kTrackChunk},
        Case{"ShortSongWithLongTail", kPlain + Bytes(kLongestSong, '\0'), kTrackChunk},
        Case{"TrackWithoutEnd", Smf(0, 96, {B({0x00, 0x90, 0x3C, 0x40})}), kNoEnd.c_str()},
        Case{"BytesAfterEndIgnored", Smf(1, 96, {kEnd + B({0x99, 0xF8, 0xFF}), kEnd}), nullptr},
        Case{"VarLenLeadingZeros", Smf(0, 96, {B({0x80, 0x80, 0x80, 0x80, 0x00, 0xFF, 0x2F, 0x00})}), nullptr},
        Case{"VarLenLargest", Smf(0, 96, {B({0x83, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x2F, 0x00})}), nullptr},
        Case{"VarLenTooLarge", Smf(0, 96, {B({0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x2F, 0x00})}), kVarLenTooLong.c_str()},
        Case{"TotalTicksOverflow",
             Smf(0, 96, {B({0x83, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00, 0x83, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01,
                            0x00, 0x02, 0xFF, 0x2F, 0x00})}),
             kTotalTicks.c_str()},
        Case{"TempoCountIsOneByte", Smf(0, 96, {B({0x00, 0xFF, 0x51, 0x83}) + Bytes(131, '\0') + kEnd}), nullptr},
        Case{"TextCountIsVarLen", Smf(0, 96, {B({0x00, 0xFF, 0x01, 0x81, 0x00}) + Bytes(128, 'a') + kEnd}), nullptr},
        Case{"F8FirstByte", Smf(0, 96, {B({0x00, 0xF8}) + kEnd}), kIncorrect.c_str()},
        Case{"RunningStatusAfterMeta",
             Smf(0, 96, {B({0x00, 0xC0, 0x05, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x06}) + kEnd}), nullptr},
        Case{"DataBeforeAnyStatus", Smf(0, 96, {B({0x00, 0x3C, 0x40}) + kEnd}), nullptr},
        Case{"NoteOnSecondByte80", Smf(0, 96, {B({0x00, 0x90, 0x3C, 0x80}) + kEnd}), kData2High.c_str()},
        Case{"EmptyTrack", WithValidTrack0(""), kDelta1.c_str()},
        Case{"FirstByteMissing", WithValidTrack0(B({0x00})), kFirstByte.c_str()},
        Case{"MetaTypeMissing", WithValidTrack0(B({0x00, 0xFF})), kMetaType.c_str()},
        Case{"MetaVarLenMissing", WithValidTrack0(B({0x00, 0xFF, 0x01})), kMetaVarLen.c_str()},
        Case{"MetaVarLenDataShort", WithValidTrack0(B({0x00, 0xFF, 0x01, 0x05, 0x41})), kMetaVarData.c_str()},
        Case{"MetaLengthMissing", WithValidTrack0(B({0x00, 0xFF, 0x51})), kMetaLength.c_str()},
        Case{"MetaDataShort", WithValidTrack0(B({0x00, 0xFF, 0x51, 0x03, 0x07})), kMetaData.c_str()},
        Case{"SysExVarLenMissing", WithValidTrack0(B({0x00, 0xF0})), kSysExVarLen.c_str()},
        Case{"SysExDataShort", WithValidTrack0(B({0x00, 0xF0, 0x05, 0x01})), kSysExData.c_str()},
        Case{"FirstDataByteMissing", WithValidTrack0(B({0x00, 0x90})), kData1Missing.c_str()},
        Case{"FirstDataByteHigh", WithValidTrack0(B({0x00, 0x90, 0x80})), kData1High.c_str()},
        Case{"SecondDataByteMissing", WithValidTrack0(B({0x00, 0x90, 0x3C})), kData2Missing.c_str()}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Nothing is written to the fresh directory, so the path is sure not to exist.
TEST(Reader, MissingFileCannotBeLoaded) {
    TempDir dir;
    MIDI_FILE file;
    memset(&file, 0, sizeof file);
    EXPECT_STREQ(LoadMidiFile((dir.path() + "/absent.mid").c_str(), &file), "File cannot be loaded for reading.");
}

TEST(Reader, StoresHeaderTracksAndLengths) {
    TempDir dir;
    // Two tracks of 96 + 96 and 500 ticks; the second ends with bytes that are never walked.
    Bytes t0 = B({0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00, 0x60}) + B({0xFF, 0x2F, 0x00});
    // 0x83 0x74 is 3 * 128 + 116 = 500. The trailing 0xF8 would be refused as a first byte if the
    // walk went past the end event.
    Bytes t1 = B({0x83, 0x74, 0xC1, 0x05}) + kEnd + B({0xF8});
    LoadResult r = Load(dir, Smf(1, 120, {t0, t1}));
    ASSERT_EQ(r.message, nullptr) << r.message;
    EXPECT_EQ(r.file.wFormat, 1);
    EXPECT_EQ(r.file.nTracks, 2);
    EXPECT_EQ(r.file.nDivision, 120);
    EXPECT_EQ(r.file.lpTracks[0].dwLength, t0.size());
    // Compares the full chunk, so the byte after the end event must be kept as well.
    EXPECT_EQ(0, memcmp(r.file.lpTracks[1].lpData, t1.data(), t1.size()));
    // The delta before the end event counts too: 0 + 96 + 96.
    EXPECT_EQ(r.file.lpTracks[0].nTotalTicks, 192);
    EXPECT_EQ(r.file.lpTracks[1].nTotalTicks, 500);
    // The song is as long as its longest track, not the sum of 692.
    EXPECT_EQ(r.file.nSongTicks, 500);
    FreeMidiFile(&r.file);
    FreeMidiFile(&r.file);  // a second release does nothing
    EXPECT_EQ(r.file.lpTracks, nullptr);
}

TEST(Reader, RiffWrappingSkipsTwentyBytesUnexamined) {
    TempDir dir;
    LoadResult plain = Load(dir, kPlain);
    // Only the first four bytes are a real RIFF tag; the form type, chunk name and sizes are
    // nonsense, and the load must still succeed.
    LoadResult wrapped = Load(dir, B({'R', 'I', 'F', 'F', 1, 2, 3, 4, 'x', 'y', 'z', 'w', 'q', 'q', 'q', 'q', 9, 9, 9, 9}) + kPlain);
    ASSERT_EQ(wrapped.message, nullptr);
    EXPECT_EQ(wrapped.file.lpTracks[0].dwLength, plain.file.lpTracks[0].dwLength);
    EXPECT_EQ(wrapped.file.nSongTicks, 96);
    FreeMidiFile(&plain.file);
    FreeMidiFile(&wrapped.file);
}

TEST(Reader, VariableLengthNumbers) {
    struct {
        Bytes bytes;
        LONG value;
        size_t used;
    } cases[] = {
        {B({0x00}), 0, 1},
        {B({0x7F}), 127, 1},
        {B({0x81, 0x00}), 128, 2},
        {B({0x80, 0x80, 0x80, 0x80, 0x00}), 0, 5},
        {B({0x83, 0xFF, 0xFF, 0xFF, 0x7F}), 1073741823, 5},
        {B({0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), -1, 4},
        {B({0x81}), -1, 1},
        {"", -1, 0},
    };
    // ReadVarLen moves pos as it reads, and -1 signals failure, which no decoded number can equal.
    // The largest accepted row is 3 * 2^28 + 2^28 - 1 = 1073741823. An empty range fails without
    // moving.
    for (auto& c : cases) {
        LPBYTE begin = reinterpret_cast<LPBYTE>(c.bytes.data());
        LPBYTE pos = begin;
        EXPECT_EQ(ReadVarLen(pos, begin + c.bytes.size()), c.value);
        // The position matters on failure as well, because the track messages report it: the
        // oversized number stops after 4 bytes, matching offset 4 in its table row.
        EXPECT_EQ(static_cast<size_t>(pos - begin), c.used);
    }
}

// Reads from the source tree, whose path is fixed at compile time, so the tree must be present
// when the test runs.
TEST(Reader, LoadsTheShippedSong) {
    MIDI_FILE file;
    memset(&file, 0, sizeof file);
    ASSERT_EQ(LoadMidiFile(QUILLON_SOURCE_DIR "/resources/music/quillon.mid", &file), nullptr);
    EXPECT_EQ(file.wFormat, 1);
    EXPECT_EQ(file.nTracks, 10);
    EXPECT_EQ(file.nDivision, 480);
    // 66 bars of 4 quarters at 480 ticks, 126720 in all.
    EXPECT_EQ(file.nSongTicks, 66 * 4 * 480);
    FreeMidiFile(&file);
}

}  // namespace
