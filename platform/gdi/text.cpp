// Text: TextOutA, GetTextExtentPoint32A and DrawTextA, antialiased in the
// DC's text colour.
#include <climits>
#include <cstring>
#include <string>
#include <utility>

#include "gdi/dc.h"
#include "gdi/fonts.h"

namespace gdi {
namespace {

// Halved limits keep the arithmetic in range: right minus left is exactly INT_MAX.
constexpr host::Rect kNoClip{INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2};

// Bytes are unsigned so that characters above 127 do not turn into negative glyph numbers.
int TextWidth(FontInstance& font, const unsigned char* s, int n) {
    int width = 0;
    for (int i = 0; i < n; ++i) width += font.GlyphOf(s[i]).advance;
    return width;
}

// Draws n characters with the top of their cells at logical (x, y), also
// clipped to `clip` (surface coordinates). `underlined` marks characters to
// underline (the prefixed ones of DrawTextA); may be null.
void DrawRun(const DeviceContext& dc, int x, int y, const unsigned char* s, int n, const uint8_t* underlined,
             const host::Rect& clip) {
    FontInstance* font = dc.font.Instance();
    if (!font || n <= 0) return;
    host::Rect cell = ToSurface(dc, x, y, x + TextWidth(*font, s, n), y + font->Height());
    // The background of the whole run is laid before the first glyph. Glyphs are blended into it,
    // and one that reaches past its own advance would be cut off if its neighbour's background
    // came later.
    if (dc.bkMode == OPAQUE) FillArea(dc, Intersect(cell, clip), ToPixel(dc.bkColor));

    uint32_t colour = ToPixel(dc.textColor);
    int penX = cell.left, baseline = cell.top + font->Ascent();
    // The offset marks the middle of the underline: offset 2 and thickness 3 give rows baseline +
    // 1 to baseline + 3.
    int underlineTop = baseline + font->UnderlineOffset() - font->UnderlineThickness() / 2;
    for (int i = 0; i < n; ++i) {
        const Glyph& g = font->GlyphOf(s[i]);
        // g.top counts upwards from the baseline and g.left sideways from the pen, so the box may
        // stick out of the character's advance.
        host::Rect box{penX + g.left, baseline - g.top, penX + g.left + g.width, baseline - g.top + g.height};
        ForEachVisible(dc, Intersect(box, clip), [&](const host::Rect& piece, const Surface& surface) {
            for (int py = piece.top; py < piece.bottom; ++py) {
                // Indexed from the unclipped box, so that a clipped piece reads the coverage that
                // belongs to it.
                const uint8_t* cover = g.coverage.data() + size_t(py - box.top) * g.width + (piece.left - box.left);
                uint32_t* d = surface.pixels + size_t(py) * surface.width + piece.left;
                for (int j = 0; j < piece.right - piece.left; ++j) {
                    if (cover[j]) d[j] = Blend(d[j], colour, cover[j]);
                }
            }
        });
        if (dc.font.underline || (underlined && underlined[i])) {
            // Spans the advance rather than the glyph's box, so the underlines of neighbouring
            // characters join up.
            host::Rect line{penX, underlineTop, penX + g.advance, underlineTop + font->UnderlineThickness()};
            FillArea(dc, Intersect(line, clip), colour);
        }
        penX += g.advance;
    }
}

// A range of the text after DrawTextA has taken the prefixes out; it indexes the text, the
// underline marks and the pen positions alike.
struct Line {
    int start, length;
};

// Breaks [start, end) of a paragraph into lines no wider than `width` at
// spaces. A word wider than that keeps a line of its own, or, with
// breakWords (as an edit control shows text), is broken after its last
// character that fits, at least one a line.
void WrapParagraph(const std::string& text, const std::vector<int>& x, int start, int end, int width,
                   bool breakWords, std::vector<Line>& lines) {
    // x holds the pen position before each character, plus one final entry. The loop runs at least
    // once, so an empty paragraph still yields an empty line. With characters 10 wide and width
    // 50, "ab cd ef" becomes "ab cd" and "ef".
    int pos = start;
    do {
        // The end of the last word that fitted; equal to pos while the line has none.
        int lineEnd = pos;
        for (int i = pos; i < end;) {
            int j = i;
            while (j < end && text[size_t(j)] == ' ') ++j;
            while (j < end && text[size_t(j)] != ' ') ++j;
            if (x[size_t(j)] - x[size_t(pos)] > width) {
                // The first word alone is too wide. With characters 10 wide and width 25 the line
                // takes two of them. The first is taken unmeasured, which guarantees progress
                // however narrow the width.
                if (lineEnd == pos && breakWords) {
                    lineEnd = pos + 1;
                    while (lineEnd < j && x[size_t(lineEnd + 1)] - x[size_t(pos)] <= width) ++lineEnd;
                }
                // Without breakWords an overlong first word falls through and is taken whole; the
                // next word then ends the line here.
                if (lineEnd != pos) break;
            }
            lineEnd = i = j;
        }
        int shownEnd = lineEnd;
        while (shownEnd > pos && text[size_t(shownEnd - 1)] == ' ') --shownEnd;
        lines.push_back({pos, shownEnd - pos});
        // Spaces at a break belong to neither line. Those at the start of the paragraph stay,
        // since only later lines get here.
        pos = lineEnd;
        while (pos < end && text[size_t(pos)] == ' ') ++pos;
    } while (pos < end);
}

}  // namespace
}  // namespace gdi

using namespace gdi;

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
    // Glyphs are blended into what lies beneath: a device without pixels cannot show them.
    const DeviceContext* dc = DrawingDC(hdc);
    if (!dc || !HasPixels(*dc)) return FALSE;
    if (!lpString || c < 0) return Failed(ERROR_INVALID_PARAMETER, FALSE);
    DrawRun(*dc, x, y, reinterpret_cast<const unsigned char*>(lpString), c, nullptr, kNoClip);
    return TRUE;
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl) {
    const DeviceContext* dc = FindDC(hdc);
    if (!dc) return FALSE;
    if (!lpString || c < 0 || !psizl) return Failed(ERROR_INVALID_PARAMETER, FALSE);
    // Without a font the extent is 0 by 0 and the call still succeeds.
    FontInstance* font = dc->font.Instance();
    psizl->cx = font ? TextWidth(*font, reinterpret_cast<const unsigned char*>(lpString), c) : 0;
    psizl->cy = font ? font->Height() : 0;
    return TRUE;
}

// Works in stages: take out the prefixes, measure, break into lines, then either report the size
// or draw. A negative count means that the text ends at its null.
int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) {
    const DeviceContext* dc = FindDC(hdc);
    if (!dc) return 0;
    if (!lpchText || !lprc) return Failed(ERROR_INVALID_PARAMETER, 0);
    int n = cchText < 0 ? int(std::strlen(lpchText)) : cchText;

    // "&x" shows x underlined and "&&" shows "&", unless DT_NOPREFIX.
    std::string text;
    std::vector<uint8_t> underlined;
    // text and underlined grow together, one mark for each character kept. "&File && x" becomes
    // "File & x" with the F marked; a lone "&" at the very end is dropped.
    for (int i = 0; i < n; ++i) {
        bool mark = false;
        if (lpchText[i] == '&' && !(format & DT_NOPREFIX)) {
            if (++i == n) break;
            mark = lpchText[i] != '&';
        }
        text.push_back(lpchText[i]);
        underlined.push_back(mark);
    }
    const auto* chars = reinterpret_cast<const unsigned char*>(text.data());

    FontInstance* font = dc->font.Instance();
    int lineHeight = font ? font->Height() : 0;
    // The width of any range is the difference of two entries: advances 6 and 8 give 0, 6, 14. The
    // extra entry lets a range end at the end of the text.
    std::vector<int> x(text.size() + 1, 0);  // pen position before each character
    for (size_t i = 0; i < text.size(); ++i) x[i + 1] = x[i] + (font ? font->GlyphOf(chars[i]).advance : 0);

    int width = lprc->right - lprc->left;
    std::vector<Line> lines;
    if (format & DT_SINGLELINE) {
        lines.push_back({0, int(text.size())});
    } else {
        int size = int(text.size());
        for (int start = 0;;) {
            int end = start;
            while (end < size && text[size_t(end)] != '\n') ++end;
            // The carriage return of a CR LF pair is left out of the line, so it is neither
            // measured nor drawn.
            int shownEnd = (end > start && text[size_t(end - 1)] == '\r') ? end - 1 : end;
            bool breakWords = (format & DT_EDITCONTROL) != 0;
            if (format & DT_WORDBREAK) WrapParagraph(text, x, start, shownEnd, width, breakWords, lines);
            else lines.push_back({start, shownEnd - start});
            if (end >= size) break;
            start = end + 1;
        }
    }

    int height = int(lines.size()) * lineHeight;
    // Only measures: left and top stay, right and bottom move to fit. It returns before the
    // drawing checks below, so a DC that cannot draw now can still measure.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const Line& l : lines) widest = std::max(widest, x[size_t(l.start + l.length)] - x[size_t(l.start)]);
        lprc->right = lprc->left + widest;
        lprc->bottom = lprc->top + height;
        return height;
    }

    if (!dc->ops->ready(*dc) || !HasPixels(*dc)) return 0;

    // Vertical placement applies to single lines only, as documented.
    int y = lprc->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y = lprc->top + (lprc->bottom - lprc->top - lineHeight) / 2;
        else if (format & DT_BOTTOM) y = lprc->bottom - lineHeight;
    }
    host::Rect clip = (format & DT_NOCLIP) ? kNoClip : ToSurface(*dc, lprc->left, lprc->top, lprc->right, lprc->bottom);
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        // Measured for each line, since centring and right alignment depend on it: a line of 40 in
        // a width of 100 starts 30 in.
        int lineWidth = x[size_t(l.start + l.length)] - x[size_t(l.start)];
        int left = lprc->left;
        if (format & DT_CENTER) left += (width - lineWidth) / 2;
        else if (format & DT_RIGHT) left = lprc->right - lineWidth;
        DrawRun(*dc, left, y + int(i) * lineHeight, chars + l.start, l.length, underlined.data() + l.start, clip);
    }
    // The distance from the rectangle's top to the bottom of the text: one line of height 10
    // centred in a height of 30 starts at 10 and returns 20.
    return (y - lprc->top) + height;
}
