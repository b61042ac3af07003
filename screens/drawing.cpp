// Drawing tools shared by the screens and dialogs: the off-screen buffer and
// copies of bitmap resources.
#include "screens/screens.h"

#include "app/app.h"

// The bitmap is made from hdcRef, not from hdcMem: a new memory context holds a monochrome bitmap,
// and one compatible with it would lose all colour. If either object cannot be made, hbmOld stays
// null and the destructor releases just what exists.
OFFSCREEN_BUFFER::OFFSCREEN_BUFFER(HDC hdcRef, int nWidth, int nHeight)
    : hdcMem(CreateCompatibleDC(hdcRef)),
      hbmMem(CreateCompatibleBitmap(hdcRef, nWidth, nHeight)),
      hbmOld(nullptr),
      nWidth(nWidth),
      nHeight(nHeight) {
    if (hdcMem && hbmMem)
        hbmOld = SelectObject(hdcMem, hbmMem);
}

OFFSCREEN_BUFFER::~OFFSCREEN_BUFFER() {
    // The bitmap cannot be deleted while the context still holds it.
    if (hdcMem) {
        if (hbmOld)
            SelectObject(hdcMem, hbmOld);
        DeleteDC(hdcMem);
    }
    if (hbmMem)
        DeleteObject(hbmMem);
}

BOOL OFFSCREEN_BUFFER::CopyTo(HDC hdc, int x, int y) const {
    return BitBlt(hdc, x, y, nWidth, nHeight, hdcMem, 0, 0, SRCCOPY);
}

int DrawBitmapAt(HDC hdc, LPCSTR lpszName, int x, int y) {
    // Loaded anew on each call and deleted at the end, so nothing is kept between paints.
    HBITMAP hbm = LoadBitmapA(hInst, lpszName);
    if (!hbm)
        return 1;
    BITMAP bm = {};
    GetObjectA(hbm, sizeof bm, &bm);
    HDC hdcSrc = CreateCompatibleDC(hdc);
    if (hdcSrc) {
        HGDIOBJ hbmOld = SelectObject(hdcSrc, hbm);
        BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, hdcSrc, 0, 0, SRCCOPY);
        SelectObject(hdcSrc, hbmOld);
        DeleteDC(hdcSrc);
    }
    DeleteObject(hbm);
    return 1;
}

int DrawButtonBitmap(const DRAWITEMSTRUCT* lpdis, LPCSTR lpszDown, LPCSTR lpszUp) {
    // The context of an owner-drawn button has its origin at the button's own corner, so (0, 0) is
    // right wherever the button lies.
    DrawBitmapAt(lpdis->hDC, (lpdis->itemState & ODS_SELECTED) ? lpszDown : lpszUp, 0, 0);
    return 0;
}
