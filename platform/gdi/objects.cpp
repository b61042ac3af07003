// Bitmaps, brushes, pens, the stock objects, and deleting and describing them.
#include "gdi/objects.h"

#include <new>

#include "gdi/dc.h"
#include "gdi/fonts.h"

namespace gdi {
namespace {

using plat::HandleKind;

// The stock flag is set before the object enters the handle table, so its handle never exists
// without the mark that makes DeleteObject leave it alone. H and Object must be named by the
// caller; Style is deduced.
template <class H, class Object, class Style>
H NewStockObject(HandleKind kind, const Style& style) {
    auto obj = std::make_unique<Object>();
    obj->style = style;
    obj->stock = true;
    return AddObject<H>(kind, std::move(obj));
}

// Indexed directly by the GetStockObject constants. A slot that MakeStockObjects does not fill
// stays null, and GetStockObject reports that as an invalid parameter.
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
    // Colours here are already pixels, not COLORREFs. White, black and the greys have equal
    // channels, so the byte order makes no difference.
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
    // The negative height asks for character height instead of cell height: 8 points at 96 dpi is
    // 8 * 96 / 72 = 10.67, rounded to 11 pixels. Only a request is stored, so building the table
    // searches for no font.
    s->byIndex[DEFAULT_GUI_FONT] = NewStockObject<HFONT, Font>(
        HandleKind::Font, FontStyle{std::make_shared<FontRequest>(-11, FW_NORMAL, false, "Liberation Sans"), false});

    s->defaultBitmap = NewBitmap(1, 1, 1);
    // NewBitmap makes ordinary bitmaps, so this one is marked afterwards, through its handle.
    // Without the mark DeleteObject could remove the bitmap that new memory DCs start with.
    FindBitmap(s->defaultBitmap)->stock = true;
    return s;
}

// The table is built on the first call, which makes it usable from other static initialisers; the
// language guarantees that concurrent first calls build it once.
const StockObjects& Stock() {
    static StockObjects* stock = MakeStockObjects();
    return *stock;
}

}  // namespace

// Pixels take 32 bits each whatever bitsPixel says; the depth is only recorded. A null return sets
// no last error here, so callers that face the API set it themselves.
HBITMAP NewBitmap(int width, int height, int bitsPixel) {
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return nullptr;
    auto bitmap = std::make_unique<Bitmap>();
    // Sizes within the limit can still be too much: 32767 x 32767 pixels of 4 bytes come to almost
    // 4 GiB.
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

// The handle table also knows other kinds; filtering them here keeps DeleteObject and GetObjectA
// from accepting, say, a device context.
std::optional<HandleKind> GdiObjectKind(const void* h) {
    std::optional<HandleKind> kind = plat::KindOf(plat::HandleValue(h));
    if (kind == HandleKind::Bitmap || kind == HandleKind::Brush || kind == HandleKind::Pen || kind == HandleKind::Font)
        return kind;
    return std::nullopt;
}

}  // namespace gdi

using namespace gdi;

// The range check must precede the indexing. DEFAULT_PALETTE is in range but has no object, so it
// fails just as an index outside the range does.
HGDIOBJ WINAPI GetStockObject(int i) {
    HGDIOBJ object = i >= 0 && i <= DEFAULT_GUI_FONT ? Stock().byIndex[i] : nullptr;
    return object ? object : Failed<HGDIOBJ>(ERROR_INVALID_PARAMETER, nullptr);
}

// The DC only has to exist; its own format does not influence the depth, which is 32 bits unless a
// side is zero.
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
    if (!FindDC(hdc)) return nullptr;
    // Tested before the zero case, so 0 x -5 fails instead of giving the 1 x 1 bitmap. It also
    // leaves lack of memory as the error to report when NewBitmap returns null.
    if (cx < 0 || cy < 0 || cx > kMaxBitmapSide || cy > kMaxBitmapSide)
        return Failed<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
    // A zero size gives a 1 x 1 monochrome bitmap, as documented.
    HBITMAP bitmap = cx == 0 || cy == 0 ? NewBitmap(1, 1, 1) : NewBitmap(cx, cy, 32);
    return bitmap ? bitmap : Failed<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    auto brush = std::make_unique<Brush>();
    // COLORREF keeps red in the low byte: RGB(255, 0, 0) is 0x0000FF and is stored as 0xFF0000.
    brush->style = BrushStyle{false, ToPixel(color)};
    HBRUSH handle = AddObject<HBRUSH>(plat::HandleKind::Brush, std::move(brush));
    return handle ? handle : Failed<HBRUSH>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
}

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
    if (iStyle != PS_SOLID && iStyle != PS_NULL) return Failed<HPEN>(ERROR_INVALID_PARAMETER, nullptr);
    auto pen = std::make_unique<Pen>();
    // Widths of zero or less become one pixel.
    pen->style = PenStyle{iStyle == PS_NULL, ToPixel(color), cWidth < 1 ? 1 : cWidth};
    HPEN handle = AddObject<HPEN>(plat::HandleKind::Pen, std::move(pen));
    return handle ? handle : Failed<HPEN>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
}

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
    std::optional<HandleKind> kind = GdiObjectKind(ho);
    if (!kind) return Failed(ERROR_INVALID_HANDLE, FALSE);
    const auto* object = plat::Find<GdiObject>(ho, *kind);
    // Deleting a stock object reports success but removes nothing, since its handle is shared by
    // all who ask for it.
    if (object->stock) return TRUE;
    // A DC keeps its own copy of the brush, pen or font selected into it, so
    // deleting one that is still selected cannot leave the DC dangling; a
    // bitmap it draws into stays until it is selected out.
    if (*kind == HandleKind::Bitmap && static_cast<const Bitmap*>(object)->selectedInto)
        return Failed(ERROR_INVALID_PARAMETER, FALSE);
    return plat::RemoveHandle(plat::HandleValue(ho), *kind);
}

// With a null buffer the answer is the size needed, whatever c is. The row size follows the
// nominal depth, not the 32-bit storage: 17 monochrome pixels give (17 + 15) / 16 = 2 words, or 4
// bytes.
int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) {
    std::optional<HandleKind> kind = GdiObjectKind(h);
    if (!kind) return Failed(ERROR_INVALID_HANDLE, 0);
    if (*kind != HandleKind::Bitmap) return Failed(ERROR_NOT_SUPPORTED, 0);  // only bitmaps are described
    const Bitmap* b = FindBitmap(h);
    if (!pv) return sizeof(BITMAP);
    if (c < int(sizeof(BITMAP))) return Failed(ERROR_INSUFFICIENT_BUFFER, 0);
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
