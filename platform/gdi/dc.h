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

struct DeviceContext : plat::HandleObject {
    bool screen = false;
    int originX = 0, originY = 0;  // surface position of logical (0, 0)
    std::vector<host::Rect> clip;  // screen DCs: disjoint visible rectangles, screen coordinates
    HBITMAP bitmap = nullptr;      // memory DCs: the selected bitmap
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

// The pixels a device context draws into: the screen or its selected bitmap;
// none for a printer DC, which records images only (printer.h).
struct Surface {
    uint32_t* pixels = nullptr;
    int width = 0, height = 0;  // also the number of pixels per row
};
Surface SurfaceOf(const DeviceContext& dc);

// Calls draw(piece, surface) for every visible part of `area` (surface
// coordinates), so callers never test pixels against the clip one by one.
// What is drawn on the screen is marked dirty.
template <class Draw>
void ForEachVisible(const DeviceContext& dc, const host::Rect& area, Draw&& draw) {
    Surface s = SurfaceOf(dc);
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

// Fills a surface rectangle (clipped) with one colour.
void FillArea(const DeviceContext& dc, const host::Rect& area, uint32_t pixel);

}  // namespace gdi
