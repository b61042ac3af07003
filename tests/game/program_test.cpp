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
#include "platform/mm/record.h"
#include "support/page_files.h"
#include "support/program_fixture.h"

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

TEST_F(Program, QuitSavesThePageBeforeTheFarewell) {
    CopyAllPages();
    Start();
    StartColouring();
    headless::Click(70 + 5, 70 + 5);
    ASSERT_TRUE(headless::WaitIdle());
    BYTE colour = PagePixel(5, 5);
    headless::Type('Q', 'q');
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(headless::WaitExit(0), -1);  // the farewell screen is up
    std::vector<uint8_t> saved = ReadFile((Dir() / "page05.qpg").string());
    ASSERT_EQ(saved.size(), 1078u + 303600u);
    EXPECT_EQ(saved[1078 + 459 * 660 + 5], colour);
    headless::Type(VK_RETURN, '\r');
    EXPECT_EQ(headless::WaitExit(), 0);
}

TEST_F(Program, ACloseRequestSavesThePageBeforeTheFarewellAsQuitDoes) {
    CopyAllPages();
    Start();
    StartColouring();
    headless::Click(70 + 5, 70 + 5);
    ASSERT_TRUE(headless::WaitIdle());
    BYTE colour = PagePixel(5, 5);
    headless::RequestClose();
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(headless::WaitExit(0), -1);  // the farewell screen is up
    std::vector<uint8_t> saved = ReadFile((Dir() / "page05.qpg").string());
    ASSERT_EQ(saved.size(), 1078u + 303600u);
    EXPECT_EQ(saved[1078 + 459 * 660 + 5], colour);
    headless::Type(VK_RETURN, '\r');
    EXPECT_EQ(headless::WaitExit(), 0);
}

}  // namespace
