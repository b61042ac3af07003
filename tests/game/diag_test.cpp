// The developer log (built here with logging on) and the assertion box.
#include <gtest/gtest.h>

#include <mmsystem.h>

#include <fstream>
#include <string>

#include "app/app.h"
#include "support/temp_dir.h"

HWND hwndMain = (HWND)(INT_PTR)0x100;

namespace {
std::string boxText, boxCaption;
UINT boxType;
int boxAnswer = IDOK;
int beeps;
HWND destroyed;
}  // namespace

// Linked in place of the system's box, so AssertBox runs without a window. The texts are copied,
// since the caller's buffers may be gone when the test looks, and boxAnswer plays the user.
int WINAPI MessageBoxA(HWND, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    boxText = lpText;
    boxCaption = lpCaption;
    boxType = uType;
    return boxAnswer;
}
BOOL WINAPI MessageBeep(UINT) {
    ++beeps;
    return TRUE;
}
BOOL WINAPI DestroyWindow(HWND hWnd) {
    destroyed = hWnd;
    return TRUE;
}

namespace {

// A log line split at its "<number>:  " time stamp; false when it has none.
bool SplitTimeStamp(const std::string& line, long& nStamp, std::string& text) {
    // A leading minus is accepted because the 32-bit clock, cast to LONG, turns negative after
    // about 24.8 days of uptime. Keeping where the digits start makes a lone "-" fail.
    size_t i = line[0] == '-' ? 1 : 0, digits = i;
    while (i < line.size() && isdigit((unsigned char)line[i])) ++i;
    // For "12:  text" i is 2 here: the stamp is 12 and the text starts at index 5.
    if (i == digits || line.compare(i, 3, ":  ") != 0) return false;
    nStamp = std::stol(line.substr(0, i));
    text = line.substr(i + 3);
    return true;
}

// The stamp as the log writes it: the multimedia clock in tenths of a second.
long Tenths() { return (LONG)timeGetTime() / 100; }

TEST(Log, LinesAreAppendedWithATimeStamp) {
    TempDir dir;
    // The clock is read on both sides of the calls, so the stamps are checked against a range, not
    // an exact time.
    const long nBefore = Tenths();
    EXPECT_EQ(LogMessage("WM_ACTIVATEAPP HWnd %i", 42), 1);
    EXPECT_EQ(LogMessage("MidiManager.InitializedMIDI();"), 1);
    const long nAfter = Tenths();
    std::ifstream in("log.txt");
    std::string a, b, c;
    ASSERT_TRUE(std::getline(in, a));
    ASSERT_TRUE(std::getline(in, b));
    EXPECT_FALSE(std::getline(in, c));
    long nStampA = 0, nStampB = 0;
    std::string textA, textB;
    ASSERT_TRUE(SplitTimeStamp(a, nStampA, textA)) << a;
    ASSERT_TRUE(SplitTimeStamp(b, nStampB, textB)) << b;
    EXPECT_EQ(textA, "WM_ACTIVATEAPP HWnd 42");
    EXPECT_EQ(textB, "MidiManager.InitializedMIDI();");
    EXPECT_GE(nStampA, nBefore);
    EXPECT_LE(nStampA, nStampB);
    EXPECT_LE(nStampB, nAfter);
}

TEST(Log, UnwritableLogIsDropped) {
    TempDir dir;
    // A directory of that name cannot be opened for writing, whatever rights the user has.
    std::filesystem::create_directory("log.txt");
    EXPECT_EQ(LogMessage("lost"), 0);
}

TEST(AssertBox, OkGoesOnCancelEndsTheProgram) {
    beeps = 0;
    destroyed = nullptr;
    boxAnswer = IDOK;
    AssertBox("lpDib", "Gmem", 20);
    EXPECT_EQ(boxText, "at line 20 in file Gmem: \"lpDib\": OK to continue.");
    EXPECT_EQ(boxCaption, "ASSERTION FAILURE");
    EXPECT_EQ(boxType, UINT(MB_OKCANCEL | MB_ICONERROR | MB_TASKMODAL));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(destroyed, nullptr);
    boxAnswer = IDCANCEL;
    AssertBox("DeleteObject ( HBMSave )", "Drawbrdr", 97);
    EXPECT_EQ(destroyed, hwndMain);
}

TEST(AssertBox, LongTextIsCutToItsBuffer) {
    boxAnswer = IDOK;
    std::string expr(200, 'x');
    AssertBox(expr.c_str(), "Print", 49);
    // Uncut, the text would have 27 characters up to the quote, 200 of expression and 18 after it,
    // 245 in all. The 79 kept fit 80 bytes with the terminator, which leaves 52 x's and no closing
    // words.
    EXPECT_EQ(boxText.size(), 79u);
    EXPECT_EQ(boxText.rfind("at line 49 in file Print: \"xxx", 0), 0u);
}

}  // namespace
