// Fonts and text: placement, background modes, faces and sizes, wrapping and prefixes.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "canvas.h"

namespace {

// Text is drawn into a fresh Canvas and checked by its pixels: the rectangle the ink covers,
// counts of matching pixels, or one pixel. Arial makes the fonts, and Draw sets font, mode and
// colour on the canvas's DC before it draws. Tests of line breaking and prefixes also call
// DrawTextA with DT_CALCRECT and check the height it returns, with GetTextExtentPoint32A as the
// yardstick.
HFONT Arial(int height, const char* face = "arial") {
    return CreateFontA(height, 0, 0, 0, 0, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
}

// The game's font sets create their fonts during static construction.
HFONT fontBeforeMain = Arial(-13);

constexpr COLORREF kWhite = RGB(255, 255, 255), kGreen = RGB(0, 255, 0);

// Draws `text` in black on a white canvas with the given font.
void Draw(Canvas& c, HFONT font, const char* text, RECT r, UINT format, int mode = TRANSPARENT) {
    SelectObject(c.dc, font);
    SetBkMode(c.dc, mode);
    SetTextColor(c.dc, RGB(0, 0, 0));
    // The -1 makes DrawTextA read up to the terminating null. The rectangle is this function's own
    // copy, so the caller's stays as it was.
    DrawTextA(c.dc, text, -1, &r, format);
}

TEST(GdiText, FontCreatedBeforeMainDraws) {
    ASSERT_NE(fontBeforeMain, nullptr);
    Canvas c(60, 20);
    Draw(c, fontBeforeMain, "Hi", {0, 0, 60, 20}, DT_SINGLELINE);
    RECT ink = c.Ink(kWhite);
    EXPECT_LT(ink.left, ink.right);
    DeleteObject(fontBeforeMain);
}

TEST(GdiText, CentredTextLandsInsideItsRectangle) {
    HFONT font = Arial(-16);
    Canvas c(200, 60);
    RECT box{20, 10, 180, 50};
    // DT_VCENTER takes effect only together with DT_SINGLELINE.
    Draw(c, font, "Hello", box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    RECT ink = c.Ink(kWhite);
    ASSERT_LT(ink.left, ink.right);
    EXPECT_GE(ink.left, box.left);
    EXPECT_LE(ink.right, box.right);
    EXPECT_GE(ink.top, box.top);
    EXPECT_LE(ink.bottom, box.bottom);
    // Compares the two side margins: ink from 75 to 125 would leave 55 on each side. The check
    // downwards allows one pixel more, as the whole cell is centred and "Hello" has no descender
    // to fill its lower part.
    EXPECT_NEAR(ink.left - box.left, box.right - ink.right, 4) << "centred across";
    EXPECT_NEAR(ink.top - box.top, box.bottom - ink.bottom, 5) << "centred down";
    DeleteObject(font);
}

// Black blended over green lowers only the green channel, so smoothed edges pass too, while any
// white from the background colour fails.
bool IsPureGreenOrDarker(COLORREF c) { return GetRValue(c) == 0 && GetBValue(c) == 0; }
bool IsWhite(COLORREF c) { return c == RGB(255, 255, 255); }

TEST(GdiText, TransparentLeavesTheBackgroundAndOpaqueFillsTheCell) {
    HFONT font = Arial(-16);
    Canvas c(100, 30, kGreen);
    SetBkColor(c.dc, kWhite);
    Draw(c, font, "Text", {0, 0, 100, 30}, DT_SINGLELINE);
    EXPECT_EQ(c.Count(IsPureGreenOrDarker), 100 * 30) << "only text pixels changed, blended over green";
    // An untouched green canvas would pass the count above, so ink is asked for separately.
    EXPECT_NE(c.Ink(kGreen).left, 100) << "something was drawn";

    c.Fill(kGreen);
    // The white set with SetBkColor is still the background colour here; only the mode differs
    // from the first drawing.
    Draw(c, font, "Text", {0, 0, 100, 30}, DT_SINGLELINE, OPAQUE);
    EXPECT_GT(c.Count(IsWhite), 100) << "the cell is filled with the background colour";
    EXPECT_EQ(c.At(99, 29), kGreen) << "outside the cell";
    DeleteObject(font);
}

// Dark pixels of a word in a font.
int InkCount(HFONT font, const char* text) {
    Canvas c(120, 40);
    Draw(c, font, text, {2, 2, 120, 40}, DT_SINGLELINE | DT_NOPREFIX);
    // Counts a pixel only when it is more than halfway to black, so faint edges add nothing.
    return c.Count([](COLORREF p) { return GetGValue(p) < 128; });
}

TEST(GdiText, BoldFaceNameGivesBoldStrokes) {
    HFONT regular = Arial(-16), bold = Arial(-16, "arial bold"), heavy = CreateFontA(
        -16, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "arial");
    int plain = InkCount(regular, "Illi");
    // Multiplying before dividing keeps the integer rounding small: 40 plain pixels ask for more
    // than 52. The upright strokes of "Illi" make the weight show in the count.
    EXPECT_GT(InkCount(bold, "Illi"), plain * 13 / 10);
    EXPECT_EQ(InkCount(heavy, "Illi"), InkCount(bold, "Illi")) << "weight 700 picks the same face";
    DeleteObject(regular);
    DeleteObject(bold);
    DeleteObject(heavy);
}

TEST(GdiText, NegativeHeightIsTheCharacterHeight) {
    // With the tolerances below, -16 allows an H 11 or 12 pixels tall (11.04) and a cell of 18
    // (17.87); -32 allows 22 or 23 (22.08) and a cell of 36 (35.74).
    for (int height : {-16, -32}) {
        HFONT font = Arial(height);
        Canvas c(80, 60);
        Draw(c, font, "H", {5, 5, 80, 60}, DT_SINGLELINE);
        RECT ink = c.Ink(kWhite);
        // The capital height of the face is 0.69 of the character height.
        EXPECT_NEAR(ink.bottom - ink.top, -height * 0.69, 1.0) << height;
        SIZE size;
        SelectObject(c.dc, font);
        GetTextExtentPoint32A(c.dc, "H", 1, &size);
        // The cell covers the face's ascent and descent, 1.117 of the character height.
        EXPECT_NEAR(size.cy, -height * 1.117, 0.5) << "cell height " << height;
        DeleteObject(font);
    }
    HFONT cell = Arial(20);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, cell);
    SIZE size;
    GetTextExtentPoint32A(dc, "H", 1, &size);
    EXPECT_EQ(size.cy, 20) << "a positive height is the cell height";
    DeleteDC(dc);
    DeleteObject(cell);
}

TEST(GdiText, WordBreakCalcRectAndPrefixes) {
    HFONT font = Arial(-13);
    Canvas c(200, 100);
    SelectObject(c.dc, font);
    SIZE one;
    // This call gives & no special meaning, so it measures all three characters as they stand.
    GetTextExtentPoint32A(c.dc, "A&B", 3, &one);
    int line = one.cy;

    // DT_CALCRECT draws nothing but rewrites the rectangle, so r is set afresh before each call.
    RECT r{0, 0, 1000, 0};
    EXPECT_EQ(DrawTextA(c.dc, "A&&B", -1, &r, DT_CALCRECT | DT_SINGLELINE), line);
    EXPECT_EQ(r.right, one.cx) << "&& shows one &";

    r = {0, 0, 1000, 0};
    // "\r\n" has to count as one break; taken as two it would give four lines.
    EXPECT_EQ(DrawTextA(c.dc, "one\ntwo\r\nthree", -1, &r, DT_CALCRECT), 3 * line);

    SIZE word;
    GetTextExtentPoint32A(c.dc, "one two", 7, &word);
    // Two pixels more than "one two" needs, so "three" has to go to the second line.
    r = {0, 0, word.cx + 2, 0};
    EXPECT_EQ(DrawTextA(c.dc, "one two three", -1, &r, DT_CALCRECT | DT_WORDBREAK), 2 * line) << "one two / three";
    // Neither word fits into 5 pixels, yet without DT_EDITCONTROL lines break only between words:
    // two lines, not one per letter.
    r = {0, 0, 5, 0};
    EXPECT_EQ(DrawTextA(c.dc, "one two", -1, &r, DT_CALCRECT | DT_WORDBREAK), 2 * line) << "overlong words";

    // "&x" underlines x: same width, more ink, below the letters.
    Canvas plain(60, 30), marked(60, 30);
    Draw(plain, font, "x", {0, 0, 60, 30}, DT_SINGLELINE);
    Draw(marked, font, "&x", {0, 0, 60, 30}, DT_SINGLELINE);
    RECT a = plain.Ink(kWhite), b = marked.Ink(kWhite);
    // x has no descender, so ink further down can only be the underline, which may also reach past
    // the letter on both sides.
    EXPECT_GT(b.bottom, a.bottom);
    EXPECT_LE(b.left, a.left);
    EXPECT_GE(b.right, a.right);
    DeleteObject(font);
}

// With DT_EDITCONTROL a word wider than the line is broken, as an edit
// control shows it, and every character is still drawn.
TEST(GdiText, EditControlBreaksAWordWiderThanTheLine) {
    HFONT font = Arial(-13);
    const char* word = "/home/someone/.local/share/quillon";
    Canvas c(400, 200);
    SelectObject(c.dc, font);
    SIZE whole;
    GetTextExtentPoint32A(c.dc, word, int(strlen(word)), &whole);
    // Rounding down means three lines are the least that can hold the word. Breaks fall between
    // characters and may leave room unused, so the height below is a minimum.
    const int width = whole.cx / 3;
    RECT r{0, 0, width, 0};
    EXPECT_GE(DrawTextA(c.dc, word, -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL), 3 * whole.cy);
    EXPECT_LE(r.right, width);

    auto notWhite = [](COLORREF colour) { return colour != kWhite; };
    Canvas oneLine(400, 200), broken(400, 200);
    Draw(oneLine, font, word, {0, 0, 400, 200}, DT_SINGLELINE);
    Draw(broken, font, word, {0, 0, width, 200}, DT_WORDBREAK | DT_EDITCONTROL);
    EXPECT_LE(broken.Ink(kWhite).right, width);
    // A lost or cut character would lower the count, wherever the lines break.
    EXPECT_EQ(broken.Count(notWhite), oneLine.Count(notWhite)) << "each character drawn, none cut";
    DeleteObject(font);
}

TEST(GdiText, TextIsClippedToItsRectangle) {
    HFONT font = Arial(-16);
    Canvas c(200, 40);
    // The text is wider than the 30 pixels it gets, and the canvas goes on to 200, so anything
    // drawn past the edge would show. Clipping is the default without DT_NOCLIP.
    Draw(c, font, "Wide words here", {10, 5, 40, 30}, DT_SINGLELINE);
    RECT ink = c.Ink(kWhite);
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 40);
    DeleteObject(font);
}

}  // namespace
