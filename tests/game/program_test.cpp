// The whole game on the headless host: start-up, the intro, colouring,
// turning pages, the keyboard and pointer, and the ways it ends.
#include <mmsystem.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "app/app.h"
#include "controls/controls.h"
#include "page/page.h"
#include "paint/paint.h"
#include "support/failing_memory.h"
#include "testing/record.h"
#include "support/page_files.h"
#include "support/program_fixture.h"
#include "tests/screens/bitmap_file.h"

namespace fs = std::filesystem;
using namespace pagefiles;

namespace {

uint32_t Rgb(int colour) {
    return uint32_t(ColorTable[colour][0]) << 16 | ColorTable[colour][1] << 8 | ColorTable[colour][2];
}

BYTE PagePixel(int x, int y) { return lpDib[(PAGE_HEIGHT - 1 - y) * PAGE_WIDTH + x]; }

int SoundId(const void* image) {
    for (int id = 1; id <= SOUND_COUNT; ++id)
        if (image && lpWaves[id] == image) return id;
    return 0;
}

std::vector<int> StartedSounds() {
    std::vector<int> ids;
    for (const mm::SoundEvent& e : mm::SoundEvents())
        if (e.sound) ids.push_back(SoundId(e.sound));
    return ids;
}

class Program : public ProgramFixture {
protected:
    // The colouring screen takes the focus back while a message box is up,
    // so the box is clicked first, as a user would, then answered with Enter.
    static void AnswerMessageBox() {
        ASSERT_TRUE(headless::WaitIdle());
        EXPECT_EQ(headless::WaitExit(0), -1);
        headless::Click(400, 300);
        ASSERT_TRUE(headless::WaitIdle());
        headless::Type(VK_RETURN, '\r');
    }

    // Colours a corner of the first page, leaves as `leave` does, and finds the
    // page saved while the farewell screen is up; Enter then ends the program.
    void ExpectSavedBeforeTheFarewell(void (*leave)()) {
        CopyAllPages();
        Start();
        StartColouring();
        headless::Click(70 + 5, 70 + 5);
        ASSERT_TRUE(headless::WaitIdle());
        BYTE colour = PagePixel(5, 5);
        leave();
        ASSERT_TRUE(headless::WaitIdle());
        EXPECT_EQ(headless::WaitExit(0), -1);  // the farewell screen is up
        std::vector<uint8_t> saved = ReadFile((Dir() / "page05.qpg").string());
        ASSERT_EQ(saved.size(), 1078u + 303600u);
        EXPECT_EQ(saved[1078 + 459 * 660 + 5], colour);
        headless::Type(VK_RETURN, '\r');
        EXPECT_EQ(headless::WaitExit(), 0);
    }
};

TEST_F(Program, StartsOnTheIntroInAFullScreenWindow) {
    Start();
    RECT rc;
    ASSERT_TRUE(GetWindowRect(hwndMain, &rc));
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(rc.right, 800);
    EXPECT_EQ(rc.bottom, 600);
    EXPECT_EQ(nScreenMode, MODE_INTRO_SHOWN);
    HWND hwndOk = CmdButtons[0].hwnd;
    EXPECT_TRUE(hwndOk && IsWindow(hwndOk));
    // Letters do nothing on the intro; the timer changes nothing either.
    std::vector<uint32_t> before = headless::Screen();
    headless::Type('Q', 'q');
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(headless::Screen(), before);
    EXPECT_EQ(nScreenMode, MODE_INTRO_SHOWN);
    EXPECT_EQ(CmdButtons[0].hwnd, hwndOk);
    EXPECT_EQ(Close(), 0);
    EXPECT_FALSE(fs::exists(Dir() / "log.txt"));
}

TEST_F(Program, EnterStartsColouringOnTheFirstPage) {
    CopyAllPages();
    Start();
    StartColouring();
    EXPECT_EQ(nScreenMode, MODE_COLOURING);
    EXPECT_EQ(nCurPage, 0);
    EXPECT_EQ(CmdButtons[0].hwnd, nullptr);
    EXPECT_TRUE(fs::exists(Dir() / "printer.dta"));
    // The page is drawn at (70, 70).
    for (int y = 0; y < PAGE_HEIGHT; y += 23)
        for (int x = 0; x < PAGE_WIDTH; x += 29)
            ASSERT_EQ(headless::Pixel(70 + x, 70 + y), Rgb(PagePixel(x, y))) << x << "," << y;
    std::vector<uint32_t> before = headless::Screen();
    headless::Type(VK_SPACE, ' ');  // Enter and Space belong to the intro only
    headless::Type(VK_RETURN, '\r');
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(nScreenMode, MODE_COLOURING);
    EXPECT_EQ(headless::Screen(), before);
}

TEST_F(Program, PointerShapeFollowsThePageArea) {
    CopyAllPages();
    Start();
    StartColouring();
    struct {
        int x, y;
        bool edit;
    } cases[] = {{70, 70, true}, {729, 529, true}, {730, 300, false}, {300, 530, false},
                 {69, 300, false}, {300, 69, false}, {400, 300, true}};
    for (auto c : cases) {
        headless::MouseMove(c.x, c.y);
        ASSERT_TRUE(headless::WaitIdle());
        EXPECT_EQ(headless::ShownCursor(), c.edit ? hcurEdit : hcurArrow) << c.x << "," << c.y;
    }
}

TEST_F(Program, ClickFillsTheRegionWithSoundAndClearWipesIt) {
    WriteFile((Dir() / "page05.qpg").string(), BuiltInColoursPage(true));
    Start();
    StartColouring();
    mm::ClearRecords();
    headless::Click(70 + 120, 70 + 120);
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(PagePixel(120, 120), 29);
    EXPECT_EQ(PagePixel(100, 100), 29);
    EXPECT_EQ(PagePixel(99, 100), PIXEL_LINE_ART);
    EXPECT_EQ(PagePixel(300, 300), PIXEL_PAPER);
    EXPECT_EQ(headless::Pixel(70 + 120, 70 + 120), Rgb(29));
    std::vector<int> ids = StartedSounds();
    ASSERT_EQ(ids.size(), 1u);  // 2,500 pixels: no loop sound
    EXPECT_GE(ids[0], 1);
    EXPECT_LE(ids[0], 34);
    EXPECT_EQ(bfhPage.bfReserved1, 0);
    EXPECT_EQ(headless::ShownCursor(), hcurEdit);

    mm::ClearRecords();
    headless::Type('C', 'c');
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(PagePixel(120, 120), PIXEL_PAPER);
    EXPECT_EQ(PagePixel(99, 100), PIXEL_LINE_ART);
    EXPECT_EQ(bfhPage.bfReserved1, 1);
    ids = StartedSounds();
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids[0], 37);
}

TEST_F(Program, PageSavedCleanIsNotClearedAgain) {
    std::vector<uint8_t> page = BuiltInColoursPage(true);
    page[6] = 1;  // the clear flag
    WriteFile((Dir() / "page05.qpg").string(), page);
    Start();
    StartColouring();
    mm::ClearRecords();
    headless::Type('C', 'c');
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_TRUE(StartedSounds().empty());
    EXPECT_EQ(bfhPage.bfReserved1, 1);
    headless::Click(70 + 120, 70 + 120);
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(bfhPage.bfReserved1, 0);
    mm::ClearRecords();
    headless::Type('C', 'c');
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(PagePixel(120, 120), PIXEL_PAPER);
    EXPECT_EQ(bfhPage.bfReserved1, 1);
}

TEST_F(Program, InputDuringAFillIsDroppedAndTheCursorFollowsThePointerAfterIt) {
    WriteFile((Dir() / "page05.qpg").string(), BuiltInColoursPage(true));
    CopyPages({"page13.qpg"});
    Start();
    StartColouring();
    headless::Click(70 + 400, 70 + 300);  // the big region: over 120 frames
    while (!std::atomic_ref<BOOL>(bAnimating).load()) {
    }
    headless::KeyDown(VK_DOWN);
    headless::Click(70 + 120, 70 + 120);
    headless::MouseMove(20, 300);  // onto the swatches, while it runs
    EXPECT_TRUE(std::atomic_ref<BOOL>(bAnimating).load());
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(PagePixel(400, 300), 29);
    EXPECT_EQ(nCurPage, 0);
    EXPECT_EQ(PagePixel(120, 120), PIXEL_PAPER);
    EXPECT_EQ(headless::ShownCursor(), hcurArrow);
}

TEST_F(Program, PagesTurnBothWaysWithWrapAround) {
    CopyAllPages();
    Start();
    StartColouring();
    auto start = std::chrono::steady_clock::now();
    headless::KeyDown(VK_UP);
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(125));  // the flash
    EXPECT_EQ(nCurPage, 5);
    headless::KeyDown(VK_NEXT);
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(nCurPage, 0);
    EXPECT_EQ(fs::file_size(Dir() / "buy_me.qpg"), 1078u + 303600u);  // rewritten though untouched
    for (int i = 0; i < 3; ++i) headless::KeyDown(VK_DOWN, i > 0);  // held: one page per key-down
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(nCurPage, 3);
    headless::KeyDown(VK_PRIOR);
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(nCurPage, 2);
}

// After each turn the screen shows the new page at (70, 70) in its own
// colours, and its title strip at (330, 561).
TEST_F(Program, EachTurnShowsTheNewPageAndItsTitle) {
    CopyAllPages();
    Start();
    StartColouring();
    const screens_test::Picture titles = screens_test::LoadPicture("Titles");
    auto shown = [&](int nPage) {
        EXPECT_EQ(nCurPage, nPage);
        const std::vector<uint32_t> screen = headless::Screen();
        int nDiffer = 0;
        for (int y = 0; y < PAGE_HEIGHT; ++y)
            for (int x = 0; x < PAGE_WIDTH; ++x) {
                const RGBQUAD& q = bmiPage.bmiColors[PagePixel(x, y)];
                const uint32_t want = uint32_t(q.rgbRed) << 16 | q.rgbGreen << 8 | q.rgbBlue;
                nDiffer += screen[(70 + y) * 800 + 70 + x] != want;
            }
        EXPECT_EQ(nDiffer, 0) << "page pixels not as loaded";
        int nTitleDiffer = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 140; ++x)
                nTitleDiffer += screen[(561 + y) * 800 + 330 + x] != titles.At(x, 10 * TitleRows[nPage] + y);
        EXPECT_EQ(nTitleDiffer, 0) << "title strip";
    };
    const struct {
        unsigned vk;
        int nPage;
    } turns[] = {{VK_UP, 5}, {VK_UP, 4}, {VK_DOWN, 5}, {VK_DOWN, 0}, {VK_DOWN, 1}};
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.vk == VK_UP ? "up" : "down");
        headless::KeyDown(turn.vk);
        ASSERT_TRUE(headless::WaitIdle());
        shown(turn.nPage);
    }
}

// A cleared page goes to its file marked clean (byte 6, the clear flag),
// and when it is read again Clear has nothing to do.
TEST_F(Program, ClearedPageIsSavedCleanAndStaysCleanWhenReadAgain) {
    WriteFile((Dir() / "page05.qpg").string(), BuiltInColoursPage(true));
    CopyPages({"page13.qpg"});
    Start();
    StartColouring();
    headless::Click(70 + 120, 70 + 120);
    ASSERT_TRUE(headless::WaitIdle());
    headless::Type('C', 'c');
    ASSERT_TRUE(headless::WaitIdle());
    ASSERT_EQ(bfhPage.bfReserved1, 1);
    headless::KeyDown(VK_DOWN);
    ASSERT_TRUE(headless::WaitIdle());
    ASSERT_EQ(nCurPage, 1);
    const std::vector<uint8_t> saved = ReadFile((Dir() / "page05.qpg").string());
    ASSERT_GT(saved.size(), 7u);
    EXPECT_EQ(saved[6], 1);
    EXPECT_EQ(saved[7], 0);

    headless::KeyDown(VK_UP);
    ASSERT_TRUE(headless::WaitIdle());
    ASSERT_EQ(nCurPage, 0);
    EXPECT_EQ(bfhPage.bfReserved1, 1);
    mm::ClearRecords();
    headless::Type('C', 'c');
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_TRUE(StartedSounds().empty()) << "a clean page was cleared again";
}

// A repaint during a fill enables the main window again, so keys, a
// command button, a click and a close request reach it while the fill
// runs: none of them does anything then, the fill ends whole, and the
// close request is honoured after it.
TEST_F(Program, InputReachingTheWindowDuringAFillWaitsOrIsDropped) {
    WriteFile((Dir() / "page05.qpg").string(), BuiltInColoursPage(true));
    CopyPages({"page13.qpg"});
    Start();
    StartColouring();
    const std::atomic_ref<BOOL> animating(bAnimating);
    headless::Click(70 + 400, 70 + 300);  // the big region: over 120 frames
    while (!animating.load()) {
    }
    // The repaint ends by throwing away queued input and taking the focus
    // (the disabled window had lost it): input sent after that arrives.
    PostMessageA(hwndMain, WM_PAINT, 0, 0);
    while (animating.load() && GetFocus() != hwndMain) {
    }
    headless::KeyDown(VK_DOWN);
    headless::Type('C', 'c');
    headless::Type('I', 'i');
    const BUTTONDEF& down = CmdButtons[6];
    headless::Click(down.x + down.cx / 2, down.y + down.cy / 2);
    headless::Click(70 + 120, 70 + 120);  // inside the box
    headless::MouseMove(20, 300);
    headless::RequestClose();
    ASSERT_TRUE(animating.load()) << "the fill ended before the input came";
    // The pointer moves leave the wait cursor chosen for as long as the fill runs.
    const std::atomic_ref<HCURSOR> chosen(hcurCurrent);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const HCURSOR hcur = chosen.load();
        if (!animating.load()) break;
        ASSERT_EQ(hcur, hcurWait);
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the fill never ended";
    }
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(nCurPage, 0);
    EXPECT_EQ(bfhPage.bfReserved1, 0);
    EXPECT_EQ(PagePixel(120, 120), PIXEL_PAPER);
    int nUnfilled = 0;
    for (int y = 0; y < PAGE_HEIGHT; ++y)
        for (int x = 0; x < PAGE_WIDTH; ++x)
            nUnfilled += PagePixel(x, y) == PIXEL_PAPER && (x < 99 || x > 150 || y < 99 || y > 150);
    EXPECT_EQ(nUnfilled, 0);
    // The farewell screen is up, over the main window; Enter ends the game.
    EXPECT_EQ(headless::WaitExit(0), -1);
    EXPECT_NE(GetActiveWindow(), hwndMain);
    headless::Type(VK_RETURN, '\r');
    EXPECT_EQ(headless::WaitExit(), 0);
}

TEST_F(Program, MissingFirstPagesAreReportedThenSkipped) {
    CopyPages({"page26.qpg", "page44.qpg"});
    Start();
    headless::Type(VK_RETURN, '\r');
    for (int i = 0; i < 3; ++i) AnswerMessageBox();  // page05, page13, page22: one message each
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(nCurPage, 3);
    EXPECT_EQ(nScreenMode, MODE_COLOURING);
    EXPECT_EQ(headless::Pixel(70 + 5, 70 + 5), Rgb(PagePixel(5, 5)));
}

TEST_F(Program, NoReadablePageEndsTheProgram) {
    Start();
    headless::Type(VK_RETURN, '\r');
    for (int i = 0; i < 7; ++i) AnswerMessageBox();  // six missing files, then the final message
    EXPECT_EQ(headless::WaitExit(), 0);
}

// No memory for the page: the shortage prompt (Retry tries again, Cancel
// gives up), the assertion box naming the block, and start-up ends.
TEST_F(Program, NoMemoryForThePageEndsStartUp) {
    failing_memory::FailAllocations(0, 1000, PAGE_BYTES);
    Start();
    auto caption = [] {
        char szCaption[64] = "";
        GetWindowTextA(GetActiveWindow(), szCaption, sizeof szCaption);
        return std::string(szCaption);
    };
    EXPECT_EQ(caption(), "Error");
    headless::Type(VK_RETURN, '\r');  // Retry
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(caption(), "Error");
    EXPECT_EQ(failing_memory::Refused(), 2);
    headless::Type(VK_ESCAPE, 27);  // Cancel
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(caption(), "ASSERTION FAILURE");
    headless::Type(VK_RETURN, '\r');  // OK: go on, without the page
    EXPECT_EQ(headless::WaitExit(), 0);
    EXPECT_EQ(failing_memory::Refused(), 2);
    failing_memory::StopFailingAllocations();
}

TEST_F(Program, QuitSavesThePageBeforeTheFarewell) {
    ExpectSavedBeforeTheFarewell([] { headless::Type('Q', 'q'); });
}

TEST_F(Program, ACloseRequestSavesThePageBeforeTheFarewellAsQuitDoes) {
    ExpectSavedBeforeTheFarewell([] { headless::RequestClose(); });
}

}  // namespace
