// Block transfers and DIB drawing, clipped to source, destination and the
// screen DC's clip rectangles.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "canvas.h"
#include "gdi/gdi_internal.h"

namespace {

constexpr COLORREF kPaper = RGB(1, 2, 3);

// A distinct colour for every pixel of a source picture.
COLORREF Numbered(int x, int y) { return RGB(10 + x, 20 + y, 200); }

void Number(Canvas& c) {
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) SetPixel(c.dc, x, y, Numbered(x, y));
}

TEST(GdiBlits, BitBltIsClippedAtEveryEdge) {
    struct Case {
        int x, y, cx, cy, sx, sy;
    };
    // Destination and source are both 6 x 5; each case runs past one or more edges.
    const Case cases[] = {
        {1, 1, 3, 2, 2, 2},     // inside both
        {-2, 1, 4, 2, 0, 0},    // past the destination's left edge
        {4, 3, 5, 5, 0, 0},     // past its right and bottom edges
        {1, -3, 3, 5, 1, 0},    // past its top edge
        {0, 0, 4, 4, -2, -1},   // source begins before its left and top edges
        {0, 0, 6, 5, 3, 2},     // source runs past its right and bottom edges
        {-1, -1, 8, 7, -1, -1}, // everything at once
    };
    Canvas source(6, 5);
    Number(source);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.cx << "x" << c.cy << " from " << c.sx
                                        << "," << c.sy);
        Canvas dest(6, 5, kPaper);
        EXPECT_TRUE(BitBlt(dest.dc, c.x, c.y, c.cx, c.cy, source.dc, c.sx, c.sy, SRCCOPY));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                int fx = x - c.x + c.sx, fy = y - c.y + c.sy;
                bool copied = x >= c.x && x < c.x + c.cx && y >= c.y && y < c.y + c.cy && fx >= 0 && fx < 6 &&
                              fy >= 0 && fy < 5;
                EXPECT_EQ(dest.At(x, y), copied ? Numbered(fx, fy) : kPaper) << "at " << x << "," << y;
            }
    }
}

// A picture moved within its own surface, in every direction, arrives whole:
// no row or column is read after the move has written over it.
TEST(GdiBlits, BitBltWithinOneSurfaceMovesWithoutSmearing) {
    const POINT moves[] = {{0, 2}, {0, -2}, {2, 0}, {-2, 0}, {1, 1}, {-1, -1}};
    for (const POINT& m : moves) {
        SCOPED_TRACE(testing::Message() << "by " << m.x << "," << m.y);
        Canvas c(6, 5);
        Number(c);
        EXPECT_TRUE(BitBlt(c.dc, m.x, m.y, 6, 5, c.dc, 0, 0, SRCCOPY));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                int fx = x - m.x, fy = y - m.y;
                bool moved = fx >= 0 && fx < 6 && fy >= 0 && fy < 5;
                EXPECT_EQ(c.At(x, y), moved ? Numbered(fx, fy) : Numbered(x, y)) << "at " << x << "," << y;
            }
    }
}

TEST(GdiBlits, RopsWithoutSourceAndUnsupportedRops) {
    Canvas dest(4, 4, kPaper);
    EXPECT_TRUE(BitBlt(dest.dc, 2, -1, 5, 2, nullptr, 0, 0, WHITENESS));
    EXPECT_EQ(dest.At(2, 0), RGB(255, 255, 255));
    EXPECT_EQ(dest.At(3, 0), RGB(255, 255, 255));
    EXPECT_EQ(dest.At(1, 0), kPaper);
    EXPECT_EQ(dest.At(2, 1), kPaper);
    EXPECT_TRUE(BitBlt(dest.dc, 0, 3, 1, 1, nullptr, 0, 0, BLACKNESS));
    EXPECT_EQ(dest.At(0, 3), RGB(0, 0, 0));
    EXPECT_FALSE(BitBlt(dest.dc, 0, 0, 4, 4, dest.dc, 0, 0, 0x00330008 /* NOTSRCCOPY */));
    EXPECT_FALSE(BitBlt(dest.dc, 0, 0, 4, 4, nullptr, 0, 0, SRCCOPY)) << "SRCCOPY needs a source";
    EXPECT_EQ(dest.At(1, 1), kPaper);
}

TEST(GdiBlits, StretchBltByWholeFactorReplicatesPixels) {
    Canvas source(3, 2);
    Number(source);
    Canvas dest(9, 6, kPaper);
    EXPECT_TRUE(StretchBlt(dest.dc, 0, 0, 9, 6, source.dc, 0, 0, 3, 2, SRCCOPY));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(dest.At(x, y), Numbered(x / 3, y / 3)) << x << "," << y;
}

// Shrinking and scaling by a broken factor take the source pixel under each
// destination pixel's centre, along both axes: nothing shifts towards the
// top left, and the last row and column are not lost.
TEST(GdiBlits, StretchBltByBrokenFactorsSamplesPixelCentres) {
    struct Case {
        int from, to;
        std::vector<int> taken;  // the source column (and row) of each destination one
    };
    const Case cases[] = {
        {4, 2, {1, 3}},
        {5, 2, {1, 3}},
        {3, 2, {0, 2}},
        {2, 3, {0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        Canvas source(c.from, c.from);
        Number(source);
        Canvas dest(c.to, c.to, kPaper);
        EXPECT_TRUE(StretchBlt(dest.dc, 0, 0, c.to, c.to, source.dc, 0, 0, c.from, c.from, SRCCOPY));
        for (int y = 0; y < c.to; ++y)
            for (int x = 0; x < c.to; ++x)
                EXPECT_EQ(dest.At(x, y), Numbered(c.taken[size_t(x)], c.taken[size_t(y)])) << x << "," << y;
    }
}

// An 8-bit DIB with a grey-level colour table: index i is RGB(i, i, i).
struct GreyDib {
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    std::vector<uint8_t> bits;
    GreyDib(int width, int height, int bitCount = 8) {
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = width;
        info.header.biHeight = height;
        info.header.biPlanes = 1;
        info.header.biBitCount = WORD(bitCount);
        for (int i = 0; i < 256; ++i) info.colours[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
        int rows = height < 0 ? -height : height;
        bits.assign(size_t((width * bitCount + 31) / 32 * 4) * rows, 0);
    }
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(&info); }
};

COLORREF Grey(int i) { return RGB(i, i, i); }

TEST(GdiBlits, StretchDIBitsPutsTheFirstRowOfABottomUpDibAtTheBottom) {
    GreyDib dib(4, 3);  // stride 4
    for (size_t i = 0; i < dib.bits.size(); ++i) dib.bits[i] = uint8_t(i + 1);
    Canvas dest(6, 5, kPaper);
    EXPECT_EQ(StretchDIBits(dest.dc, 1, 1, 4, 3, 0, 0, 4, 3, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY), 3);
    EXPECT_EQ(dest.At(1, 3), Grey(1)) << "first byte at the bottom left";
    EXPECT_EQ(dest.At(4, 3), Grey(4));
    EXPECT_EQ(dest.At(1, 1), Grey(9)) << "last row at the top";
    EXPECT_EQ(dest.At(0, 1), kPaper);
    EXPECT_EQ(dest.At(1, 4), kPaper);

    // A top-down DIB starts at the top; a source rectangle of a bottom-up
    // DIB is measured from its lower left corner.
    dib.info.header.biHeight = -3;
    EXPECT_EQ(StretchDIBits(dest.dc, 1, 1, 4, 3, 0, 0, 4, 3, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY), 3);
    EXPECT_EQ(dest.At(1, 1), Grey(1));
    dib.info.header.biHeight = 3;
    Canvas small(2, 1, kPaper);
    StretchDIBits(small.dc, 0, 0, 2, 1, 1, 1, 2, 1, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(small.At(0, 0), Grey(6));
    EXPECT_EQ(small.At(1, 0), Grey(7));

    // Doubling replicates, the source clipped to the DIB.
    Canvas big(10, 2, kPaper);
    StretchDIBits(big.dc, 0, 0, 10, 2, 0, 2, 5, 1, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(big.At(x, 1), Grey(9 + x / 2)) << x;
    EXPECT_EQ(big.At(8, 0), kPaper) << "column 4 lies outside the DIB";

    EXPECT_EQ(StretchDIBits(dest.dc, 0, 0, 4, 3, 0, 0, 4, 3, dib.bits.data(), dib.Info(), DIB_PAL_COLORS, SRCCOPY), 0);
}

TEST(GdiBlits, OneBitDibUsesItsColourTable) {
    GreyDib dib(10, -1, 1);
    dib.info.colours[0] = {0, 0, 255, 0};    // red
    dib.info.colours[1] = {255, 0, 0, 0};    // blue
    dib.bits[0] = 0xA5;                      // 1010 0101
    dib.bits[1] = 0x80;                      // 10
    Canvas dest(10, 1, kPaper);
    SetDIBitsToDevice(dest.dc, 0, 0, 10, 1, 0, 0, 0, 1, dib.bits.data(), dib.Info(), DIB_RGB_COLORS);
    const int expected[10] = {1, 0, 1, 0, 0, 1, 0, 1, 1, 0};
    for (int x = 0; x < 10; ++x) EXPECT_EQ(dest.At(x, 0), expected[x] ? RGB(0, 0, 255) : RGB(255, 0, 0)) << x;
}

TEST(GdiBlits, SetDIBitsToDeviceDrawsOnlyTheScanLinesHandedOver) {
    GreyDib dib(4, 4);
    for (size_t i = 0; i < dib.bits.size(); ++i) dib.bits[i] = uint8_t(100 + i / 4);  // grey 100 + row from bottom
    // Hand over scan lines 2 and 3 only (the upper half), starting at their bytes.
    Canvas dest(4, 4, kPaper);
    EXPECT_EQ(SetDIBitsToDevice(dest.dc, 0, 0, 4, 4, 0, 0, 2, 2, dib.bits.data() + 8, dib.Info(), DIB_RGB_COLORS),
              2);
    EXPECT_EQ(dest.At(0, 0), Grey(103));
    EXPECT_EQ(dest.At(3, 1), Grey(102));
    EXPECT_EQ(dest.At(0, 2), kPaper);
    EXPECT_EQ(dest.At(0, 3), kPaper);

    // The lower half of the image drawn one row lower: source rows 0..1 from the bottom.
    Canvas lower(4, 3, kPaper);
    SetDIBitsToDevice(lower.dc, 0, 1, 4, 2, 0, 0, 0, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS);
    EXPECT_EQ(lower.At(0, 0), kPaper);
    EXPECT_EQ(lower.At(0, 1), Grey(101));
    EXPECT_EQ(lower.At(0, 2), Grey(100));
}

TEST(GdiBlits, ScreenDcIsClippedToItsRectanglesAndMarksWhatItDraws) {
    host::Rect ignored;
    while (gdi::TakeDirty(ignored)) {}
    uint32_t* screen = gdi::ScreenPixels();
    std::fill(screen, screen + 800 * 600, 0x010203u);

    // Two overlapping rectangles; logical (0, 0) at screen (100, 50).
    HDC dc = gdi::CreateScreenDC(100, 50, {{100, 50, 110, 60}, {105, 55, 120, 58}});
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    RECT all{-50, -50, 100, 100};
    FillRect(dc, &all, brush);
    DeleteObject(brush);

    auto at = [&](int x, int y) { return screen[y * 800 + x]; };
    EXPECT_EQ(at(100, 50), 0xFF0000u);
    EXPECT_EQ(at(109, 59), 0xFF0000u);
    EXPECT_EQ(at(119, 57), 0xFF0000u);
    EXPECT_EQ(at(110, 50), 0x010203u);
    EXPECT_EQ(at(119, 58), 0x010203u);
    EXPECT_EQ(at(99, 50), 0x010203u);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 15, 0), CLR_INVALID) << "outside the clip";

    host::Rect dirty;
    ASSERT_TRUE(gdi::TakeDirty(dirty));
    EXPECT_EQ(dirty.left, 100);
    EXPECT_EQ(dirty.top, 50);
    EXPECT_EQ(dirty.right, 120);
    EXPECT_EQ(dirty.bottom, 60);
    EXPECT_FALSE(gdi::TakeDirty(dirty));

    // Reading the screen marks nothing; a DC with no clip draws nothing.
    GetPixel(dc, 1, 1);
    EXPECT_FALSE(gdi::TakeDirty(dirty));
    gdi::DeleteScreenDC(dc);
    HDC hidden = gdi::CreateScreenDC(0, 0, {});
    EXPECT_TRUE(BitBlt(hidden, 0, 0, 800, 600, nullptr, 0, 0, WHITENESS));
    EXPECT_EQ(at(0, 0), 0x010203u);
    EXPECT_FALSE(gdi::TakeDirty(dirty));
    gdi::DeleteScreenDC(hidden);
}

}  // namespace
