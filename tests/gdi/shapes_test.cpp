// Filled shapes, brushes and pens, and blending ARGB pictures.
#include <windows.h>

#include <gtest/gtest.h>

#include "canvas.h"
#include "gdi/gdi_internal.h"

namespace {

// Draws shapes and an ARGB picture on small canvases, then checks single pixels and counts of one
// colour. The shape tests start from this paper colour, which none of their pens or brushes use,
// so an untouched pixel can be told from a drawn one.
constexpr COLORREF kPaper = RGB(1, 2, 3);

// Counts the pixels of one colour.
int CountOf(const Canvas& c, COLORREF colour) {
    int n = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) n += c.At(x, y) == colour;
    return n;
}

TEST(GdiShapes, PolygonWithPenCoversItsCornersAndWithoutExcludesRightAndBottom) {
    const POINT block[] = {{1, 1}, {6, 1}, {6, 4}, {1, 4}};
    Canvas framed(10, 8, kPaper);
    SelectObject(framed.dc, GetStockObject(BLACK_PEN));
    SelectObject(framed.dc, GetStockObject(BLACK_BRUSH));
    EXPECT_TRUE(Polygon(framed.dc, block, 4));
    // The outline includes its corner points, so columns 1 to 6 and rows 1 to 4 are black: 24
    // pixels. The exclusive right side of the ink is therefore 7.
    EXPECT_EQ(CountOf(framed, RGB(0, 0, 0)), 6 * 4) << "a black block of 6 x 4 pixels";
    EXPECT_EQ(framed.Ink(kPaper).right, 7);

    Canvas filled(10, 8, kPaper);
    SelectObject(filled.dc, GetStockObject(NULL_PEN));
    SelectObject(filled.dc, GetStockObject(BLACK_BRUSH));
    Polygon(filled.dc, block, 4);
    // With no outline the fill stops before the right and bottom edges, leaving columns 1 to 5 and
    // rows 1 to 3: 15 pixels.
    EXPECT_EQ(CountOf(filled, RGB(0, 0, 0)), 5 * 3);
    EXPECT_EQ(filled.At(1, 1), RGB(0, 0, 0));
    EXPECT_EQ(filled.At(6, 1), kPaper);
}

TEST(GdiShapes, PolygonFillFollowsTheAlternateRule) {
    // A five-pointed star drawn in one stroke: its centre is crossed twice, so stays empty.
    const POINT star[] = {{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}};
    Canvas c(41, 40, kPaper);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    Polygon(c.dc, star, 5);
    // Going right from (20, 22), a line crosses two edges, near x = 27 and x = 29. An even count
    // is outside. From (20, 6) it crosses one, near x = 22, so that point is filled.
    EXPECT_EQ(c.At(20, 22), kPaper) << "centre";
    EXPECT_EQ(c.At(20, 6), RGB(0, 0, 0)) << "top point";
    EXPECT_EQ(c.At(4, 15), RGB(0, 0, 0)) << "left point";
}

TEST(GdiShapes, RectangleEllipseAndFillRect) {
    Canvas c(12, 10, kPaper);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ oldPen = SelectObject(c.dc, red);
    HGDIOBJ oldBrush = SelectObject(c.dc, blue);
    EXPECT_EQ(SelectObject(c.dc, red), red);
    Rectangle(c.dc, 1, 1, 6, 5);
    EXPECT_EQ(c.At(1, 1), RGB(255, 0, 0));
    // Right 6 and bottom 5 are exclusive, so the last pixel of the border is (5, 4).
    EXPECT_EQ(c.At(5, 4), RGB(255, 0, 0));
    EXPECT_EQ(c.At(3, 2), RGB(0, 0, 255));
    EXPECT_EQ(c.At(6, 1), kPaper);
    EXPECT_EQ(c.At(1, 5), kPaper);

    c.Fill(kPaper);
    Ellipse(c.dc, 0, 0, 12, 10);
    EXPECT_EQ(c.At(6, 5), RGB(0, 0, 255)) << "centre";
    EXPECT_EQ(c.At(0, 5), RGB(255, 0, 0)) << "left edge";
    EXPECT_EQ(c.At(6, 0), RGB(255, 0, 0)) << "top edge";
    EXPECT_EQ(c.At(0, 0), kPaper) << "corner";
    EXPECT_EQ(c.At(11, 9), kPaper) << "corner";

    RECT r{2, 2, 4, 4};
    c.Fill(kPaper);
    EXPECT_TRUE(FillRect(c.dc, &r, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))));
    EXPECT_EQ(CountOf(c, kPaper), 12 * 10) << "the null brush fills nothing";
    FillRect(c.dc, &r, blue);
    EXPECT_EQ(CountOf(c, RGB(0, 0, 255)), 4);

    // Deleting a selected pen leaves the DC drawing with it.
    EXPECT_TRUE(DeleteObject(red));
    // Without a fill only the pen shows, so (1, 1), the middle of the 3 x 3 frame, must stay
    // paper.
    SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    c.Fill(kPaper);
    Rectangle(c.dc, 0, 0, 3, 3);
    EXPECT_EQ(c.At(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(c.At(1, 1), kPaper);
    SelectObject(c.dc, oldPen);
    SelectObject(c.dc, oldBrush);
    DeleteObject(blue);
}

TEST(GdiShapes, DrawArgbBlendsStraightAlpha) {
    Canvas c(4, 1, RGB(0, 0, 0));
    const uint32_t picture[4] = {0x00FFFFFF, 0xFFFF0000, 0x80FFFFFF, 0xFF00FF00};
    // Starting at x = -1 puts picture[1] at column 0 and leaves column 3 black.
    gdi::DrawArgb(c.dc, -1, 0, 4, 1, picture);  // the first pixel falls outside
    EXPECT_EQ(c.At(0, 0), RGB(255, 0, 0));
    // The colour is not premultiplied: white at alpha 0x80 over black gives 255 * 128 / 255 = 128.
    EXPECT_EQ(c.At(1, 0), RGB(128, 128, 128));
    EXPECT_EQ(c.At(2, 0), RGB(0, 255, 0));
    EXPECT_EQ(c.At(3, 0), RGB(0, 0, 0));
}

}  // namespace
