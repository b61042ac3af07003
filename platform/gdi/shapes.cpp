// Filled shapes and single pixels: FillRect, Rectangle, Ellipse, Polygon,
// GetPixel, SetPixel, and blending ARGB pictures.
#include <algorithm>
#include <cmath>

#include "gdi/dc.h"

namespace gdi {
namespace {

// Takes surface coordinates. The bounds test protects the callers that index the pixels directly.
// The clip list counts for screen DCs only, and an empty list there hides everything.
bool IsVisible(const DeviceContext& dc, int x, int y) {
    Surface s = dc.ops->pixels(dc);
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return false;
    if (!dc.screen) return true;
    return std::any_of(dc.clip.begin(), dc.clip.end(),
                       [&](const host::Rect& c) { return Contains(c, x, y); });
}

void FillRow(const DeviceContext& dc, int y, int x0, int x1, uint32_t pixel) {
    FillArea(dc, {x0, y, x1, y + 1}, pixel);
}

// A hollow pen counts as width 0, so the inner figure equals the outer one and the whole of it
// goes to the brush.
int PenWidth(const DeviceContext& dc) { return dc.pen.hollow ? 0 : dc.pen.width; }

// The pixels of a row whose centres lie within half-width `half` of `centre`: [first, end).
void SpanAround(double centre, double half, int& first, int& end) {
    // Pixel i has its centre at i + 0.5. With centre 5 and half 2 this gives first = ceil(2.5) = 3
    // and end = floor(6.5) + 1 = 7, so pixels 3 to 6. A span that holds no centre comes out empty,
    // with first >= end.
    first = int(std::ceil(centre - half - 0.5));
    end = int(std::floor(centre + half - 0.5)) + 1;
}

// Half the width of an ellipse with radii (rx, ry) at vertical distance dy from its centre; < 0 outside.
double HalfWidth(double rx, double ry, double dy) {
    // The radii are tested before the division, since a thick pen can bring the inner ellipse's
    // radii to zero or below. With radii 10 and 5, dy = 3 gives 10 * sqrt(1 - 0.36) = 8.
    if (rx <= 0 || ry <= 0 || std::abs(dy) > ry) return -1;
    return rx * std::sqrt(1 - (dy / ry) * (dy / ry));
}

// One pen pixel of an outline, as wide as the pen.
void PlotPen(const DeviceContext& dc, int x, int y) {
    // An even width puts its extra pixel to the right and below: width 4 covers x - 1 to x + 2,
    // width 3 covers x - 1 to x + 1.
    int w = dc.pen.width, before = (w - 1) / 2;
    FillArea(dc, {x - before, y - before, x - before + w, y - before + w}, dc.pen.pixel);
}

// Bresenham's line in integers, with both end points drawn. dy is kept negative so that one error
// term serves every direction. From (0, 0) to (2, 1) it plots (0, 0), (1, 1) and (2, 1).
void Line(const DeviceContext& dc, int x0, int y0, int x1, int y1) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        PlotPen(dc, x0, y0);
        if (x0 == x1 && y0 == y1) return;
        // Taken once, before either step changes the error: both tests must judge the same value,
        // and both may pass, which makes a diagonal step.
        int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y0 += stepY;
        }
    }
}

}  // namespace

// Each source pixel carries its alpha in the top byte, and rows follow one another without
// padding. True means the arguments were accepted, even if clipping left nothing to draw.
bool DrawArgb(HDC hdc, int x, int y, int width, int height, const uint32_t* argb) {
    const DeviceContext* dc = DrawingDC(hdc);
    if (!dc || !HasPixels(*dc)) return false;
    if (!argb || width <= 0 || height <= 0) return Failed(ERROR_INVALID_PARAMETER, false);
    host::Rect area = ToSurface(*dc, x, y, x + width, y + height);
    ForEachVisible(*dc, area, [&](const host::Rect& piece, const Surface& s) {
        for (int py = piece.top; py < piece.bottom; ++py) {
            // Offsets count from the unclipped area, so a clipped piece still takes its own part
            // of the picture: with area.left 10 and piece.left 13, the row starts at source column
            // 3.
            const uint32_t* src = argb + size_t(py - area.top) * width + (piece.left - area.left);
            uint32_t* d = s.pixels + size_t(py) * s.width + piece.left;
            for (int i = 0; i < piece.right - piece.left; ++i) {
                unsigned alpha = src[i] >> 24;
                // Opaque pixels are copied with the alpha byte cleared, and pixels with alpha 0
                // leave the surface untouched.
                if (alpha == 255) d[i] = src[i] & 0xFFFFFF;
                else if (alpha) d[i] = Blend(d[i], src[i] & 0xFFFFFF, alpha);
            }
        }
    });
    return true;
}

}  // namespace gdi

using namespace gdi;

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    const DeviceContext* dc = DrawingDC(hDC);
    if (!dc) return 0;
    // The brush comes from the handle passed in, not from the one selected in the DC. A hollow one
    // paints nothing and still counts as success.
    const Brush* brush = FindBrush(hbr);
    if (!brush) return 0;
    if (!lprc) return Failed(ERROR_INVALID_PARAMETER, 0);
    if (!brush->style.hollow) {
        FillArea(*dc, ToSurface(*dc, lprc->left, lprc->top, lprc->right, lprc->bottom), brush->style.pixel);
    }
    return 1;
}

// The figure covers left..right-1 and top..bottom-1: an outline of the pen's
// width inside it, the rest filled with the brush.
BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    const DeviceContext* dc = DrawingDC(hdc);
    if (!dc) return FALSE;
    host::Rect outer = ToSurface(*dc, std::min(left, right), std::min(top, bottom), std::max(left, right),
                                 std::max(top, bottom));
    int w = PenWidth(*dc);
    host::Rect inner{outer.left + w, outer.top + w, outer.right - w, outer.bottom - w};
    // The pen leaves no interior when its two sides meet: 3 pixels across with a pen of 2 puts
    // inner.left beyond inner.right. The whole figure then takes the pen's colour.
    if (IsEmpty(inner)) {
        if (w) FillArea(*dc, outer, dc->pen.pixel);
        else if (!dc->brush.hollow) FillArea(*dc, outer, dc->brush.pixel);
        return TRUE;
    }
    if (!dc->brush.hollow) FillArea(*dc, inner, dc->brush.pixel);
    if (w) {
        uint32_t pen = dc->pen.pixel;
        // Top and bottom strips run the full width and the side strips only between them, so no
        // corner is painted twice.
        FillArea(*dc, {outer.left, outer.top, outer.right, inner.top}, pen);
        FillArea(*dc, {outer.left, inner.bottom, outer.right, outer.bottom}, pen);
        FillArea(*dc, {outer.left, inner.top, inner.left, inner.bottom}, pen);
        FillArea(*dc, {inner.right, inner.top, outer.right, inner.bottom}, pen);
    }
    return TRUE;
}

// The ellipse inscribed in the same figure; its outline is the ring between
// it and the ellipse one pen width smaller.
BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    const DeviceContext* dc = DrawingDC(hdc);
    if (!dc) return FALSE;
    host::Rect box = ToSurface(*dc, std::min(left, right), std::min(top, bottom), std::max(left, right),
                               std::max(top, bottom));
    // Halves matter here: a box from 0 to 5 has its centre at 2.5, the middle of pixel 2.
    double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    double rx = (box.right - box.left) / 2.0, ry = (box.bottom - box.top) / 2.0;
    int w = PenWidth(*dc);
    for (int y = box.top; y < box.bottom; ++y) {
        // Rows are sampled at their centres. In a 4 by 4 box at 0 with a pen of 1, row 1 has dy =
        // -0.5: the outer span is [0, 4) and the inner [1, 3), so the pen gets pixels 0 and 3 and
        // the brush 1 and 2.
        double dy = y + 0.5 - cy;
        double outerHalf = HalfWidth(rx, ry, dy);
        if (outerHalf < 0) continue;
        int x0, x1, i0 = 0, i1 = 0;
        SpanAround(cx, outerHalf, x0, x1);
        double innerHalf = HalfWidth(rx - w, ry - w, dy);
        if (innerHalf >= 0) SpanAround(cx, innerHalf, i0, i1);
        // i0 and i1 stay 0 where the inner ellipse does not reach this row, as at the top and
        // bottom of the ring; the pen then takes the whole span.
        if (i0 >= i1) {
            if (w) FillRow(*dc, y, x0, x1, dc->pen.pixel);
            else if (!dc->brush.hollow) FillRow(*dc, y, x0, x1, dc->brush.pixel);
            continue;
        }
        if (!dc->brush.hollow) FillRow(*dc, y, i0, i1, dc->brush.pixel);
        if (w) {
            FillRow(*dc, y, x0, i0, dc->pen.pixel);
            FillRow(*dc, y, i1, x1, dc->pen.pixel);
        }
    }
    return TRUE;
}

// Filled by the alternate (even-odd) rule, sampling at pixel centres so that
// right and bottom edges stay outside; then outlined with the pen.
BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt) {
    const DeviceContext* dc = DrawingDC(hdc);
    if (!dc) return FALSE;
    if (!apt || cpt < 2) return Failed(ERROR_INVALID_PARAMETER, FALSE);
    // Moved to surface coordinates in a copy, because the caller's points are const.
    std::vector<POINT> pts(apt, apt + cpt);
    for (POINT& p : pts) {
        p.x += dc->originX;
        p.y += dc->originY;
    }
    if (!dc->brush.hollow && cpt >= 3) {
        auto [low, high] = std::minmax_element(pts.begin(), pts.end(),
                                               [](const POINT& a, const POINT& b) { return a.y < b.y; });
        std::vector<double> crossings;
        for (int y = low->y; y < high->y; ++y) {
            double yc = y + 0.5;
            crossings.clear();
            for (int i = 0; i < cpt; ++i) {
                const POINT& a = pts[size_t(i)];
                const POINT& b = pts[size_t((i + 1) % cpt)];
                // Only an edge with its ends on different sides of the row's centre crosses it.
                // Horizontal edges drop out here, which keeps the division below from dividing by
                // zero. As yc lies halfway between integers, no vertex falls exactly on it.
                if ((yc >= a.y) == (yc >= b.y)) continue;
                crossings.push_back(a.x + (yc - a.y) * (b.x - a.x) / double(b.y - a.y));
            }
            std::sort(crossings.begin(), crossings.end());
            // A closed outline crosses a row an even number of times, so sorted crossings pair up
            // as entry and exit. Both round the same way: crossings at 2 and 5 fill pixels 2 to 4,
            // and figures sharing an edge do not overlap there.
            for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
                FillRow(*dc, y, int(std::ceil(crossings[i] - 0.5)), int(std::ceil(crossings[i + 1] - 0.5)),
                        dc->brush.pixel);
            }
        }
    }
    if (!dc->pen.hollow) {
        // The modulo joins the last point to the first. Two points have no inside to fill, but
        // still get their line.
        for (int i = 0; i < cpt; ++i) {
            const POINT& a = pts[size_t(i)];
            const POINT& b = pts[size_t((i + 1) % cpt)];
            Line(*dc, a.x, a.y, b.x, b.y);
        }
    }
    return TRUE;
}

// Reading goes through FindDC, not DrawingDC as in the drawing calls. A pixel that is clipped away
// gives CLR_INVALID just like one outside the surface.
COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
    const DeviceContext* dc = FindDC(hdc);
    if (!dc || !HasPixels(*dc)) return CLR_INVALID;
    x += dc->originX;
    y += dc->originY;
    if (!IsVisible(*dc, x, y)) return CLR_INVALID;
    Surface s = dc->ops->pixels(*dc);
    return ToColorRef(s.pixels[size_t(y) * s.width + x]);
}

// IsVisible wants surface coordinates, so the origin is added for it by hand, while ToSurface
// starts from the logical ones. The result is the colour asked for, not one read back from the
// surface.
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
    const DeviceContext* dc = DrawingDC(hdc);
    if (!dc || !HasPixels(*dc) || !IsVisible(*dc, x + dc->originX, y + dc->originY)) return CLR_INVALID;
    FillArea(*dc, ToSurface(*dc, x, y, x + 1, y + 1), ToPixel(color));
    return color;
}
