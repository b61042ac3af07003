// The frame around the page on the colouring screen.
#include "screens/screens.h"

#include "app/app.h"

HBITMAP hbmTopBottomBorder = nullptr;
HBITMAP hbmLeftRightBorder = nullptr;

namespace {

// Where the assertion box says a failed check in this file comes from.
constexpr const char* kSourceName = "Drawbrdr";
constexpr unsigned kDeleteSaveLine = 97;

}  // namespace

void DrawBorder(HDC hdc) {
    HDC hdcWork = CreateCompatibleDC(hdc);
    HDC hdcSrc = CreateCompatibleDC(hdc);
    HBITMAP HBMSave = CreateCompatibleBitmap(hdc, 800, 600);
    HGDIOBJ hbmWorkOld = SelectObject(hdcWork, HBMSave);
    HGDIOBJ hbmSrcOld = nullptr;

    // Top strip from rows 0..69, bottom strip from rows 70..139.
    if (hbmTopBottomBorder) {
        hbmSrcOld = SelectObject(hdcSrc, hbmTopBottomBorder);
        BitBlt(hdcWork, 0, 0, 800, 70, hdcSrc, 0, 0, SRCCOPY);
        BitBlt(hdcWork, 0, 530, 800, 70, hdcSrc, 0, 70, SRCCOPY);
    }
    // Left strip from columns 0..69, right strip from columns 70..139.
    if (hbmLeftRightBorder) {
        HGDIOBJ hbmPrev = SelectObject(hdcSrc, hbmLeftRightBorder);
        if (!hbmSrcOld)
            hbmSrcOld = hbmPrev;
        BitBlt(hdcWork, 0, 70, 70, 460, hdcSrc, 0, 0, SRCCOPY);
        BitBlt(hdcWork, 730, 70, 70, 460, hdcSrc, 70, 0, SRCCOPY);
    }

    // The centre is left undefined: the page is drawn over it next.
    BitBlt(hdc, 0, 0, 800, 600, hdcWork, 0, 0, SRCCOPY);

    if (hbmSrcOld)
        SelectObject(hdcSrc, hbmSrcOld);
    SelectObject(hdcWork, hbmWorkOld);
    DeleteDC(hdcWork);
    DeleteDC(hdcSrc);
    if (!DeleteObject(HBMSave))
        AssertBox("DeleteObject ( HBMSave )", kSourceName, kDeleteSaveLine);
}
