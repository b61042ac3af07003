// The GDI objects behind bitmap, brush, pen and font handles, and the stock
// objects every device context starts with.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "kernel/handles.h"

namespace gdi {

class FontInstance;  // fonts.h
class FontRequest;   // fonts.h

// Colours are kept as 0x00RRGGBB, the layout of the screen surface.
inline uint32_t ToPixel(COLORREF c) {
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}
inline COLORREF ToColorRef(uint32_t pixel) {
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

// What every bitmap, brush, pen and font is: a stock one is never deleted.
struct GdiObject : plat::HandleObject {
    bool stock = false;
};

struct Bitmap : GdiObject {
    int width = 0, height = 0;
    int bitsPixel = 32;            // 1 for the monochrome bitmaps
    std::vector<uint32_t> pixels;  // top row first, width pixels per row
    HDC selectedInto = nullptr;    // the memory DC holding it, if any
};

struct BrushStyle {
    bool hollow = false;
    uint32_t pixel = 0;
};
struct Brush : GdiObject {
    BrushStyle style;
};

struct PenStyle {
    bool hollow = false;
    uint32_t pixel = 0;
    int width = 1;
};
struct Pen : GdiObject {
    PenStyle style;
};

struct FontStyle {
    std::shared_ptr<FontRequest> request;  // null for no font at all
    bool underline = false;

    // The face to draw with; null when no font file was found.
    FontInstance* Instance() const;
};
struct Font : GdiObject {
    FontStyle style;
};

template <class H>
H AddObject(plat::HandleKind kind, std::unique_ptr<plat::HandleObject> obj) {
    return plat::ToHandle<H>(plat::AddHandle(kind, std::move(obj)));
}

// The kind of a bitmap, brush, pen or font handle; none for any other
// value. Sets no error.
std::optional<plat::HandleKind> GdiObjectKind(const void* h);

inline Bitmap* FindBitmap(const void* h) { return plat::Find<Bitmap>(h, plat::HandleKind::Bitmap); }
inline Brush* FindBrush(const void* h) { return plat::Find<Brush>(h, plat::HandleKind::Brush); }
inline Pen* FindPen(const void* h) { return plat::Find<Pen>(h, plat::HandleKind::Pen); }
inline Font* FindFont(const void* h) { return plat::Find<Font>(h, plat::HandleKind::Font); }

// Larger sides than a 16-bit coordinate can reach are refused.
constexpr int kMaxBitmapSide = 32767;

// A new bitmap of the given size, black; null if a side is 0 or above
// kMaxBitmapSide or it cannot be allocated.
HBITMAP NewBitmap(int width, int height, int bitsPixel);

// The 1 x 1 monochrome bitmap a new memory DC holds.
HBITMAP DefaultBitmap();

// A failed call's way out at the API's edge: sets the last error and gives
// the value the call returns on failure. A call that succeeds leaves the
// last error alone.
template <class T>
T Failed(DWORD error, T failure) {
    SetLastError(error);
    return failure;
}

}  // namespace gdi
