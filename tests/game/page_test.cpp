// The page file format and the page store.
#include <gtest/gtest.h>

#include <filesystem>

#include "page/page.h"
#include "support/page_files.h"
#include "support/temp_dir.h"
#include "support/win32_stubs.h"

using namespace pagefiles;
namespace fs = std::filesystem;

namespace {

// Gives each test a built-in palette, newly allocated page buffers and an empty list of message
// boxes. The store itself is global, so whatever a test changes in it must be undone here or in
// TearDown.
class PageStore : public ::testing::Test {
protected:
    void SetUp() override {
        stubs::Reset();
        InitPalette();
        ASSERT_EQ(AllocPageBuffers(), 1);
    }
    void TearDown() override {
        FreePageBuffers();
        // The header is a global that would keep the last loaded page's values. Zeroing it lets
        // NothingIsSavedBeforeAPageWasRead run after any other test.
        memset(&bfhPage, 0, sizeof bfhPage);
    }
    // Takes y from the top of the picture, while the buffer holds the bottom row first: (0, 0) is
    // byte 459 * 660 = 302940 and (0, 459) is byte 0.
    static BYTE At(int x, int y) { return lpDib[(kHeight - 1 - y) * kWidth + x]; }

    TempDir dir;
};

// Line art falls where x and y leave the same remainder by 5, giving slanted lines. A page loaded
// upside down, mirrored or shifted by a pixel would not match.
bool Paper(int x, int y) { return (x * 7 + y * 3) % 5 != 0; }

// RGBQUAD lists blue, green, red, so entry 7 is blue 7, green 248, red 21. The red value wraps
// past a byte from entry 86 on (258 becomes 2).
std::vector<RGBQUAD> OwnColours() {
    std::vector<RGBQUAD> colours(256);
    for (int i = 0; i < 256; ++i) colours[i] = {BYTE(i), BYTE(255 - i), BYTE(i * 3), 0};
    return colours;
}

// Uses only indices 0 to 225, row by row from the top. A row's 660 pixels are not a multiple of
// 226, so row 1 starts at 208 and a row read from the wrong place shows.
std::vector<uint8_t> Gradient() {
    std::vector<uint8_t> pixels(kPixels);
    for (int i = 0; i < kPixels; ++i) pixels[i] = uint8_t(i % 226);
    return pixels;
}

TEST_F(PageStore, BuiltInColours) {
    EXPECT_EQ(logPal.palVersion, 0x300);
    EXPECT_EQ(logPal.palNumEntries, 256);
    // The table covers entries 0 to 225; 226 to 254 are black and 255 is white. The palette and
    // the bitmap's colour table must agree, since one is used as the other's copy.
    for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& pe = logPal.palPalEntry[i];
        BYTE r = i <= 225 ? ColorTable[i][0] : i == 255 ? 255 : 0;
        BYTE g = i <= 225 ? ColorTable[i][1] : i == 255 ? 255 : 0;
        BYTE b = i <= 225 ? ColorTable[i][2] : i == 255 ? 255 : 0;
        EXPECT_EQ(pe.peRed, r) << i;
        EXPECT_EQ(pe.peGreen, g) << i;
        EXPECT_EQ(pe.peBlue, b) << i;
        EXPECT_EQ(pe.peFlags, 2) << i;
        EXPECT_EQ(bmiPage.bmiColors[i].rgbRed, r) << i;
        EXPECT_EQ(bmiPage.bmiColors[i].rgbBlue, b) << i;
    }
    // Spot checks against the table as published.
    EXPECT_EQ(ColorTable[29][0], 32);
    EXPECT_EQ(ColorTable[224][2], 208);
    EXPECT_EQ(ColorTable[225][1], 239);
}

TEST_F(PageStore, MonoPageLoadsAsPaperAndLineArtAndSavesAsEightBit) {
    WriteFile("page05.qpg", MonoPage(Paper));
    ASSERT_EQ(LoadPage("page05.qpg"), 1);
    EXPECT_TRUE(stubs::messageBoxes.empty());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) ASSERT_EQ(At(x, y), Paper(x, y) ? 225 : 0) << x << "," << y;
    // The top-left pixel is the first byte of the last buffer row, the
    // bottom-left one the first byte (the two differ in this drawing).
    ASSERT_NE(Paper(0, 0), Paper(0, 459));
    EXPECT_EQ(lpDib[459 * 660], Paper(0, 0) ? 225 : 0);
    EXPECT_EQ(lpDib[0], Paper(0, 459) ? 225 : 0);

    ASSERT_EQ(SavePage("page05.qpg"), 1);
    std::vector<uint8_t> saved = ReadFile("page05.qpg");
    // 1078 is the 14-byte file header, the 40-byte info header and 256 colours of 4 bytes; 303600
    // is 660 * 460 pixels, one byte each.
    ASSERT_EQ(saved.size(), 1078u + 303600u);
    BITMAPFILEHEADER bfh;
    BITMAPINFOHEADER bih;
    memcpy(&bfh, saved.data(), 14);
    memcpy(&bih, saved.data() + 14, 40);
    // Stored low byte first, so the file begins with "QP". The unary plus passes a copy of the
    // value: the header struct is packed, and the macro would otherwise bind a reference to a
    // possibly misaligned field.
    EXPECT_EQ(+bfh.bfType, 'Q' | ('P' << 8));
    EXPECT_EQ(+bfh.bfOffBits, 1078u);
    EXPECT_EQ(+bfh.bfSize, 1078u + 303600u);
    EXPECT_EQ(bih.biBitCount, 8);
    EXPECT_EQ(bih.biClrUsed, 0u);
    EXPECT_EQ(bih.biSizeImage, 303600u);
    EXPECT_EQ(bih.biXPelsPerMeter, 2835);
    for (int i = 0; i < 256; ++i) {
        // The colours follow the two headers, at byte 54, in blue, green, red order, the reverse
        // of PALETTEENTRY.
        const uint8_t* q = &saved[54 + 4 * i];
        EXPECT_EQ(q[0], logPal.palPalEntry[i].peBlue) << i;
        EXPECT_EQ(q[1], logPal.palPalEntry[i].peGreen) << i;
        EXPECT_EQ(q[2], logPal.palPalEntry[i].peRed) << i;
    }
    EXPECT_EQ(memcmp(&saved[1078], lpDib, 303600), 0);
    EXPECT_FALSE(fs::exists("page05.qpg.new"));
}

TEST_F(PageStore, EightBitPageKeepsItsColoursAndRoundTripsByteExact) {
    std::vector<uint8_t> file = EightBitPage(Gradient(), OwnColours());
    WriteFile("page13.qpg", file);
    ASSERT_EQ(LoadPage("page13.qpg"), 1);
    EXPECT_EQ(bmiPage.bmiColors[7].rgbBlue, 7);
    EXPECT_EQ(bmiPage.bmiColors[7].rgbGreen, 248);
    EXPECT_EQ(bmiPage.bmiColors[7].rgbRed, 21);
    EXPECT_EQ(At(0, 0), 0);
    EXPECT_EQ(At(5, 0), 5);
    EXPECT_EQ(At(0, 1), 660 % 226);
    ASSERT_EQ(SavePage("page13.qpg"), 1);
    EXPECT_EQ(ReadFile("page13.qpg"), file);
}

TEST_F(PageStore, PixelsAtAnotherOffsetAreReadThereAndSavedAfterTheColours) {
    std::vector<uint8_t> pixels = Gradient();
    // Leaves a gap of 122 bytes between the colours, which end at 1078, and the pixels at 1200, so
    // a reader that ignores the offset field gets the wrong pixels.
    WriteFile("page22.qpg", EightBitPage(pixels, OwnColours(), 1200));
    ASSERT_EQ(LoadPage("page22.qpg"), 1);
    EXPECT_EQ(At(3, 2), pixels[2 * 660 + 3]);
    ASSERT_EQ(SavePage("page22.qpg"), 1);
    EXPECT_EQ(ReadFile("page22.qpg"), EightBitPage(pixels, OwnColours()));
    // Overwrites the buffer first, so the pixel below can only come from the second load: pixel
    // 1323 of the gradient is 193, not 1.
    memset(lpDib, 1, PAGE_BYTES);
    ASSERT_EQ(LoadPage("page22.qpg"), 1);
    EXPECT_EQ(At(3, 2), pixels[2 * 660 + 3]);
}

// The bitmap format allows a zero image size for uncompressed pixels, so the loader has to work
// out the size itself.
TEST_F(PageStore, ZeroImageSizeMeansTheWholePage) {
    WriteFile("page26.qpg", EightBitPage(Gradient(), OwnColours(), 1078, 0));
    ASSERT_EQ(LoadPage("page26.qpg"), 1);
    EXPECT_EQ(At(659, 459), Gradient()[459 * 660 + 659]);
}

TEST_F(PageStore, MissingFileIsNamed) {
    EXPECT_EQ(LoadPage("page44.qpg"), 0);
    ASSERT_EQ(stubs::messageBoxes.size(), 1u);
    EXPECT_EQ(stubs::messageBoxes[0].text, "The file page44.qpg is missing.");
    EXPECT_EQ(stubs::messageBoxes[0].caption, "Quillon");
    EXPECT_EQ(stubs::messageBoxes[0].type, UINT(MB_ICONEXCLAMATION));
}

// Every damaged or foreign file is refused with one message and leaves the
// page in the store exactly as it was.
TEST_F(PageStore, DamagedFilesAreRefusedAndLeaveTheStoreAlone) {
    std::vector<uint8_t> good = EightBitPage(Gradient(), OwnColours());
    std::vector<uint8_t> mono = MonoPage(Paper);
    // Takes the file by value, so the good page stays intact for the next case, and overwrites the
    // n low-order bytes of a field. Offsets count from the file's start: 10 is the pixel offset,
    // 14 the info header's size, 18 the width, 22 the height, 28 the bits per pixel, 30 the
    // compression and 34 the image size.
    auto edit = [](std::vector<uint8_t> f, size_t offset, uint32_t value, size_t n) {
        memcpy(&f[offset], &value, n);
        return f;
    };
    // Each case damages one thing in a page that otherwise loads. The 1-bit page loses exactly one
    // row: 660 bits take 82.5 bytes, padded to 84. A negative height is how a bitmap declares
    // top-down rows.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"bitmap magic", edit(good, 0, 'B' | ('M' << 8), 2)},
        {"empty file", {}},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 14)},
        {"short colour table", std::vector<uint8_t>(good.begin(), good.begin() + 600)},
        {"truncated 8-bit pixels", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"truncated 1-bit pixels", std::vector<uint8_t>(mono.begin(), mono.end() - 84)},
        {"more pixels than the page", edit(good, 34, 660 * 461, 4)},
        {"fewer pixels than the page", edit(good, 34, 1000, 4)},
        {"wider page", edit(good, 18, 661, 4)},
        {"taller page", edit(good, 22, 4600, 4)},
        {"top-down rows", edit(good, 22, uint32_t(-460), 4)},
        {"4-bit page", edit(good, 28, 4, 2)},
        {"compressed", edit(good, 30, 1, 4)},
        {"old header size", edit(good, 14, 12, 4)},
        {"pixels past the end", edit(good, 10, 400000, 4)},
        {"negative offset", edit(good, 10, 0x80000000u, 4)},
    };
    WriteFile("buy_me.qpg", good);
    ASSERT_EQ(LoadPage("buy_me.qpg"), 1);
    // Makes the store differ from the file it came from, so a refused load that resets or rereads
    // anything is noticed.
    lpDib[17] = 99;
    bfhPage.bfReserved1 = 1;
    std::vector<uint8_t> pixels(lpDib, lpDib + PAGE_BYTES);
    BITMAPFILEHEADER bfh = bfhPage;
    PAGE_BITMAPINFO bmi = bmiPage;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stubs::Reset();
        WriteFile("bad.qpg", c.bytes);
        EXPECT_EQ(LoadPage("bad.qpg"), 0);
        ASSERT_EQ(stubs::messageBoxes.size(), 1u);
        EXPECT_EQ(stubs::messageBoxes[0].text, "This is not a Quillon page.");
        EXPECT_EQ(stubs::messageBoxes[0].caption, "Quillon");
        EXPECT_EQ(stubs::messageBoxes[0].type, UINT(MB_OK));
        EXPECT_EQ(memcmp(lpDib, pixels.data(), PAGE_BYTES), 0);
        EXPECT_EQ(memcmp(&bfhPage, &bfh, sizeof bfh), 0);
        EXPECT_EQ(memcmp(&bmiPage, &bmi, sizeof bmi), 0);
    }
}

TEST_F(PageStore, FailedSaveLeavesTheOldFileWhole) {
    std::vector<uint8_t> file = EightBitPage(Gradient(), OwnColours());
    WriteFile("page05.qpg", file);
    ASSERT_EQ(LoadPage("page05.qpg"), 1);
    // Gives the store other pixels than the file on disk, so a save that touched page05.qpg would
    // show.
    memset(lpDib, 7, PAGE_BYTES);
    fs::create_directory("page13.qpg");  // the new file cannot take the old one's place
    EXPECT_EQ(SavePage("page13.qpg"), 0);
    EXPECT_TRUE(fs::is_directory("page13.qpg"));
    EXPECT_EQ(ReadFile("page05.qpg"), file);
    // The two entries are page05.qpg and the page13.qpg directory.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2);  // no temporary file left
}

TEST_F(PageStore, NothingIsSavedBeforeAPageWasRead) {
    EXPECT_EQ(SavePage("page05.qpg"), 0);
    EXPECT_FALSE(fs::exists("page05.qpg"));
    EXPECT_FALSE(fs::exists("page05.qpg.new"));
}

TEST_F(PageStore, BuffersAreZeroFilledAndDrawingNeedsThem) {
    // The OR is zero only when both bytes are.
    for (int i = 0; i < PAGE_BYTES; ++i) ASSERT_EQ(lpDib[i] | lpDibClear[i], 0);
    for (int i = 0; i < PRINT_BYTES; ++i) ASSERT_EQ(lpDibPrint[i], 0);
    EXPECT_EQ(DrawPage(nullptr), 1);
    EXPECT_EQ(stubs::stretchDIBitsCalls, 1);
    // Without a page buffer DrawPage must fail before it reaches StretchDIBits, so the call count
    // stays at 1. The pointer is cleared because TearDown frees the buffers again.
    FreeGlobalBlock(lpDib);
    lpDib = nullptr;
    EXPECT_EQ(DrawPage(nullptr), 0);
    EXPECT_EQ(stubs::stretchDIBitsCalls, 1);
    FreeGlobalBlock(nullptr);
}

// Bits are read from the highest down, a set bit giving paper: 0xA5 is 10100101, then two bits of
// 0xFF are used. The 0x77 filler shows that nothing is written past pixel 10. Page rows need this,
// as their 660 pixels end halfway through a byte.
TEST(ExpandMonoRow, StopsAfterThePixelCount) {
    const BYTE row[2] = {0xA5, 0xFF};
    BYTE out[12];
    memset(out, 0x77, sizeof out);
    ExpandMonoRow(row, out, 10);
    const BYTE expected[12] = {225, 0, 225, 0, 0, 225, 0, 225, 225, 225, 0x77, 0x77};
    EXPECT_EQ(memcmp(out, expected, sizeof out), 0);
}

}  // namespace

namespace {

TEST_F(PageStore, ShippedPagesLoad) {
    for (const char* name : PageNames) {
        SCOPED_TRACE(name);
        ASSERT_EQ(LoadPage((std::string(QUILLON_SOURCE_DIR "/resources/pages/") + name).c_str()), 1);
        EXPECT_TRUE(stubs::messageBoxes.empty());
        int paper = 0;
        for (int i = 0; i < PAGE_BYTES; ++i) paper += lpDib[i] == PIXEL_PAPER;
        // A drawing is mostly paper, so a page read with paper and line art swapped would fail
        // here.
        EXPECT_GT(paper, PAGE_BYTES / 2);
    }
}

}  // namespace
