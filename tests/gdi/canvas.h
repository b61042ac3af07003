// A memory DC with a bitmap selected, for drawing and reading back pixels.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

// Ties a memory DC and its bitmap to the life of one object, so a test can draw through `dc` and
// read the result back with `At`, `Ink` or `Count`. Copying is deleted because two copies would
// release the same handles.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    int width, height;

    Canvas(int w, int h, COLORREF fill = RGB(255, 255, 255)) : width(w), height(h) {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, w, h);
        previous = SelectObject(dc, bitmap);
        Fill(fill);
    }
    ~Canvas() {
        // The bitmap has to leave the DC before it is deleted, since GDI refuses to delete one
        // that is still selected.
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void Fill(COLORREF colour) {
        HBRUSH brush = CreateSolidBrush(colour);
        RECT all{0, 0, width, height};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }

    // The bounding box of the pixels that are not `background`; empty if none.
    RECT Ink(COLORREF background) const {
        // Starts inside out, so the first inked pixel sets all four sides. Right and bottom are
        // exclusive: one pixel at (3, 2) gives {3, 2, 4, 3}.
        RECT box{width, height, 0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (At(x, y) != background) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }
    int Count(bool (*test)(COLORREF)) const {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) n += test(At(x, y));
        return n;
    }
};
