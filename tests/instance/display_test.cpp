// The display mode of the game on the headless host: set before the window
// is shown, back to what it was on every way out, a crash included, and a
// display that refuses the mode still gets the game.
#include <ddraw.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include "app/app.h"
#include "support/program_fixture.h"

namespace {

class Display : public ProgramFixture {};

TEST_F(Display, IsTheGamesWhileItRunsAndBackOnceItEnds) {
    Start();
    EXPECT_TRUE(headless::DisplayModeSet());
    EXPECT_EQ(Close(), 0);
    EXPECT_FALSE(headless::DisplayModeSet());
}

TEST_F(Display, IsBackAfterQuit) {
    CopyAllPages();
    Start();
    StartColouring();
    EXPECT_TRUE(headless::DisplayModeSet());
    headless::Type('Q', 'q');
    ASSERT_TRUE(headless::WaitIdle());
    headless::Type(VK_RETURN, '\r');  // the farewell screen
    EXPECT_EQ(headless::WaitExit(), 0);
    EXPECT_FALSE(headless::DisplayModeSet());
}

TEST_F(Display, ThatRefusesTheModeStillShowsTheGame) {
    headless::RefuseDisplayMode();
    Start();
    EXPECT_FALSE(headless::DisplayModeSet());
    RECT rc;
    ASSERT_TRUE(GetWindowRect(hwndMain, &rc));
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(rc.right, 800);
    EXPECT_EQ(rc.bottom, 600);
    EXPECT_TRUE(IsWindowVisible(hwndMain));
    EXPECT_EQ(nScreenMode, MODE_INTRO_SHOWN);
    EXPECT_EQ(Close(), 0);
}

// A program that lets its DirectDraw object go without restoring the mode
// gets the display back all the same, with the object's last reference.
TEST(DirectDraw, TheLastReleaseRestoresTheMode) {
    headless::InstallHost();
    HWND hwnd = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                                nullptr);
    ASSERT_NE(hwnd, nullptr);
    LPDIRECTDRAW dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    ASSERT_EQ(dd->SetCooperativeLevel(hwnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(800, 600, 32), DD_OK);
    EXPECT_TRUE(headless::DisplayModeSet());
    EXPECT_EQ(dd->Release(), 0u);
    EXPECT_FALSE(headless::DisplayModeSet());
    DestroyWindow(hwnd);
}

// What would have happened after a crash anyway is played here by a handler
// of the test's, installed before the game starts: it tells whether the
// display was back by then.
void SayWhetherRestored(int) {
    const char* text = headless::DisplayModeSet() ? "still set\n" : "restored\n";
    ssize_t ignored = write(2, text, strlen(text));
    (void)ignored;
    _exit(3);
}

void RunThenCrash(int sig, void (*crash)()) {
    signal(sig, SayWhetherRestored);
    headless::StartProgram();
    if (!headless::WaitIdle() || !headless::DisplayModeSet()) _exit(4);
    crash();
}

// A write to a page that may only be read: a real fault, which no sanitizer
// reports first.
void Fault() {
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}
void Abort() { abort(); }

class DisplayDeathTest : public ProgramFixture {};

TEST_F(DisplayDeathTest, IsBackAfterACrash) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunThenCrash(SIGSEGV, Fault), testing::ExitedWithCode(3), "restored");
    EXPECT_EXIT(RunThenCrash(SIGABRT, Abort), testing::ExitedWithCode(3), "restored");
}

}  // namespace
