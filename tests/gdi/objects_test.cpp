// Brushes, pens, fonts and bitmaps: what each call leaves in the last error.
// A call that succeeds leaves it alone; one that fails says why.
#include <windows.h>

#include <gtest/gtest.h>

#include "gdi/gdi_internal.h"

namespace {

// Checks how brushes, pens, fonts, bitmaps and DCs are created, selected, queried and deleted, by
// running GDI calls through two wrappers. The wrappers put this marker in the last error, make the
// call, then check its result and the last error. `Succeeds` also hands the result on, so the
// first test builds each step on handles from earlier ones. The second test prepares deleted,
// selected and wrong-kind handles and passes its failing calls to `Fails`.
constexpr DWORD kUntouched = 0xC0DE;

// Runs a call that must succeed, with the last error set to a value no call
// sets; gives its result.
template <class Call>
auto Succeeds(const char* what, Call call) {
    SetLastError(kUntouched);
    auto result = call();
    // Success means a result that converts to true, such as a non-null handle or a non-zero count.
    // EXPECT is needed because the ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(result) << what;
    EXPECT_EQ(GetLastError(), kUntouched) << what << " succeeded but changed the last error";
    return result;
}

// Takes a null handle, 0 or FALSE as failure. A function that reports failure with a non-zero
// value, such as CLR_INVALID, has to be compared inside the lambda.
template <class Call>
void Fails(const char* what, DWORD error, Call call) {
    // Without the marker, a call that set no code could pass on an equal one left by the check
    // before it.
    SetLastError(kUntouched);
    EXPECT_FALSE(call()) << what;
    EXPECT_EQ(GetLastError(), error) << what;
}

TEST(GdiObjects, ACallThatSucceedsLeavesTheLastErrorAlone) {
    HDC dc = Succeeds("CreateCompatibleDC", [] { return CreateCompatibleDC(nullptr); });
    HBITMAP bitmap = Succeeds("CreateCompatibleBitmap", [&] { return CreateCompatibleBitmap(dc, 4, 3); });
    HBRUSH brush = Succeeds("CreateSolidBrush", [] { return CreateSolidBrush(RGB(1, 2, 3)); });
    HPEN pen = Succeeds("CreatePen", [] { return CreatePen(PS_SOLID, 2, RGB(4, 5, 6)); });
    HPEN nullPen = Succeeds("CreatePen PS_NULL", [] { return CreatePen(PS_NULL, 1, 0); });
    HFONT font = Succeeds("CreateFontA", [] {
        return CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, 0, "Liberation Sans");
    });
    for (int i : {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN,
                  NULL_PEN, SYSTEM_FONT, DEFAULT_GUI_FONT}) {
        SCOPED_TRACE(i);
        Succeeds("GetStockObject", [&] { return GetStockObject(i); });
    }

    // Each kind selected, then the one it replaced put back.
    for (HGDIOBJ object : {HGDIOBJ(bitmap), HGDIOBJ(brush), HGDIOBJ(pen), HGDIOBJ(nullPen), HGDIOBJ(font),
                           GetStockObject(NULL_BRUSH), GetStockObject(WHITE_PEN), GetStockObject(SYSTEM_FONT)}) {
        // The loop leaves the DC as it found it: the replaced object is remembered, the new one is
        // selected twice, then the old one returns. The bitmap must be out of the DC before the
        // deletions below.
        HGDIOBJ previous = Succeeds("SelectObject", [&] { return SelectObject(dc, object); });
        Succeeds("SelectObject again", [&] { return SelectObject(dc, object) == object; });
        Succeeds("SelectObject back", [&] { return SelectObject(dc, previous) == object; });
    }
    BITMAP info{};
    Succeeds("GetObjectA", [&] { return GetObjectA(bitmap, sizeof info, &info) == int(sizeof info); });
    Succeeds("SetBkMode", [&] { return SetBkMode(dc, TRANSPARENT); });
    // The previous colour may be black, which is 0, so only CLR_INVALID counts as failure.
    Succeeds("SetTextColor", [&] { return SetTextColor(dc, RGB(9, 9, 9)) != CLR_INVALID; });
    Succeeds("GetDeviceCaps", [&] { return GetDeviceCaps(dc, HORZRES); });
    SIZE size{};
    Succeeds("GetTextExtentPoint32A", [&] { return GetTextExtentPoint32A(dc, "a", 1, &size); });

    for (HGDIOBJ object : {HGDIOBJ(bitmap), HGDIOBJ(brush), HGDIOBJ(pen), HGDIOBJ(nullPen), HGDIOBJ(font),
                           GetStockObject(BLACK_BRUSH), GetStockObject(BLACK_PEN), GetStockObject(SYSTEM_FONT)}) {
        Succeeds("DeleteObject", [&] { return DeleteObject(object); });
    }
    Succeeds("DeleteDC", [&] { return DeleteDC(dc); });
}

TEST(GdiObjects, ACallThatFailsSaysWhy) {
    HDC dc = CreateCompatibleDC(nullptr);
    HDC other = CreateCompatibleDC(nullptr);
    HDC gone = CreateCompatibleDC(nullptr);
    // Only the handle value survives, for use as an invalid DC in the checks below.
    DeleteDC(gone);
    HBITMAP held = CreateCompatibleBitmap(dc, 2, 2);
    // Keeps `held` in use by `dc`, so that selecting it elsewhere and deleting it must both fail.
    HGDIOBJ original = SelectObject(dc, held);
    HBRUSH deleted = CreateSolidBrush(0);
    DeleteObject(deleted);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 2, 2);

    Fails("CreatePen of a style it cannot draw", ERROR_INVALID_PARAMETER, [] { return CreatePen(99, 1, 0); });
    Fails("GetStockObject(-1)", ERROR_INVALID_PARAMETER, [] { return GetStockObject(-1); });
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
    Fails("SelectObject of a DC", ERROR_INVALID_HANDLE, [&] { return SelectObject(dc, other); });
    Fails("SelectObject into a deleted DC", ERROR_INVALID_HANDLE,
          [&] { return SelectObject(gone, GetStockObject(BLACK_PEN)); });
    // Both handles are live; the selection must fail only because `dc` already has the bitmap.
    Fails("SelectObject of a bitmap another DC holds", ERROR_INVALID_PARAMETER,
          [&] { return SelectObject(other, held); });
    HDC screen = gdi::CreateScreenDC(0, 0, {});
    Fails("SelectObject of a bitmap into a screen DC", ERROR_NOT_SUPPORTED, [&] { return SelectObject(screen, bitmap); });
    // The refused DC is then released by DeleteScreenDC, the counterpart of the call that made it.
    Fails("DeleteDC of a screen DC", ERROR_INVALID_HANDLE, [&] { return DeleteDC(screen); });
    gdi::DeleteScreenDC(screen);

    Fails("DeleteObject of a deleted brush", ERROR_INVALID_HANDLE, [&] { return DeleteObject(deleted); });
    Fails("DeleteObject of null", ERROR_INVALID_HANDLE, [] { return DeleteObject(nullptr); });
    Fails("DeleteObject of a DC", ERROR_INVALID_HANDLE, [&] { return DeleteObject(other); });
    Fails("DeleteObject of a selected bitmap", ERROR_INVALID_PARAMETER, [&] { return DeleteObject(held); });
    Fails("DeleteDC of a deleted DC", ERROR_INVALID_HANDLE, [&] { return DeleteDC(gone); });

    BITMAP info{};
    Fails("GetObjectA of a deleted brush", ERROR_INVALID_HANDLE, [&] { return GetObjectA(deleted, sizeof info, &info); });
    // One byte less than a BITMAP must already be too small.
    Fails("GetObjectA into too small a buffer", ERROR_INSUFFICIENT_BUFFER,
          [&] { return GetObjectA(bitmap, sizeof info - 1, &info); });
    Fails("GetObjectA of a pen", ERROR_NOT_SUPPORTED,
          [&] { return GetObjectA(GetStockObject(BLACK_PEN), sizeof info, &info); });

    // Releases `held` from the DC first, since a selected bitmap cannot be deleted.
    SelectObject(dc, original);
    DeleteObject(held);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DeleteDC(other);
}

}  // namespace
