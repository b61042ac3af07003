// Block transfers: BitBlt, StretchBlt, StretchDIBits and SetDIBitsToDevice.
// The ROPs without a source are fills; the others are the device's copy
// (dc.h), which for a surface is one clipped, optionally scaled row copy.
#include <climits>
#include <cstring>

#include "gdi/dc.h"
#include "gdi/dib.h"

namespace gdi {
namespace {

bool IsSupported(DWORD rop) { return NeedsSource(rop) || rop == PATCOPY || rop == BLACKNESS || rop == WHITENESS; }

// Combines n source pixels into the destination.
void ApplyRop(uint32_t* d, const uint32_t* s, int n, DWORD rop) {
    switch (rop) {
        case SRCCOPY: std::memmove(d, s, size_t(n) * sizeof(uint32_t)); break;
        case SRCPAINT: for (int i = 0; i < n; ++i) d[i] |= s[i]; break;
        case SRCAND: for (int i = 0; i < n; ++i) d[i] &= s[i]; break;
        case SRCINVERT: for (int i = 0; i < n; ++i) d[i] ^= s[i]; break;
    }
}

// The ROPs without a source fill the destination, on any device.
void FillByRop(const DeviceContext& dc, const host::Rect& dest, DWORD rop) {
    if (rop == PATCOPY) {
        if (!dc.brush.hollow) FillArea(dc, dest, dc.brush.pixel);
        return;
    }
    FillArea(dc, dest, rop == BLACKNESS ? 0u : 0xFFFFFFu);
}

// Rows of a DC's surface, read in place.
struct SurfaceRows final : SourceRows {
    explicit SurfaceRows(Surface surface) : s(surface) {}
    int Width() const override { return s.width; }
    int FirstRow() const override { return 0; }
    int EndRow() const override { return s.height; }
    const uint32_t* Row(int y, int x, int, uint32_t*) const override { return s.pixels + size_t(y) * s.width + x; }
    const uint32_t* Pixels() const override { return s.pixels; }
    Surface s;
};

// Rows of a DIB, converted as they are read.
struct DibSource final : SourceRows {
    explicit DibSource(const DibRows& rows) : dib(rows) {}
    int Width() const override { return dib.Width(); }
    int FirstRow() const override { return dib.FirstRow(); }
    int EndRow() const override { return dib.EndRow(); }
    const uint32_t* Row(int y, int x, int count, uint32_t* out) const override { return dib.Row(y, x, count, out); }
    const DibRows& dib;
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

}  // namespace

bool CopyToSurface(const DeviceContext& dc, const host::Rect& destination, const SourceRows& src, int sx, int sy,
                   int sw, int sh, DWORD rop) {
    host::Rect dest = destination;
    if (IsEmpty(dest)) return true;
    int dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    thread_local std::vector<uint32_t> sourceRow, sampledRow;
    bool sameSurface = src.Pixels() == dc.ops->pixels(dc).pixels;

    if (dw == sw && dh == sh) {
        // Unscaled: cut away what lies outside the source, then copy row by row.
        int cutLeft = std::max(0, -sx), cutTop = std::max(0, src.FirstRow() - sy);
        int cutRight = std::max(0, sx + sw - src.Width()), cutBottom = std::max(0, sy + sh - src.EndRow());
        dest = {dest.left + cutLeft, dest.top + cutTop, dest.right - cutRight, dest.bottom - cutBottom};
        sx += cutLeft;
        sy += cutTop;
        if (IsEmpty(dest)) return true;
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
                    const uint32_t* p = src.Row(row, x, n, d);
                    if (p != d) std::memmove(d, p, size_t(n) * sizeof(uint32_t));
                } else {
                    ApplyRop(d, src.Row(row, x, n, Scratch(sourceRow, n)), n, rop);
                }
            }
        });
        return true;
    }

    int left = dest.left, top = dest.top;
    std::vector<int> columns = NearestMap(left, dw, sx, sw, 0, src.Width());
    std::vector<int> rows = NearestMap(top, dh, sy, sh, src.FirstRow(), src.EndRow());
    dest = {left, top, left + int(columns.size()), top + int(rows.size())};
    ForEachVisible(dc, dest, [&](const host::Rect& piece, const Surface& s) {
        int n = piece.right - piece.left;
        const int* col = columns.data() + (piece.left - dest.left);
        int x0 = col[0], span = col[n - 1] - x0 + 1;
        for (int y = piece.top; y < piece.bottom; ++y) {
            const uint32_t* p = src.Row(rows[size_t(y - dest.top)], x0, span, Scratch(sourceRow, span));
            uint32_t* d = s.pixels + size_t(y) * s.width + piece.left;
            uint32_t* out = rop == SRCCOPY ? d : Scratch(sampledRow, n);
            for (int i = 0; i < n; ++i) out[i] = p[col[i] - x0];
            if (out != d) ApplyRop(d, out, n, rop);
        }
    });
    return true;
}

namespace {

// BitBlt and StretchBlt between two DCs.
BOOL BlitBetween(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, int sw, int sh, DWORD rop) {
    const DeviceContext* dc = DrawingDC(hdc);
    if (!dc) return FALSE;
    if (!IsSupported(rop) || cx < 0 || cy < 0 || sw < 0 || sh < 0) return Failed(ERROR_INVALID_PARAMETER, FALSE);
    host::Rect dest = ToSurface(*dc, x, y, x + cx, y + cy);
    if (!NeedsSource(rop)) {
        FillByRop(*dc, dest, rop);
        return TRUE;
    }
    const DeviceContext* source = FindDC(hdcSrc);
    if (!source || !HasPixels(*source)) return FALSE;
    if (sw == 0 || sh == 0) return TRUE;
    SurfaceRows rows(source->ops->pixels(*source));
    return dc->ops->copy(*dc, dest, rows, x1 + source->originX, y1 + source->originY, sw, sh, rop);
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
    const DeviceContext* dc = DrawingDC(hdc);
    if (!dc) return 0;
    DibRows rows;
    if (!IsSupported(rop) || DestWidth < 0 || DestHeight < 0 || SrcWidth <= 0 || SrcHeight <= 0 ||
        !rows.Open(lpbmi, lpBits, iUsage, 0, INT_MAX)) {
        return Failed(ERROR_INVALID_PARAMETER, 0);
    }
    host::Rect dest = ToSurface(*dc, xDest, yDest, xDest + DestWidth, yDest + DestHeight);
    if (!NeedsSource(rop)) {
        FillByRop(*dc, dest, rop);
        return SrcHeight;
    }
    DibSource src(rows);
    return dc->ops->copy(*dc, dest, src, xSrc, rows.TopOf(ySrc, SrcHeight), SrcWidth, SrcHeight, rop) ? SrcHeight : 0;
}

int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                             UINT cLines, const VOID* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse) {
    const DeviceContext* dc = DrawingDC(hdc);
    if (!dc) return 0;
    DibRows rows;
    if (w > INT_MAX || h > INT_MAX || StartScan > INT_MAX ||
        !rows.Open(lpbmi, lpvBits, ColorUse, int(StartScan), int(std::min<UINT>(cLines, INT_MAX)))) {
        return Failed(ERROR_INVALID_PARAMETER, 0);
    }
    // Only the scan lines handed over are drawn, wherever the source
    // rectangle lies: printing draws an image in bands this way.
    int top = rows.TopOf(ySrc, int(h));
    int set = std::min(top + int(h), rows.EndRow()) - std::max(top, rows.FirstRow());
    host::Rect dest = ToSurface(*dc, xDest, yDest, xDest + int(w), yDest + int(h));
    DibSource src(rows);
    if (!dc->ops->copy(*dc, dest, src, xSrc, top, int(w), int(h), SRCCOPY)) return 0;
    return set > 0 ? set : 0;
}
