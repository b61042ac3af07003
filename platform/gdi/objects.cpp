// Bitmaps, brushes, pens, the stock objects, and deleting and describing them.
#include "gdi/objects.h"

#include <new>

#include "gdi/dc.h"
#include "gdi/fonts.h"

namespace gdi {
namespace {

using plat::HandleKind;

// Larger sides than a 16-bit coordinate can reach are refused.
constexpr int kMaxSide = 32767;

template <class H, class Object, class Style>
H NewStockObject(HandleKind kind, const Style& style) {
    auto obj = std::make_unique<Object>();
    obj->style = style;
    obj->stock = true;
    return AddObject<H>(kind, std::move(obj));
}

struct StockObjects {
    HGDIOBJ byIndex[DEFAULT_GUI_FONT + 1] = {};
    HBITMAP defaultBitmap = nullptr;
};

StockObjects* MakeStockObjects() {
    auto* s = new StockObjects;  // never destroyed: DCs may be released during static destruction
    auto brush = [](bool hollow, uint32_t pixel) {
        return NewStockObject<HBRUSH, Brush>(HandleKind::Brush, BrushStyle{hollow, pixel});
    };
    auto pen = [](bool hollow, uint32_t pixel) {
        return NewStockObject<HPEN, Pen>(HandleKind::Pen, PenStyle{hollow, pixel, 1});
    };
    s->byIndex[WHITE_BRUSH] = brush(false, 0xFFFFFF);
    s->byIndex[LTGRAY_BRUSH] = brush(false, 0xC0C0C0);
    s->byIndex[GRAY_BRUSH] = brush(false, 0x808080);
    s->byIndex[DKGRAY_BRUSH] = brush(false, 0x404040);
    s->byIndex[BLACK_BRUSH] = brush(false, 0x000000);
    s->byIndex[NULL_BRUSH] = brush(true, 0);
    s->byIndex[WHITE_PEN] = pen(false, 0xFFFFFF);
    s->byIndex[BLACK_PEN] = pen(false, 0x000000);
    s->byIndex[NULL_PEN] = pen(true, 0);
    // The system font is a bold sans-serif with a 16-pixel cell; the GUI font
    // the 8-point sans-serif of dialogs.
    s->byIndex[SYSTEM_FONT] = NewStockObject<HFONT, Font>(
        HandleKind::Font, FontStyle{std::make_shared<FontRequest>(16, FW_BOLD, false, "Liberation Sans"), false});
    s->byIndex[DEFAULT_GUI_FONT] = NewStockObject<HFONT, Font>(
        HandleKind::Font, FontStyle{std::make_shared<FontRequest>(-11, FW_NORMAL, false, "Liberation Sans"), false});

    s->defaultBitmap = NewBitmap(1, 1, 1);
    FindBitmap(s->defaultBitmap)->stock = true;
    return s;
}

const StockObjects& Stock() {
    static StockObjects* stock = MakeStockObjects();
    return *stock;
}

}  // namespace

HBITMAP NewBitmap(int width, int height, int bitsPixel) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    auto bitmap = std::make_unique<Bitmap>();
    try {
        bitmap->pixels.assign(size_t(width) * size_t(height), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPixel = bitsPixel;
    return AddObject<HBITMAP>(HandleKind::Bitmap, std::move(bitmap));
}

HBITMAP DefaultBitmap() { return Stock().defaultBitmap; }

}  // namespace gdi

using namespace gdi;

HGDIOBJ WINAPI GetStockObject(int i) {
    if (i < 0 || i > DEFAULT_GUI_FONT) return nullptr;
    return Stock().byIndex[i];
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
    if (!FindDC(hdc) || cx < 0 || cy < 0) return nullptr;
    // A zero size gives a 1 x 1 monochrome bitmap, as documented.
    if (cx == 0 || cy == 0) return NewBitmap(1, 1, 1);
    return NewBitmap(cx, cy, 32);
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    auto brush = std::make_unique<Brush>();
    brush->style = BrushStyle{false, ToPixel(color)};
    return AddObject<HBRUSH>(plat::HandleKind::Brush, std::move(brush));
}

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
    if (iStyle != PS_SOLID && iStyle != PS_NULL) return nullptr;
    auto pen = std::make_unique<Pen>();
    pen->style = PenStyle{iStyle == PS_NULL, ToPixel(color), cWidth < 1 ? 1 : cWidth};
    return AddObject<HPEN>(plat::HandleKind::Pen, std::move(pen));
}

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
    uint32_t value = plat::HandleValue(ho);
    if (Bitmap* b = FindBitmap(ho)) {
        if (b->stock) return TRUE;
        if (b->selectedInto) return FALSE;  // still selected into a DC
        return plat::RemoveHandle(value, plat::HandleKind::Bitmap);
    }
    // A DC keeps its own copy of the brush, pen or font selected into it, so
    // deleting one that is still selected cannot leave the DC dangling.
    if (Brush* b = FindBrush(ho)) return b->stock || plat::RemoveHandle(value, plat::HandleKind::Brush);
    if (Pen* p = FindPen(ho)) return p->stock || plat::RemoveHandle(value, plat::HandleKind::Pen);
    if (Font* f = FindFont(ho)) return f->stock || plat::RemoveHandle(value, plat::HandleKind::Font);
    return FALSE;
}

int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) {
    const Bitmap* b = FindBitmap(h);
    if (!b) return 0;
    if (!pv) return sizeof(BITMAP);
    if (c < int(sizeof(BITMAP))) return 0;
    BITMAP info{};
    info.bmType = 0;
    info.bmWidth = b->width;
    info.bmHeight = b->height;
    // Rows of a device-dependent bitmap are padded to 16 bits.
    info.bmWidthBytes = ((b->width * b->bitsPixel + 15) / 16) * 2;
    info.bmPlanes = 1;
    info.bmBitsPixel = WORD(b->bitsPixel);
    info.bmBits = nullptr;
    *static_cast<BITMAP*>(pv) = info;
    return sizeof(BITMAP);
}
