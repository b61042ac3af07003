// Block transfers: BitBlt, StretchBlt, StretchDIBits and SetDIBitsToDevice,
// all through one clipped, optionally scaled row copy.
#include <climits>
#include <cstring>

#include "gdi/dc.h"
#include "gdi/dib.h"
#include "gdi/printer.h"

namespace gdi {
namespace {

bool NeedsSource(DWORD rop) { return rop == SRCCOPY || rop == SRCPAINT || rop == SRCAND || rop == SRCINVERT; }
bool IsSupported(DWORD rop) { return NeedsSource(rop) || rop == PATCOPY || rop == BLACKNESS || rop == WHITENESS; }

// Combines n source pixels (none for ROPs without a source) into the destination.
void ApplyRop(uint32_t* d, const uint32_t* s, int n, DWORD rop, const BrushStyle& brush) {
    switch (rop) {
        case SRCCOPY: std::memmove(d, s, size_t(n) * sizeof(uint32_t)); break;
        case SRCPAINT: for (int i = 0; i < n; ++i) d[i] |= s[i]; break;
        case SRCAND: for (int i = 0; i < n; ++i) d[i] &= s[i]; break;
        case SRCINVERT: for (int i = 0; i < n; ++i) d[i] ^= s[i]; break;
        case PATCOPY: if (!brush.hollow) std::fill(d, d + n, brush.pixel); break;
        case BLACKNESS: std::fill(d, d + n, 0u); break;
        case WHITENESS: std::fill(d, d + n, 0xFFFFFFu); break;
    }
}

// Rows of a DC's surface, read in place.
struct SurfaceRows {
    Surface s;
    int Width() const { return s.width; }
    int FirstRow() const { return 0; }
    int EndRow() const { return s.height; }
    const uint32_t* Row(int y, int x, int, uint32_t*) const { return s.pixels + size_t(y) * s.width + x; }
};

// Work rows kept between calls, so that blits do not allocate once warm.
uint32_t* Scratch(std::vector<uint32_t>& buffer, int n) {
    if (buffer.size() < size_t(n)) buffer.resize(size_t(n));
    return buffer.data();
}

// The source position of each destination position along one axis, by
// nearest neighbour (sampling at pixel centres, so a whole factor replicates
// exactly). Trims the destination span [dst, dst + map.size()) to where the
// source lies within [lo, hi).
std::vector<int> NearestMap(int& dst, int dstLen, int src, int srcLen, int lo, int hi) {
    std::vector<int> map;
    int first = dst;
    for (int i = 0; i < dstLen; ++i) {
        int s = src + int((2 * int64_t(i) + 1) * srcLen / (2 * int64_t(dstLen)));
        if (s < lo) {
            ++first;
            continue;
        }
        if (s >= hi) break;
        map.push_back(s);
    }
    dst = first;
    return map;
}

// Transfers the source rectangle (sx, sy, sw, sh) of `src` (rows counted from
// the top) onto the destination rectangle `dest` (surface coordinates) of a
// DC, scaling when the sizes differ. `src` is null for ROPs without a source.
template <class Rows>
void Transfer(const DeviceContext& dc, host::Rect dest, const Rows* src, int sx, int sy, int sw, int sh, DWORD rop,
              bool sameSurface) {
    if (IsEmpty(dest)) return;
    int dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    thread_local std::vector<uint32_t> sourceRow, sampledRow;

    if (!src) {
        ForEachVisible(dc, dest, [&](const host::Rect& piece, const Surface& s) {
            for (int y = piece.top; y < piece.bottom; ++y) {
                ApplyRop(s.pixels + size_t(y) * s.width + piece.left, nullptr, piece.right - piece.left, rop,
                         dc.brush);
            }
        });
        return;
    }

    if (dw == sw && dh == sh) {
        // Unscaled: cut away what lies outside the source, then copy row by row.
        int cutLeft = std::max(0, -sx), cutTop = std::max(0, src->FirstRow() - sy);
        int cutRight = std::max(0, sx + sw - src->Width()), cutBottom = std::max(0, sy + sh - src->EndRow());
        dest = {dest.left + cutLeft, dest.top + cutTop, dest.right - cutRight, dest.bottom - cutBottom};
        sx += cutLeft;
        sy += cutTop;
        if (IsEmpty(dest)) return;
        // Moving down within one surface must read rows before they are overwritten.
        bool upward = sameSurface && sy < dest.top;
        ForEachVisible(dc, dest, [&](const host::Rect& piece, const Surface& s) {
            int n = piece.right - piece.left;
            int x = sx + (piece.left - dest.left);
            for (int i = 0; i < piece.bottom - piece.top; ++i) {
                int y = upward ? piece.bottom - 1 - i : piece.top + i;
                uint32_t* d = s.pixels + size_t(y) * s.width + piece.left;
                int row = sy + (y - dest.top);
                if (rop == SRCCOPY) {
                    // A DIB converts straight into the destination row.
                    const uint32_t* p = src->Row(row, x, n, d);
                    if (p != d) std::memmove(d, p, size_t(n) * sizeof(uint32_t));
                } else {
                    ApplyRop(d, src->Row(row, x, n, Scratch(sourceRow, n)), n, rop, dc.brush);
                }
            }
        });
        return;
    }

    int left = dest.left, top = dest.top;
    std::vector<int> columns = NearestMap(left, dw, sx, sw, 0, src->Width());
    std::vector<int> rows = NearestMap(top, dh, sy, sh, src->FirstRow(), src->EndRow());
    dest = {left, top, left + int(columns.size()), top + int(rows.size())};
    ForEachVisible(dc, dest, [&](const host::Rect& piece, const Surface& s) {
        int n = piece.right - piece.left;
        const int* col = columns.data() + (piece.left - dest.left);
        int x0 = col[0], span = col[n - 1] - x0 + 1;
        for (int y = piece.top; y < piece.bottom; ++y) {
            const uint32_t* p = src->Row(rows[size_t(y - dest.top)], x0, span, Scratch(sourceRow, span));
            uint32_t* d = s.pixels + size_t(y) * s.width + piece.left;
            uint32_t* out = rop == SRCCOPY ? d : Scratch(sampledRow, n);
            for (int i = 0; i < n; ++i) out[i] = p[col[i] - x0];
            if (out != d) ApplyRop(d, out, n, rop, dc.brush);
        }
    });
}

// A copy onto a printer DC: the source rectangle, cut to where the source
// has pixels, is recorded with its share of the destination.
template <class Rows>
BOOL RecordOnPrinter(HDC hdc, int x, int y, int dw, int dh, const Rows& src, int sx, int sy, int sw, int sh,
                     DWORD rop) {
    if (rop != SRCCOPY) return FALSE;
    int left = std::max(sx, 0), top = std::max(sy, src.FirstRow());
    int right = std::min(sx + sw, src.Width()), bottom = std::min(sy + sh, src.EndRow());
    if (left >= right || top >= bottom) return TRUE;  // nothing there to print
    int x0 = x + int(int64_t(left - sx) * dw / sw), x1 = x + int(int64_t(right - sx) * dw / sw);
    int y0 = y + int(int64_t(top - sy) * dh / sh), y1 = y + int(int64_t(bottom - sy) * dh / sh);
    int n = right - left;
    bool recorded = RecordImage(hdc, x0, y0, x1 - x0, y1 - y0, n, bottom - top, [&](int r, uint32_t* out) {
        const uint32_t* p = src.Row(top + r, left, n, out);
        if (p != out) std::memcpy(out, p, size_t(n) * sizeof(uint32_t));
    });
    return recorded ? TRUE : FALSE;
}

// BitBlt and StretchBlt between two DCs.
BOOL BlitBetween(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, int sw, int sh, DWORD rop) {
    const DeviceContext* dc = FindDC(hdc);
    if (!dc || !IsSupported(rop) || cx < 0 || cy < 0 || sw < 0 || sh < 0) return FALSE;
    if (dc->printer) {
        const DeviceContext* source = FindDC(hdcSrc);
        if (!source) return FALSE;
        if (sw == 0 || sh == 0) return TRUE;
        SurfaceRows rows{SurfaceOf(*source)};
        return RecordOnPrinter(hdc, x, y, cx, cy, rows, x1 + source->originX, y1 + source->originY, sw, sh, rop);
    }
    host::Rect dest = ToSurface(*dc, x, y, x + cx, y + cy);
    if (!NeedsSource(rop)) {
        Transfer<SurfaceRows>(*dc, dest, nullptr, 0, 0, 0, 0, rop, false);
        return TRUE;
    }
    const DeviceContext* source = FindDC(hdcSrc);
    if (!source) return FALSE;
    if (sw == 0 || sh == 0) return TRUE;
    SurfaceRows rows{SurfaceOf(*source)};
    bool same = rows.s.pixels == SurfaceOf(*dc).pixels;
    Transfer(*dc, dest, &rows, x1 + source->originX, y1 + source->originY, sw, sh, rop, same);
    return TRUE;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
    return BlitBetween(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, DWORD rop) {
    return BlitBetween(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop);
}

int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                         int SrcWidth, int SrcHeight, const VOID* lpBits, const BITMAPINFO* lpbmi, UINT iUsage,
                         DWORD rop) {
    const DeviceContext* dc = FindDC(hdc);
    DibRows rows;
    if (!dc || !IsSupported(rop) || DestWidth < 0 || DestHeight < 0 || SrcWidth < 0 || SrcHeight < 0 ||
        !rows.Open(lpbmi, lpBits, iUsage, 0, INT_MAX)) {
        return 0;
    }
    if (SrcWidth == 0 || SrcHeight == 0) return 0;
    if (dc->printer) {
        int top = rows.TopOf(ySrc, SrcHeight);
        return RecordOnPrinter(hdc, xDest, yDest, DestWidth, DestHeight, rows, xSrc, top, SrcWidth, SrcHeight, rop)
                   ? SrcHeight
                   : 0;
    }
    host::Rect dest = ToSurface(*dc, xDest, yDest, xDest + DestWidth, yDest + DestHeight);
    Transfer(*dc, dest, NeedsSource(rop) ? &rows : nullptr, xSrc, rows.TopOf(ySrc, SrcHeight), SrcWidth, SrcHeight,
             rop, false);
    return SrcHeight;
}

int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                             UINT cLines, const VOID* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse) {
    const DeviceContext* dc = FindDC(hdc);
    DibRows rows;
    if (!dc || w > INT_MAX || h > INT_MAX || StartScan > INT_MAX ||
        !rows.Open(lpbmi, lpvBits, ColorUse, int(StartScan), int(std::min<UINT>(cLines, INT_MAX)))) {
        return 0;
    }
    // Only the scan lines handed over are drawn, wherever the source
    // rectangle lies: printing draws an image in bands this way.
    int top = rows.TopOf(ySrc, int(h));
    int set = std::min(top + int(h), rows.EndRow()) - std::max(top, rows.FirstRow());
    if (dc->printer) {
        if (w == 0 || h == 0) return 0;
        return RecordOnPrinter(hdc, xDest, yDest, int(w), int(h), rows, xSrc, top, int(w), int(h), SRCCOPY) && set > 0
                   ? set
                   : 0;
    }
    host::Rect dest = ToSurface(*dc, xDest, yDest, xDest + int(w), yDest + int(h));
    Transfer(*dc, dest, &rows, xSrc, top, int(w), int(h), SRCCOPY, false);
    return set > 0 ? set : 0;
}
