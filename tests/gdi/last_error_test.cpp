// What each GDI call leaves in the last error: a call that succeeds leaves
// it alone; one that fails says why, with the code its documentation gives.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "canvas.h"
#include "gdi/gdi_internal.h"
#include "support/last_error.h"

namespace {

using namespace lasterror;

// Checks the result of GDI calls together with the last error they leave, in three tests. The
// first takes objects from creation through selection to deletion, the second provokes failures
// with handles prepared to be unusable, and the third runs a table of drawing calls on a memory
// DC. Each test makes its own DCs and objects, so no handle passes from one test to the next.
TEST(GdiLastError, ACallThatSucceedsLeavesTheLastErrorAlone) {
    HDC dc = Succeeds("CreateCompatibleDC", [] { return CreateCompatibleDC(nullptr); });
    HBITMAP bitmap = Succeeds("CreateCompatibleBitmap", [&] { return CreateCompatibleBitmap(dc, 4, 3); });
    HBRUSH brush = Succeeds("CreateSolidBrush", [] { return CreateSolidBrush(RGB(1, 2, 3)); });
    HPEN pen = Succeeds("CreatePen", [] { return CreatePen(PS_SOLID, 2, RGB(4, 5, 6)); });
    HPEN nullPen = Succeeds("CreatePen PS_NULL", [] { return CreatePen(PS_NULL, 1, 0); });
    HFONT font = Succeeds("CreateFontA", [] {
        return CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, 0, "Liberation Sans");
    });
    // The indices have gaps, so they are listed one by one instead of counted through. An index in
    // a gap must fail, as the next test checks with 9.
    for (int i : {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN,
                  NULL_PEN, SYSTEM_FONT, DEFAULT_GUI_FONT}) {
        // Every pass uses the same label, so the trace adds the index that tells which stock
        // object failed.
        SCOPED_TRACE(i);
        Succeeds("GetStockObject", [&] { return GetStockObject(i); });
    }

    // Each kind selected, then the one it replaced put back.
    for (HGDIOBJ object : {HGDIOBJ(bitmap), HGDIOBJ(brush), HGDIOBJ(pen), HGDIOBJ(nullPen), HGDIOBJ(font),
                           GetStockObject(NULL_BRUSH), GetStockObject(WHITE_PEN), GetStockObject(SYSTEM_FONT)}) {
        // SelectObject returns the object of the same kind that it replaced. It is kept because
        // the last step of the pass needs it to restore the DC.
        HGDIOBJ previous = Succeeds("SelectObject", [&] { return SelectObject(dc, object); });
        // The object is now the current one of its kind, so selecting it a second time must return
        // the object itself.
        Succeeds("SelectObject again", [&] { return SelectObject(dc, object) == object; });
        // Putting the old object back returns the one just tested. It also leaves none of the
        // created objects selected, which the bitmap needs before it can be deleted below.
        Succeeds("SelectObject back", [&] { return SelectObject(dc, previous) == object; });
    }
    BITMAP info{};
    // For a bitmap the result is the number of bytes written, so a full BITMAP must give exactly
    // its size.
    Succeeds("GetObjectA", [&] { return GetObjectA(bitmap, sizeof info, &info) == int(sizeof info); });
    Succeeds("SetBkMode", [&] { return SetBkMode(dc, TRANSPARENT); });
    // The result is the previous colour, and black is 0. A plain truth test would take that for a
    // failure, so the result is compared with CLR_INVALID.
    Succeeds("SetTextColor", [&] { return SetTextColor(dc, RGB(9, 9, 9)) != CLR_INVALID; });
    Succeeds("GetDeviceCaps", [&] { return GetDeviceCaps(dc, HORZRES); });
    SIZE size{};
    Succeeds("GetTextExtentPoint32A", [&] { return GetTextExtentPoint32A(dc, "a", 1, &size); });

    // Stock objects are in the list because deleting one must report success too, although the
    // program does not own them.
    for (HGDIOBJ object : {HGDIOBJ(bitmap), HGDIOBJ(brush), HGDIOBJ(pen), HGDIOBJ(nullPen), HGDIOBJ(font),
                           GetStockObject(BLACK_BRUSH), GetStockObject(BLACK_PEN), GetStockObject(SYSTEM_FONT)}) {
        Succeeds("DeleteObject", [&] { return DeleteObject(object); });
    }
    Succeeds("DeleteDC", [&] { return DeleteDC(dc); });
}

TEST(GdiLastError, ACallThatFailsSaysWhy) {
    HDC dc = CreateCompatibleDC(nullptr);
    HDC other = CreateCompatibleDC(nullptr);
    HDC gone = CreateCompatibleDC(nullptr);
    // The variable keeps the value of the handle after the DC is deleted, which gives the checks
    // below a handle that was once valid. They rely on that value staying invalid while further
    // objects are created.
    DeleteDC(gone);
    HBITMAP held = CreateCompatibleBitmap(dc, 2, 2);
    // `held` stays selected in `dc` until the clean-up. The checks that another DC cannot take it
    // and that it cannot be deleted both depend on this.
    HGDIOBJ original = SelectObject(dc, held);
    HBRUSH deleted = CreateSolidBrush(0);
    DeleteObject(deleted);
    // This bitmap is never selected anywhere, so when the screen DC refuses it the cause cannot be
    // that another DC holds it.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 2, 2);

    Fails("CreatePen of a style it cannot draw", ERROR_INVALID_PARAMETER, [] { return CreatePen(99, 1, 0); });
    Fails("GetStockObject(-1)", ERROR_INVALID_PARAMETER, [] { return GetStockObject(-1); });
    // Index 9 lies in a gap of the stock numbering, just after NULL_PEN at 8, so a simple range
    // check would not catch it.
    Fails("GetStockObject of no stock object", ERROR_INVALID_PARAMETER, [] { return GetStockObject(9); });
    Fails("GetStockObject past the last", ERROR_INVALID_PARAMETER, [] { return GetStockObject(DEFAULT_GUI_FONT + 1); });
    Fails("CreateCompatibleBitmap of a negative size", ERROR_INVALID_PARAMETER,
          [&] { return CreateCompatibleBitmap(dc, -1, 2); });
    Fails("CreateCompatibleBitmap too wide", ERROR_INVALID_PARAMETER,
          [&] { return CreateCompatibleBitmap(dc, 40000, 2); });
    Fails("CreateCompatibleBitmap for a deleted DC", ERROR_INVALID_HANDLE,
          [&] { return CreateCompatibleBitmap(gone, 2, 2); });
    Fails("CreateCompatibleDC of a deleted DC", ERROR_INVALID_HANDLE, [&] { return CreateCompatibleDC(gone); });

    Fails("SelectObject of a deleted brush", ERROR_INVALID_HANDLE, [&] { return SelectObject(dc, deleted); });
    Fails("SelectObject of null", ERROR_INVALID_HANDLE, [&] { return SelectObject(dc, nullptr); });
    // `other` is a live DC, so what is refused here is the kind of handle and not a stale one.
    Fails("SelectObject of a DC", ERROR_INVALID_HANDLE, [&] { return SelectObject(dc, other); });
    Fails("SelectObject into a deleted DC", ERROR_INVALID_HANDLE,
          [&] { return SelectObject(gone, GetStockObject(BLACK_PEN)); });
    // A bitmap can be selected into only one DC at a time. Both handles are valid here, so the
    // expected code is the one for a bad parameter and not for a bad handle.
    Fails("SelectObject of a bitmap another DC holds", ERROR_INVALID_PARAMETER,
          [&] { return SelectObject(other, held); });
    HDC screen = gdi::CreateScreenDC(0, 0, {});
    Fails("SelectObject of a bitmap into a screen DC", ERROR_NOT_SUPPORTED, [&] { return SelectObject(screen, bitmap); });
    // DeleteDC must refuse this DC, which is why DeleteScreenDC releases it on the next line.
    Fails("DeleteDC of a screen DC", ERROR_INVALID_HANDLE, [&] { return DeleteDC(screen); });
    gdi::DeleteScreenDC(screen);

    Fails("DeleteObject of a deleted brush", ERROR_INVALID_HANDLE, [&] { return DeleteObject(deleted); });
    Fails("DeleteObject of null", ERROR_INVALID_HANDLE, [] { return DeleteObject(nullptr); });
    // The refusal must leave `other` alive, because the clean-up still passes it to DeleteDC.
    Fails("DeleteObject of a DC", ERROR_INVALID_HANDLE, [&] { return DeleteObject(other); });
    Fails("DeleteObject of a selected bitmap", ERROR_INVALID_PARAMETER, [&] { return DeleteObject(held); });
    Fails("DeleteDC of a deleted DC", ERROR_INVALID_HANDLE, [&] { return DeleteDC(gone); });

    BITMAP info{};
    Fails("GetObjectA of a deleted brush", ERROR_INVALID_HANDLE, [&] { return GetObjectA(deleted, sizeof info, &info); });
    // The buffer is declared one byte smaller than a BITMAP, the smallest shortfall that must be
    // noticed.
    Fails("GetObjectA into too small a buffer", ERROR_INSUFFICIENT_BUFFER,
          [&] { return GetObjectA(bitmap, sizeof info - 1, &info); });
    // The pen is a valid object, so the code must say that the query is not supported for it and
    // not that the handle is bad.
    Fails("GetObjectA of a pen", ERROR_NOT_SUPPORTED,
          [&] { return GetObjectA(GetStockObject(BLACK_PEN), sizeof info, &info); });

    // The order matters: `held` can be deleted only once the original bitmap has taken its place
    // in `dc`.
    SelectObject(dc, original);
    DeleteObject(held);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DeleteDC(other);
}

// The drawing calls on a memory DC, each with what it must leave in the last
// error: kUntouched where it succeeds.
TEST(GdiLastError, DrawingCalls) {
    Canvas canvas(16, 16);
    HDC dc = canvas.dc;
    // A second canvas acts as the source of the blits, so source and destination are different DCs
    // except in the case that blits within one DC.
    Canvas other(4, 4);
    HDC gone = CreateCompatibleDC(nullptr);
    DeleteDC(gone);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HBRUSH deleted = CreateSolidBrush(0);
    DeleteObject(deleted);
    RECT r{2, 2, 10, 10};
    POINT triangle[3] = {{1, 1}, {12, 2}, {5, 12}};
    // Header and pixels lie together, as in a packed DIB. At 32 bits with BI_RGB there is no
    // colour table, so `info` needs only the header. The height is positive, so rows run from the
    // bottom up: the first two values are the lower row.
    struct {
        BITMAPINFOHEADER h;
        uint32_t pixels[4];
    } dib{{sizeof(BITMAPINFOHEADER), 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0}, {0xFF0000, 0xFF00, 0xFF, 0}};
    const auto* info = reinterpret_cast<const BITMAPINFO*>(&dib);
    // The copy differs from `dib` in the compression field alone, so that field must be what makes
    // StretchDIBits refuse it.
    auto compressed = dib;
    compressed.h.biCompression = 1;  // BI_RLE8, which is not drawn
    const auto* rle = reinterpret_cast<const BITMAPINFO*>(&compressed);
    // A 2 x 2 picture whose alpha bytes cover opaque (0xFF), partly transparent (0x80) and fully
    // transparent (0).
    const uint32_t argb[4] = {0xFF102030, 0x80102030, 0, 0xFF000000};
    SIZE size{};
    // DrawTextA gets its own copy because DT_CALCRECT writes the measured size into the rectangle,
    // while FillRect goes on using `r`.
    RECT box = r;

    // One row of the table. The calls return a BOOL, a count of scan lines, a colour or another
    // number, so each lambda turns its own result into a bool. For colours that means a comparison
    // with CLR_INVALID or with the expected colour, since 0 is a valid colour.
    struct Case {
        const char* name;
        std::function<bool()> call;  // whether the call reports success
        DWORD error;                 // kUntouched where it succeeds
    };
    // The rows run in order, and one pair depends on it: GetPixel expects the RGB(9, 8, 7) that
    // the SetPixel row has just put at (3, 3). The lambdas capture by reference, so the brush, the
    // rectangles and the DCs they use must stay alive until the loop is done. The DIB calls are
    // compared with 2 because they return the number of scan lines, and the DIB has two rows.
    const std::vector<Case> cases = {
        {"FillRect", [&] { return FillRect(dc, &r, brush) != 0; }, kUntouched},
        {"FillRect with the hollow brush", [&] { return FillRect(dc, &r, HBRUSH(GetStockObject(NULL_BRUSH))) != 0; },
         kUntouched},
        {"Rectangle", [&] { return Rectangle(dc, 1, 1, 9, 9); }, kUntouched},
        {"Ellipse", [&] { return Ellipse(dc, 1, 1, 9, 9); }, kUntouched},
        {"Polygon", [&] { return Polygon(dc, triangle, 3); }, kUntouched},
        {"BitBlt", [&] { return BitBlt(dc, 0, 0, 4, 4, other.dc, 0, 0, SRCCOPY); }, kUntouched},
        {"BitBlt within one DC", [&] { return BitBlt(dc, 2, 2, 4, 4, dc, 0, 0, SRCINVERT); }, kUntouched},
        {"BitBlt PATCOPY", [&] { return BitBlt(dc, 0, 0, 4, 4, nullptr, 0, 0, PATCOPY); }, kUntouched},
        {"BitBlt of nothing", [&] { return BitBlt(dc, 0, 0, 0, 0, other.dc, 0, 0, SRCCOPY); }, kUntouched},
        {"StretchBlt", [&] { return StretchBlt(dc, 0, 0, 16, 16, other.dc, 0, 0, 4, 4, SRCAND); }, kUntouched},
        {"StretchDIBits",
         [&] { return StretchDIBits(dc, 0, 0, 8, 8, 0, 0, 2, 2, dib.pixels, info, DIB_RGB_COLORS, SRCCOPY) == 2; },
         kUntouched},
        {"SetDIBitsToDevice",
         [&] { return SetDIBitsToDevice(dc, 0, 0, 2, 2, 0, 0, 0, 2, dib.pixels, info, DIB_RGB_COLORS) == 2; },
         kUntouched},
        {"SetPixel", [&] { return SetPixel(dc, 3, 3, RGB(9, 8, 7)) == RGB(9, 8, 7); }, kUntouched},
        {"GetPixel", [&] { return GetPixel(dc, 3, 3) == RGB(9, 8, 7); }, kUntouched},
        {"TextOutA", [&] { return TextOutA(dc, 0, 0, "Ab", 2); }, kUntouched},
        {"DrawTextA", [&] { return DrawTextA(dc, "Ab", -1, &box, DT_SINGLELINE) != 0; }, kUntouched},
        {"DrawTextA DT_CALCRECT", [&] { return DrawTextA(dc, "Ab", -1, &box, DT_CALCRECT) != 0; }, kUntouched},
        {"GetTextExtentPoint32A", [&] { return GetTextExtentPoint32A(dc, "Ab", 2, &size); }, kUntouched},
        {"DrawArgb", [&] { return gdi::DrawArgb(dc, 0, 0, 2, 2, argb); }, kUntouched},

        {"FillRect on a deleted DC", [&] { return FillRect(gone, &r, brush) != 0; }, ERROR_INVALID_HANDLE},
        {"FillRect with a deleted brush", [&] { return FillRect(dc, &r, deleted) != 0; }, ERROR_INVALID_HANDLE},
        {"FillRect of no rectangle", [&] { return FillRect(dc, nullptr, brush) != 0; }, ERROR_INVALID_PARAMETER},
        {"Rectangle on a deleted DC", [&] { return Rectangle(gone, 1, 1, 9, 9); }, ERROR_INVALID_HANDLE},
        {"Ellipse on a deleted DC", [&] { return Ellipse(gone, 1, 1, 9, 9); }, ERROR_INVALID_HANDLE},
        {"Polygon on a deleted DC", [&] { return Polygon(gone, triangle, 3); }, ERROR_INVALID_HANDLE},
        {"Polygon of one point", [&] { return Polygon(dc, triangle, 1); }, ERROR_INVALID_PARAMETER},
        {"Polygon of no points", [&] { return Polygon(dc, nullptr, 3); }, ERROR_INVALID_PARAMETER},
        {"BitBlt onto a deleted DC", [&] { return BitBlt(gone, 0, 0, 4, 4, other.dc, 0, 0, SRCCOPY); },
         ERROR_INVALID_HANDLE},
        {"BitBlt from a deleted DC", [&] { return BitBlt(dc, 0, 0, 4, 4, gone, 0, 0, SRCCOPY); }, ERROR_INVALID_HANDLE},
        {"BitBlt with a ROP it cannot do", [&] { return BitBlt(dc, 0, 0, 4, 4, other.dc, 0, 0, 0x00550009); },
         ERROR_INVALID_PARAMETER},
        {"BitBlt of a negative width", [&] { return BitBlt(dc, 0, 0, -4, 4, other.dc, 0, 0, SRCCOPY); },
         ERROR_INVALID_PARAMETER},
        {"StretchDIBits on a deleted DC",
         [&] { return StretchDIBits(gone, 0, 0, 8, 8, 0, 0, 2, 2, dib.pixels, info, DIB_RGB_COLORS, SRCCOPY) != 0; },
         ERROR_INVALID_HANDLE},
        {"StretchDIBits of a compressed DIB",
         [&] { return StretchDIBits(dc, 0, 0, 8, 8, 0, 0, 2, 2, dib.pixels, rle, DIB_RGB_COLORS, SRCCOPY) != 0; },
         ERROR_INVALID_PARAMETER},
        {"StretchDIBits of no source",
         [&] { return StretchDIBits(dc, 0, 0, 8, 8, 0, 0, 0, 2, dib.pixels, info, DIB_RGB_COLORS, SRCCOPY) != 0; },
         ERROR_INVALID_PARAMETER},
        {"SetDIBitsToDevice without bits",
         [&] { return SetDIBitsToDevice(dc, 0, 0, 2, 2, 0, 0, 0, 2, nullptr, info, DIB_RGB_COLORS) != 0; },
         ERROR_INVALID_PARAMETER},
        {"SetPixel on a deleted DC", [&] { return SetPixel(gone, 3, 3, 0) != CLR_INVALID; }, ERROR_INVALID_HANDLE},
        {"GetPixel on a deleted DC", [&] { return GetPixel(gone, 3, 3) != CLR_INVALID; }, ERROR_INVALID_HANDLE},
        {"TextOutA on a deleted DC", [&] { return TextOutA(gone, 0, 0, "Ab", 2); }, ERROR_INVALID_HANDLE},
        {"TextOutA of no string", [&] { return TextOutA(dc, 0, 0, nullptr, 2); }, ERROR_INVALID_PARAMETER},
        {"DrawTextA on a deleted DC", [&] { return DrawTextA(gone, "Ab", -1, &box, 0) != 0; }, ERROR_INVALID_HANDLE},
        {"DrawTextA into no rectangle", [&] { return DrawTextA(dc, "Ab", -1, nullptr, 0) != 0; },
         ERROR_INVALID_PARAMETER},
        {"GetTextExtentPoint32A into nothing", [&] { return GetTextExtentPoint32A(dc, "Ab", 2, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"DrawArgb on a deleted DC", [&] { return gdi::DrawArgb(gone, 0, 0, 2, 2, argb); }, ERROR_INVALID_HANDLE},
        {"DrawArgb of no pixels", [&] { return gdi::DrawArgb(dc, 0, 0, 2, 2, nullptr); }, ERROR_INVALID_PARAMETER},
        {"SetBkMode on a deleted DC", [&] { return SetBkMode(gone, OPAQUE) != 0; }, ERROR_INVALID_HANDLE},
        {"SetBkMode of no mode", [&] { return SetBkMode(dc, 7) != 0; }, ERROR_INVALID_PARAMETER},
        {"SetTextColor on a deleted DC", [&] { return SetTextColor(gone, 0) != CLR_INVALID; }, ERROR_INVALID_HANDLE},
        {"SetBkColor on a deleted DC", [&] { return SetBkColor(gone, 0) != CLR_INVALID; }, ERROR_INVALID_HANDLE},
        {"GetDeviceCaps of a deleted DC", [&] { return GetDeviceCaps(gone, HORZRES) != 0; }, ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        // Reset for every row. Many neighbouring rows expect the same code, so a call that failed
        // without setting one would otherwise pass on the code left by the row before.
        SetLastError(kUntouched);
        // The error field also decides the expected result: kUntouched means the call must report
        // success, and any other code means it must report failure.
        EXPECT_EQ(c.call(), c.error == kUntouched) << c.name;
        // Nothing that might set the last error may come between the call and this read. A
        // mismatch is reported under the row's name and the loop goes on, so one run shows every
        // row that fails.
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    // Deleted only after the loop, because the FillRect rows use it. The two canvases release
    // their own DCs and bitmaps.
    DeleteObject(brush);
}

}  // namespace
