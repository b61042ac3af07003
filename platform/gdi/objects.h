// The GDI objects behind bitmap, brush, pen and font handles, and the stock
// objects every device context starts with.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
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

struct Bitmap : plat::HandleObject {
    int width = 0, height = 0;
    int bitsPixel = 32;            // 1 for the monochrome bitmaps
    std::vector<uint32_t> pixels;  // top row first, width pixels per row
    HDC selectedInto = nullptr;    // the memory DC holding it, if any
    bool stock = false;
};

struct BrushStyle {
    bool hollow = false;
    uint32_t pixel = 0;
};
struct Brush : plat::HandleObject {
    BrushStyle style;
    bool stock = false;
};

struct PenStyle {
    bool hollow = false;
    uint32_t pixel = 0;
    int width = 1;
};
struct Pen : plat::HandleObject {
    PenStyle style;
    bool stock = false;
};

struct FontStyle {
    std::shared_ptr<FontRequest> request;  // null for no font at all
    bool underline = false;

    // The face to draw with; null when no font file was found.
    FontInstance* Instance() const;
};
struct Font : plat::HandleObject {
    FontStyle style;
    bool stock = false;
};

template <class H>
H AddObject(plat::HandleKind kind, std::unique_ptr<plat::HandleObject> obj) {
    return plat::ToHandle<H>(plat::AddHandle(kind, std::move(obj)));
}

inline Bitmap* FindBitmap(const void* h) { return plat::Find<Bitmap>(h, plat::HandleKind::Bitmap); }
inline Brush* FindBrush(const void* h) { return plat::Find<Brush>(h, plat::HandleKind::Brush); }
inline Pen* FindPen(const void* h) { return plat::Find<Pen>(h, plat::HandleKind::Pen); }
inline Font* FindFont(const void* h) { return plat::Find<Font>(h, plat::HandleKind::Font); }

// A new bitmap of the given size, black; null if it cannot be allocated.
HBITMAP NewBitmap(int width, int height, int bitsPixel);

// The 1 x 1 monochrome bitmap a new memory DC holds.
HBITMAP DefaultBitmap();

}  // namespace gdi
