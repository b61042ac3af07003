// Device contexts: screen DCs for the window manager, memory DCs for the
// program, the drawing of both into their surface, and the state selected
// into every DC.
#include "gdi/dc.h"

#include <utility>

namespace gdi {
namespace {

// The union of the clip rectangles as disjoint pieces on the screen, so that
// blending draws never touch a pixel twice.
std::vector<host::Rect> DisjointOnScreen(const std::vector<host::Rect>& clip) {
    // Each rectangle is cut to the screen before it joins the region, so parts of a window beyond
    // the screen edge never enter the clip list.
    Region region;
    for (const host::Rect& c : clip) region.Add(Intersect(c, {0, 0, host::kScreenWidth, host::kScreenHeight}));
    return region.Rects();
}

// The result is a view of the live pixels, not a copy. Drawing asks for it anew through
// ops->pixels, so a newly selected bitmap takes effect with the next call.
Surface SurfacePixels(const DeviceContext& dc) {
    if (dc.screen) return {ScreenPixels(), host::kScreenWidth, host::kScreenHeight};
    Bitmap* b = FindBitmap(dc.bitmap);  // a selected bitmap cannot be deleted
    return {b->pixels.data(), b->width, b->height};
}

// The area may reach beyond the surface, since ForEachVisible trims it before a row pointer is
// formed. Right and bottom are exclusive: a piece from 2 to 5 writes columns 2, 3 and 4.
void FillSurface(const DeviceContext& dc, const host::Rect& area, uint32_t pixel) {
    ForEachVisible(dc, area, [pixel](const host::Rect& piece, const Surface& s) {
        for (int y = piece.top; y < piece.bottom; ++y) {
            uint32_t* row = s.pixels + size_t(y) * s.width;
            std::fill(row + piece.left, row + piece.right, pixel);
        }
    });
}

// A memory DC gives the screen's answers whatever the size of its bitmap. An index not listed
// gives 0.
int SurfaceCaps(const DeviceContext&, int index) {
    switch (index) {
        case HORZRES: return host::kScreenWidth;
        case VERTRES: return host::kScreenHeight;
        case BITSPIXEL: return 32;
        case PLANES: return 1;
        case LOGPIXELSX:
        case LOGPIXELSY: return 96;
        default: return 0;
    }
}

}  // namespace

// Designated initializers must keep the order in which DeviceOps declares its members.
const DeviceOps kSurfaceOps = {
    .ready = [](const DeviceContext&) { return true; },
    .fill = FillSurface,
    .copy = CopyToSurface,
    .pixels = SurfacePixels,
    .caps = SurfaceCaps,
};

// The caller sets ops and the surface fields first; this adds the stock objects. Each handle is
// stored with a copy of its style: drawing reads the style, SelectObject returns the handle, so
// the two must change together.
HDC NewDC(std::unique_ptr<DeviceContext> dc) {
    dc->brushHandle = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    dc->brush = FindBrush(dc->brushHandle)->style;
    dc->penHandle = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    dc->pen = FindPen(dc->penHandle)->style;
    dc->fontHandle = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    dc->font = FindFont(dc->fontHandle)->style;
    // The move below empties dc, so the address is taken now and used only once registration has
    // succeeded.
    DeviceContext* made = dc.get();  // the table's once registered
    HDC handle = AddObject<HDC>(plat::HandleKind::DeviceContext, std::move(dc));
    if (!handle) return Failed<HDC>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    made->handle = handle;
    return handle;
}

const DeviceContext* DrawingDC(HDC hdc) {
    const DeviceContext* dc = FindDC(hdc);
    return dc && dc->ops->ready(*dc) ? dc : nullptr;
}

// Call this before ops->pixels on a DC of unknown kind, because that entry may be null.
bool HasPixels(const DeviceContext& dc) { return dc.ops->pixels ? true : Failed(ERROR_NOT_SUPPORTED, false); }

// The origin shifts logical coordinates only, while the clip is already in screen coordinates.
// With origin (100, 50), logical (10, 10) lands on (110, 60). The bitmap stays null, which makes
// SelectObject refuse bitmaps here.
HDC CreateScreenDC(int originX, int originY, const std::vector<host::Rect>& clip) {
    auto dc = std::make_unique<DeviceContext>();
    dc->ops = &kSurfaceOps;
    dc->screen = true;
    dc->originX = originX;
    dc->originY = originY;
    dc->clip = DisjointOnScreen(clip);
    return NewDC(std::move(dc));
}

void DeleteScreenDC(HDC hdc) {
    const DeviceContext* dc = FindDC(hdc);
    if (dc && dc->screen) plat::RemoveHandle(plat::HandleValue(hdc), plat::HandleKind::DeviceContext);
}

}  // namespace gdi

using namespace gdi;

HDC WINAPI CreateCompatibleDC(HDC hdc) {
    // Every DC here is compatible with the 32-bit screen; null means the screen.
    if (hdc && !FindDC(hdc)) return nullptr;
    // The DC passed in is only checked; none of its state carries over. Holding a bitmap from the
    // start gives SurfacePixels something to look up before the program selects its own.
    auto dc = std::make_unique<DeviceContext>();
    dc->ops = &kSurfaceOps;
    dc->bitmap = DefaultBitmap();
    return NewDC(std::move(dc));
}

BOOL WINAPI DeleteDC(HDC hdc) {
    const DeviceContext* dc = FindDC(hdc);
    if (!dc) return FALSE;
    if (dc->screen) return Failed(ERROR_INVALID_HANDLE, FALSE);  // screen DCs belong to the window manager
    // Dropping the link lets another memory DC select the bitmap, which itself lives on. Stock
    // bitmaps record no holder, so several DCs can share one.
    if (dc->bitmap) {
        Bitmap* b = FindBitmap(dc->bitmap);
        if (!b->stock) b->selectedInto = nullptr;
    }
    return plat::RemoveHandle(plat::HandleValue(hdc), plat::HandleKind::DeviceContext);
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
    DeviceContext* dc = FindDC(hdc);
    if (!dc) return nullptr;
    std::optional<plat::HandleKind> kind = GdiObjectKind(h);
    if (!kind) return Failed<HGDIOBJ>(ERROR_INVALID_HANDLE, nullptr);
    switch (*kind) {
        case plat::HandleKind::Bitmap: {
            // Only a memory DC holds a bitmap: a screen or printer DC draws on its device.
            if (!dc->bitmap) return Failed<HGDIOBJ>(ERROR_NOT_SUPPORTED, nullptr);
            Bitmap* b = FindBitmap(h);
            HBITMAP previous = dc->bitmap;
            // Selecting the current bitmap again must return here, as the next test would find it
            // held by this very DC and fail.
            if (h == previous) return previous;
            if (!b->stock && b->selectedInto) return Failed<HGDIOBJ>(ERROR_INVALID_PARAMETER, nullptr);  // held by another memory DC
            Bitmap* old = FindBitmap(previous);
            // All checks are done by now, so a failed call leaves both bitmaps and the DC as they
            // were.
            if (old && !old->stock) old->selectedInto = nullptr;
            if (!b->stock) b->selectedInto = hdc;
            dc->bitmap = static_cast<HBITMAP>(h);
            return previous;
        }
        case plat::HandleKind::Brush:
            // The style is copied before the handle is exchanged, and the old handle goes back so
            // that the caller can restore it.
            dc->brush = FindBrush(h)->style;
            return std::exchange(dc->brushHandle, static_cast<HBRUSH>(h));
        case plat::HandleKind::Pen:
            dc->pen = FindPen(h)->style;
            return std::exchange(dc->penHandle, static_cast<HPEN>(h));
        default:  // a font
            dc->font = FindFont(h)->style;
            return std::exchange(dc->fontHandle, static_cast<HFONT>(h));
    }
}

int WINAPI SetBkMode(HDC hdc, int mode) {
    DeviceContext* dc = FindDC(hdc);
    if (!dc) return 0;
    // Zero can signal failure because neither valid mode has that value.
    if (mode != TRANSPARENT && mode != OPAQUE) return Failed(ERROR_INVALID_PARAMETER, 0);
    return std::exchange(dc->bkMode, mode);
}

// The colour is stored unchecked. The first call on a new DC returns black, the initial value.
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    DeviceContext* dc = FindDC(hdc);
    if (!dc) return CLR_INVALID;
    return std::exchange(dc->textColor, color);
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    DeviceContext* dc = FindDC(hdc);
    if (!dc) return CLR_INVALID;
    return std::exchange(dc->bkColor, color);
}

// This uses FindDC, not DrawingDC, so a device that is not ready to draw can still be queried.
int WINAPI GetDeviceCaps(HDC hdc, int index) {
    const DeviceContext* dc = FindDC(hdc);
    return dc ? dc->ops->caps(*dc, index) : 0;
}
