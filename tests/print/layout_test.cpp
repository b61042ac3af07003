// The renderers on a printer DC: where each places the page for a given
// printable area, and what the placed images hold.
#include <gtest/gtest.h>

#include <vector>

#include "app/app.h"
#include "page/page.h"
#include "platform/gdi/printer.h"
#include "print/print.h"
#include "screens/dialogs.h"

// What the renderers use of the rest of the game.
LPBYTE lpDib, lpDibClear, lpDibPrint;
PAGE_BITMAPINFO bmiPage;
int nPrintOption;
BOOL bInputBlocked;
HCURSOR hcurWait, hcurCurrent;
void AssertBox(const char*, const char*, unsigned) {}
LPSTR ResString(UINT, int) { return const_cast<LPSTR>(""); }
void DiscardQueuedInput(HWND) {}

namespace {

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF;

class PrintLayout : public ::testing::Test {
protected:
    void SetUp() override {
        page_.assign(PAGE_BYTES, PIXEL_PAPER);
        scratch_.assign(PAGE_BYTES, 0);
        work_.assign(PRINT_BYTES, 0);
        lpDib = page_.data();
        lpDibClear = scratch_.data();
        lpDibPrint = work_.data();
        bmiPage = {};
        bmiPage.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmiPage.bmiHeader.biWidth = PAGE_WIDTH;
        bmiPage.bmiHeader.biHeight = PAGE_HEIGHT;
        bmiPage.bmiHeader.biPlanes = 1;
        bmiPage.bmiHeader.biBitCount = 8;
        auto colour = [](int i, BYTE r, BYTE g, BYTE b) { bmiPage.bmiColors[i] = {b, g, r, 0}; };
        colour(0, 0, 0, 0);
        colour(56, 255, 255, 255);
        colour(225, 239, 239, 239);
        colour(7, 255, 0, 0);
        colour(9, 0, 0, 255);
    }
    void TearDown() override {
        if (dc_) DeleteDC(dc_);
        lpDib = lpDibClear = lpDibPrint = nullptr;
    }

    // Page pixel (x, y), counted from the page's top-left corner.
    void Paint(int x, int y, BYTE v) { page_[size_t(PAGE_HEIGHT - 1 - y) * PAGE_WIDTH + x] = v; }

    // Draws with the option on a printable area of the given size; the images placed.
    const gdi::PrintedPage& Print(int option, int xPage, int yPage) {
        gdi::SheetGeometry sheet;
        sheet.printableWidth = sheet.physicalWidth = xPage;
        sheet.printableHeight = sheet.physicalHeight = yPage;
        dc_ = gdi::CreatePrinterDC({"", "", "/nonexistent/unused.pdf"}, sheet);
        DOCINFOA di{sizeof(DOCINFOA), "test", nullptr, nullptr, 0};
        EXPECT_GT(StartDocA(dc_, &di), 0);
        EXPECT_GT(StartPage(dc_), 0);
        nPrintOption = option;
        EXPECT_EQ(1, option == PRINT_DEFAULT ? PrintDefault(dc_, xPage, yPage) : PrintAlternate(dc_, xPage, yPage));
        EXPECT_GT(EndPage(dc_), 0);
        return gdi::PrintedPages(dc_)->back();
    }

    static uint32_t At(const gdi::PrintedImage& im, int x, int y) {
        return im.pixels[size_t(y) * im.imageWidth + x];
    }

    std::vector<BYTE> page_, scratch_, work_;
    HDC dc_ = nullptr;
};

struct Rect {
    int x, y, w, h;
};
void ExpectPlaced(const gdi::PrintedImage& im, Rect r) {
    EXPECT_EQ(r.x, im.x);
    EXPECT_EQ(r.y, im.y);
    EXPECT_EQ(r.w, im.width);
    EXPECT_EQ(r.h, im.height);
}

struct LayoutCase {
    int xPage, yPage;
    Rect byDefault;
    Rect alt1Top;   // the lower half follows it, as high as it
    int scale;      // Alternate 2's magnification
    int alt2Left, alt2Top;
};

// Letter at 300, 600 and 1200 dpi; the lower and upper limits of the
// magnification and their edges; an area smaller than the magnified image;
// odd printed heights in Alternate 1 (2385 and 4773 lose a row).
const LayoutCase kCases[] = {
    {4800, 6360, {729, 795, 3341, 4770}, {731, 795, 3337, 2385}, 8, 536, 516},
    {2400, 3180, {365, 397, 1670, 2385}, {366, 397, 1668, 1192}, 4, 268, 258},
    {9600, 12720, {1458, 1590, 6683, 9540}, {1462, 1590, 6675, 4770}, 17, 839, 699},
    {1500, 2219, {168, 278, 1164, 1662}, {169, 278, 1162, 831}, 3, 51, 110},
    {1000, 1501, {106, 188, 788, 1125}, {106, 188, 787, 562}, 3, -199, -249},
    {11100, 14799, {1663, 1851, 7774, 11097}, {1668, 1851, 7764, 5548}, 19, 1123, 1072},
    {11100, 14800, {1662, 1850, 7776, 11100}, {1667, 1850, 7766, 5550}, 20, 890, 740},
    {15000, 20000, {2246, 2500, 10508, 15000}, {2252, 2500, 10495, 7500}, 20, 2840, 3340},
    {4800, 6364, {728, 795, 3343, 4773}, {730, 795, 3339, 2386}, 8, 536, 518},
};

class Layouts : public PrintLayout, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Layouts, DefaultIsOneStretchedImage) {
    const LayoutCase& c = GetParam();
    const gdi::PrintedPage& page = Print(PRINT_DEFAULT, c.xPage, c.yPage);
    ASSERT_EQ(1u, page.size());
    ExpectPlaced(page[0], c.byDefault);
}

TEST_P(Layouts, AlternateOneIsTwoHalvesOfEqualHeight) {
    const LayoutCase& c = GetParam();
    for (int option : {PRINT_ALT1, 7}) {  // any option but 0 and 2 prints like Alternate 1
        const gdi::PrintedPage& page = Print(option, c.xPage, c.yPage);
        ASSERT_EQ(2u, page.size());
        ExpectPlaced(page[0], c.alt1Top);
        ExpectPlaced(page[1], {c.alt1Top.x, c.alt1Top.y + c.alt1Top.h, c.alt1Top.w, c.alt1Top.h});
        DeleteDC(dc_);
        dc_ = nullptr;
    }
}

TEST_P(Layouts, AlternateTwoIsAThousandUnstretchedBlocks) {
    const LayoutCase& c = GetParam();
    const gdi::PrintedPage& page = Print(PRINT_ALT2, c.xPage, c.yPage);
    ASSERT_EQ(1000u, page.size());
    int block = 20 * c.scale;
    for (int half = 0; half < 2; ++half) {
        for (int k = 0; k < 20; ++k) {
            for (int l = 0; l < 25; ++l) {
                const gdi::PrintedImage& im = page[size_t(half * 500 + k * 25 + l)];
                ExpectPlaced(im, {c.alt2Left + l * block, c.alt2Top + half * 333 * c.scale + k * block, block, block});
                // A magnified cell is kept at its own 20 x 20 pixels (or fewer), not as the block.
                ASSERT_LE(im.imageWidth, 20);
                ASSERT_LE(im.imageHeight, 20);
                if (HasFailure()) return;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PrintableAreas, Layouts, ::testing::ValuesIn(kCases));

// The page's top edge runs down the left side of the sheet and its left
// edge along the bottom; paper is white, line art black, inside a black frame.
TEST_F(PrintLayout, DefaultTurnsThePageAndFramesIt) {
    Paint(0, 0, 7);      // top-left corner: red
    Paint(659, 0, 9);    // top-right corner: blue
    Paint(0, 459, 0);    // bottom-left corner: line art
    const gdi::PrintedPage& page = Print(PRINT_DEFAULT, 4800, 6360);
    const gdi::PrintedImage& im = page[0];
    ASSERT_EQ(468, im.imageWidth);
    ASSERT_EQ(668, im.imageHeight);
    EXPECT_EQ(kRed, At(im, 4, 663));     // the page's top-left at the sheet's lower left
    EXPECT_EQ(kBlue, At(im, 4, 4));      // its top-right at the upper left
    EXPECT_EQ(kBlack, At(im, 463, 663)); // its bottom-left at the lower right
    EXPECT_EQ(kWhite, At(im, 200, 300)); // unpainted paper
    for (int i = 0; i < 4; ++i) {        // the frame, 4 pixels on every side
        EXPECT_EQ(kBlack, At(im, i, 300));
        EXPECT_EQ(kBlack, At(im, 467 - i, 300));
        EXPECT_EQ(kBlack, At(im, 200, i));
        EXPECT_EQ(kBlack, At(im, 200, 667 - i));
    }
}

TEST_F(PrintLayout, AlternateHalvesHoldTheFramedPage) {
    Paint(0, 0, 7);
    Paint(659, 459, 9);  // bottom-right corner
    const gdi::PrintedPage& page = Print(PRINT_ALT1, 4800, 6360);
    const gdi::PrintedImage& a = page[0];
    const gdi::PrintedImage& b = page[1];
    ASSERT_EQ(466, a.imageWidth);
    ASSERT_EQ(333, a.imageHeight);
    ASSERT_EQ(466, b.imageWidth);
    EXPECT_EQ(kBlue, At(a, 462, 3));     // the page's bottom-right at the top right
    EXPECT_EQ(kRed, At(b, 3, 329));      // its top-left at the bottom left
    EXPECT_EQ(kWhite, At(a, 200, 200));
    for (int i = 0; i < 3; ++i) {        // a frame of 3 pixels around the two halves
        EXPECT_EQ(kBlack, At(a, 100, i));
        EXPECT_EQ(kBlack, At(b, 100, 332 - i));
        EXPECT_EQ(kBlack, At(a, i, 200));
        EXPECT_EQ(kBlack, At(b, 465 - i, 200));
    }
}

TEST_F(PrintLayout, NoPageBufferDrawsNothing) {
    lpDib = nullptr;
    gdi::SheetGeometry sheet;
    sheet.printableWidth = 4800;
    sheet.printableHeight = 6360;
    dc_ = gdi::CreatePrinterDC({"", "", "/nonexistent/unused.pdf"}, sheet);
    DOCINFOA di{sizeof(DOCINFOA), "test", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc_, &di), 0);
    ASSERT_GT(StartPage(dc_), 0);
    EXPECT_EQ(0, PrintDefault(dc_, 4800, 6360));
    nPrintOption = PRINT_ALT2;
    EXPECT_EQ(0, PrintAlternate(dc_, 4800, 6360));
    EXPECT_TRUE(gdi::PrintedPages(dc_)->back().empty());
}

}  // namespace
