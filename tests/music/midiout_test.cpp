// What a MIDI output device receives from midiOutShortMsg: a message in
// running status (data bytes only) takes the last channel status sent, and
// goes out whole; before any status it is dropped; system messages neither
// go out nor end the running status.
#include "testing/record.h"

#include <mmsystem.h>

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    std::vector<DWORD> sent;
    std::vector<DWORD> received;
};

const Case kCases[] = {
    {"StatusGivenEachTime", {0x403C90, 0x403E90}, {0x403C90, 0x403E90}},
    {"DataBytesTakeTheLastStatus", {0x403C90, 0x00403E, 0x00003C}, {0x403C90, 0x403E90, 0x003C90}},
    {"TheLastStatusIsTheNewest", {0x403C90, 0x0007B3, 0x000A64}, {0x403C90, 0x0007B3, 0x0A64B3}},
    {"OneDataByteKindsToo", {0x05C2, 0x0006}, {0x05C2, 0x06C2}},
    {"NothingBeforeAStatus", {0x00403C, 0x403C90}, {0x403C90}},
    {"ASystemMessageKeepsTheStatus", {0x403C90, 0xF8, 0x00403E}, {0x403C90, 0x403E90}},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RunningStatus : public ::testing::TestWithParam<Case> {};

TEST_P(RunningStatus, TheDeviceGetsWholeMessages) {
    mm::UseTestDevices({{"Test Synth"}});
    HMIDIOUT out = nullptr;
    ASSERT_EQ(midiOutOpen(&out, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    for (DWORD msg : GetParam().sent) EXPECT_EQ(midiOutShortMsg(out, msg), MMSYSERR_NOERROR);
    EXPECT_EQ(mm::TestDeviceMessages(), GetParam().received);
    midiOutClose(out);
}

INSTANTIATE_TEST_SUITE_P(Messages, RunningStatus, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
