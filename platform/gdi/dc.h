// Device contexts: where a drawing call lands and what it is clipped to.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "gdi/gdi_internal.h"
#include "gdi/objects.h"
#include "gdi/region.h"
#include "host/host.h"
#include "kernel/handles.h"

namespace gdi {

struct PrinterJob;  // printer.h
struct DeviceOps;

struct DeviceContext : plat::HandleObject {
    HDC handle = nullptr;
    const DeviceOps* ops = nullptr;  // what this kind of device does with a drawing call
    bool screen = false;             // belongs to the window manager
    int originX = 0, originY = 0;    // surface position of logical (0, 0)
    std::vector<host::Rect> clip;    // screen DCs: disjoint visible rectangles, screen coordinates
    HBITMAP bitmap = nullptr;        // memory DCs: the selected bitmap; the others hold none
    std::shared_ptr<PrinterJob> printer;  // printer DCs: what is drawn on them, recorded

    HBRUSH brushHandle = nullptr;
    BrushStyle brush;
    HPEN penHandle = nullptr;
    PenStyle pen;
    HFONT fontHandle = nullptr;
    FontStyle font;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
};

inline DeviceContext* FindDC(HDC dc) {
    return plat::Find<DeviceContext>(dc, plat::HandleKind::DeviceContext);
}

// The pixels a device context draws into: the screen or its selected bitmap.
struct Surface {
    uint32_t* pixels = nullptr;
    int width = 0, height = 0;  // also the number of pixels per row
};

// The pixels a copy reads, row by row from the top: rows [FirstRow, EndRow)
// are there. Row gives `count` pixels of row y from column x on, converted
// into `out` or in place.
struct SourceRows {
    virtual int Width() const = 0;
    virtual int FirstRow() const = 0;
    virtual int EndRow() const = 0;
    virtual const uint32_t* Row(int y, int x, int count, uint32_t* out) const = 0;
    // The surface the rows lie in, if they are a DC's own pixels.
    virtual const uint32_t* Pixels() const { return nullptr; }

protected:
    ~SourceRows() = default;
};

// What one kind of device context does with what is drawn on it: the screen
// and memory DCs draw into a surface, a printer DC records (printer.cpp).
// The drawing calls do their sums once and leave the device's work to its
// table; an operation either does its work or fails with the last error set,
// and one a device has none of (null) makes the call fail with
// ERROR_NOT_SUPPORTED.
struct DeviceOps {
    // Whether the device takes drawing now; sets the last error if not.
    bool (*ready)(const DeviceContext& dc);
    // Fills a rectangle (surface coordinates) with one colour, clipped.
    void (*fill)(const DeviceContext& dc, const host::Rect& area, uint32_t pixel);
    // Puts the rectangle (sx, sy, sw, sh) of `src` onto `dest` (surface
    // coordinates), scaled by nearest neighbour when the sizes differ,
    // combined by a ROP that reads the source (SRCCOPY, SRCPAINT, SRCAND,
    // SRCINVERT). False, with the last error set, where it cannot.
    bool (*copy)(const DeviceContext& dc, const host::Rect& dest, const SourceRows& src, int sx, int sy,
                 int sw, int sh, DWORD rop);
    // The pixels beneath, for calls that read or blend into them (text,
    // pictures with alpha, GetPixel, SetPixel, a DC as a copy's source).
    Surface (*pixels)(const DeviceContext& dc);
    // GetDeviceCaps.
    int (*caps)(const DeviceContext& dc, int index);
};

// The drawing of screen and memory DCs.
extern const DeviceOps kSurfaceOps;

// Registers a new DC of any kind, with the stock brush, pen and font selected.
HDC NewDC(std::unique_ptr<DeviceContext> dc);

// The DC a drawing call draws on, if it takes drawing now; null, with the
// last error set, if it is no DC or does not.
const DeviceContext* DrawingDC(HDC hdc);

// Whether a DC has pixels to read and blend into; sets ERROR_NOT_SUPPORTED if not.
bool HasPixels(const DeviceContext& dc);

// Calls draw(piece, surface) for every visible part of `area` (surface
// coordinates) of a DC with pixels, so callers never test pixels against the
// clip one by one.
// What is drawn on the screen is marked dirty.
template <class Draw>
void ForEachVisible(const DeviceContext& dc, const host::Rect& area, Draw&& draw) {
    Surface s = dc.ops->pixels(dc);
    host::Rect bounded = Intersect(area, {0, 0, s.width, s.height});
    if (IsEmpty(bounded)) return;
    if (!dc.screen) {
        draw(bounded, s);
        return;
    }
    for (const host::Rect& c : dc.clip) {
        host::Rect piece = Intersect(bounded, c);
        if (IsEmpty(piece)) continue;
        draw(piece, s);
        MarkDirty(piece);
    }
}

// A logical rectangle of a DC in surface coordinates.
inline host::Rect ToSurface(const DeviceContext& dc, int left, int top, int right, int bottom) {
    return {left + dc.originX, top + dc.originY, right + dc.originX, bottom + dc.originY};
}

// `pixel` laid over `dst` with coverage alpha (0..255).
inline uint32_t Blend(uint32_t dst, uint32_t pixel, unsigned alpha) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        int d = int((dst >> shift) & 0xFF), p = int((pixel >> shift) & 0xFF);
        out |= uint32_t(d + ((p - d) * int(alpha) + (p >= d ? 127 : -127)) / 255) << shift;
    }
    return out;
}

// The ROPs that read the source; the others fill (BitBlt and the DIB calls).
inline bool NeedsSource(DWORD rop) { return rop == SRCCOPY || rop == SRCPAINT || rop == SRCAND || rop == SRCINVERT; }

// Fills a rectangle (surface coordinates) with one colour on any DC.
inline void FillArea(const DeviceContext& dc, const host::Rect& area, uint32_t pixel) { dc.ops->fill(dc, area, pixel); }

// Copies onto a surface (blit.cpp).
bool CopyToSurface(const DeviceContext& dc, const host::Rect& dest, const SourceRows& src, int sx, int sy,
                   int sw, int sh, DWORD rop);

}  // namespace gdi
