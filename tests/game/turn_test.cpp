// The page list: the first readable page, turning with wrap-around, skipped
// entries, and turns dispatched from inside a load message.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app.h"
#include "page/page.h"
#include "support/page_files.h"
#include "support/temp_dir.h"
#include "support/win32_stubs.h"

using namespace pagefiles;
namespace fs = std::filesystem;

namespace {

// Page n is filled with the value 10 + n, so the store tells which one it holds.
std::vector<uint8_t> NumberedPage(int n) {
    std::vector<RGBQUAD> colours(256);
    return EightBitPage(std::vector<uint8_t>(kPixels, uint8_t(10 + n)), colours);
}

class Turning : public ::testing::Test {
protected:
    void SetUp() override {
        stubs::Reset();
        InitPalette();
        ASSERT_EQ(AllocPageBuffers(), 1);
        nCurPage = 0;
        hbmTitles = (HBITMAP)(INT_PTR)0x400;
        bTellSaveFailure = TRUE;  // a failed save is told once a run; each test is a run of its own
    }
    void TearDown() override {
        FreePageBuffers();
        memset(&bfhPage, 0, sizeof bfhPage);
    }
    void WritePages(std::initializer_list<int> present) {
        for (int n : present) WriteFile(PageNames[n], NumberedPage(n));
    }
    static int Shown() { return lpDib[0] - 10; }
    static std::vector<std::string> Messages() {
        std::vector<std::string> texts;
        for (const auto& m : stubs::messageBoxes) texts.push_back(m.text);
        return texts;
    }

    TempDir dir;
};

TEST_F(Turning, WrapsAroundAtBothEnds) {
    WritePages({0, 1, 2, 3, 4, 5});
    ASSERT_EQ(LoadFirstPage(), 1);
    EXPECT_EQ(nCurPage, 0);
    PrevPage(hwndMain);
    EXPECT_EQ(nCurPage, 5);
    EXPECT_EQ(Shown(), 5);
    NextPage(hwndMain);
    EXPECT_EQ(nCurPage, 0);
    EXPECT_EQ(Shown(), 0);
    NextPage(hwndMain);
    EXPECT_EQ(Shown(), 1);
    EXPECT_TRUE(stubs::messageBoxes.empty());
}

TEST_F(Turning, LeavingAPageRewritesItEvenUntouched) {
    WritePages({0, 1, 2, 3, 4, 5});
    std::vector<uint8_t> mono = MonoPage([](int, int) { return true; });
    WriteFile("page05.qpg", mono);
    ASSERT_EQ(LoadFirstPage(), 1);
    NextPage(hwndMain);
    EXPECT_EQ(fs::file_size("page05.qpg"), 1078u + 303600u);
}

TEST_F(Turning, MissingPagesAreNamedInListOrderAndSkipped) {
    WritePages({2, 4});
    ASSERT_EQ(LoadFirstPage(), 1);
    EXPECT_EQ(nCurPage, 2);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"The file page05.qpg is missing.",
                                                    "The file page13.qpg is missing."}));
    stubs::Reset();
    NextPage(hwndMain);
    EXPECT_EQ(nCurPage, 4);
    EXPECT_EQ(Messages(), std::vector<std::string>{"The file page26.qpg is missing."});
    stubs::Reset();
    NextPage(hwndMain);  // buy_me, page05 and page13 are missing: on to page22
    EXPECT_EQ(nCurPage, 2);
    EXPECT_EQ(Messages().size(), 3u);
    EXPECT_EQ(stubs::shutdowns, 0);
}

TEST_F(Turning, NoReadablePageEndsTheProgram) {
    EXPECT_EQ(LoadFirstPage(), 0);
    ASSERT_EQ(stubs::messageBoxes.size(), 7u);
    EXPECT_EQ(stubs::messageBoxes[6].text,
              "All of the Quillon pages are missing or damaged. The program is unusable.");
    EXPECT_EQ(stubs::messageBoxes[6].caption, "Quillon");
    EXPECT_EQ(stubs::shutdowns, 1);
}

TEST_F(Turning, TurnFindingNoPageEndsTheProgramWithoutDrawing) {
    WritePages({3});
    nCurPage = 3;
    ASSERT_EQ(LoadFirstPage(), 1);
    fs::remove("page26.qpg");
    fs::create_directory("page26.qpg");  // the page just left can neither be saved nor read again
    stubs::Reset();
    NextPage(hwndMain);
    EXPECT_EQ(stubs::messageBoxes.size(), 8u);  // the failed save, six entries tried, the final message
    EXPECT_EQ(stubs::shutdowns, 1);
    EXPECT_TRUE(stubs::blits.empty());
}

// A turn dispatched by a load message's modal loop is ignored, and whatever
// saves meanwhile saves the page in the store under its own name.
TEST_F(Turning, TurnFromInsideALoadMessageIsIgnored) {
    WritePages({0, 2});
    ASSERT_EQ(LoadFirstPage(), 1);
    lpDib[0] = 77;  // coloured, not yet saved
    int nested = 0;
    stubs::onMessageBox = [&] {
        ++nested;
        NextPage(hwndMain);
        SavePage(PageNames[nCurPage]);  // as Quit would
    };
    NextPage(hwndMain);
    EXPECT_EQ(nested, 1);  // page13 missing, once
    EXPECT_EQ(nCurPage, 2);
    EXPECT_FALSE(fs::exists("page13.qpg"));
    EXPECT_EQ(ReadFile("page05.qpg")[1078], 77);
}

// The title strip holds a row of 10 pixels for each page number; a page's
// title is the row of the number in its file name (buy_me: row 0).
TEST_F(Turning, TitleStripOfTheCurrentPage) {
    struct {
        int page;
        int y;
    } cases[] = {{0, 50}, {1, 130}, {2, 220}, {3, 260}, {4, 440}, {5, 0}};
    for (auto c : cases) {
        stubs::Reset();
        nCurPage = c.page;
        EXPECT_EQ(DrawTitle(nullptr), 1);
        ASSERT_EQ(stubs::blits.size(), 1u);
        const stubs::BlitCall& b = stubs::blits[0];
        EXPECT_EQ(b.x, 330);
        EXPECT_EQ(b.y, 561);
        EXPECT_EQ(b.cx, 140);
        EXPECT_EQ(b.cy, 10);
        EXPECT_EQ(b.xSrc, 0);
        EXPECT_EQ(b.ySrc, c.y) << c.page;
    }
}

}  // namespace
