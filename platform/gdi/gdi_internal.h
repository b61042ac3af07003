// What the window manager and the rest of the platform need from GDI: the
// screen surface, device contexts that draw into it, and bitmaps from DIBs.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/host.h"

namespace gdi {

// The 800 x 600 screen surface, 0x00RRGGBB, host::kScreenWidth pixels per row.
uint32_t* ScreenPixels();

// Records that a drawing call changed an area of the screen (screen coordinates).
void MarkDirty(const host::Rect& area);

// Takes the union of the areas changed since the last call; false if none.
bool TakeDirty(host::Rect& dirty);

// A device context drawing into the screen surface: logical (0, 0) is the
// screen point (originX, originY); output is clipped to the union of `clip`
// (screen coordinates, possibly empty). Used for window and paint contexts.
HDC CreateScreenDC(int originX, int originY, const std::vector<host::Rect>& clip);

// Releases a context made by CreateScreenDC, with whatever is selected into it.
void DeleteScreenDC(HDC dc);

// Blends straight 0xAARRGGBB pixels onto a device context at (x, y); false
// (with the last error set) on a DC without pixels to blend into.
bool DrawArgb(HDC dc, int x, int y, int width, int height, const uint32_t* argb);

// A 32-bit bitmap made from a packed DIB (header, colour table, pixels; 1, 4,
// 8, 24 or 32 bits, BI_RGB, either row order), as bitmap resources hold it.
// Null if the data is not such a DIB or is cut short.
HBITMAP BitmapFromPackedDib(const void* data, size_t size);

}  // namespace gdi
