// The intro screen: an orange tiled background, the wooden panel with its
// drop shadow, the title and rights pictures. The OK button is a child
// window and draws itself on top.
#include "screens/screens.h"

HBITMAP hbmDotPattern = nullptr;
HBITMAP hbmDotPatternShadow = nullptr;

namespace {

constexpr int kTile = 8;
constexpr int xPanel = 216;
constexpr int yPanel = 120;
constexpr int cxPanel = 360;
constexpr int cyPanel = 360;

}  // namespace

int DrawIntroTitle(HDC hdc, int x, int y) {
    DrawBitmapAt(hdc, "IntroScr", x + 14, y + 14);
    DrawBitmapAt(hdc, "CopyRight", x + 19, y + 234);
    return 1;
}

void PaintIntro(HDC hdc) {
    OFFSCREEN_BUFFER buffer(hdc, 800, 600);
    HDC hdcTile = CreateCompatibleDC(buffer.Dc());
    HGDIOBJ hbmOld = nullptr;

    // Background tiles anchored at (0, 0).
    if (hbmDotPattern) {
        hbmOld = SelectObject(hdcTile, hbmDotPattern);
        for (int y = 0; y < 600; y += kTile)
            for (int x = 0; x < 800; x += kTile)
                BitBlt(buffer.Dc(), x, y, kTile, kTile, hdcTile, 0, 0, SRCCOPY);
    }

    // The shadow is an L-shaped band offset by one tile, so the panel's
    // top-right and bottom-left corners keep the background.
    if (hbmDotPatternShadow) {
        HGDIOBJ hbmPrev = SelectObject(hdcTile, hbmDotPatternShadow);
        if (!hbmOld)
            hbmOld = hbmPrev;
        for (int y = yPanel + kTile; y < yPanel + cyPanel + kTile; y += kTile)
            BitBlt(buffer.Dc(), xPanel + cxPanel, y, kTile, kTile, hdcTile, 0, 0, SRCCOPY);
        for (int x = xPanel + kTile; x < xPanel + cxPanel; x += kTile)
            BitBlt(buffer.Dc(), x, yPanel + cyPanel, kTile, kTile, hdcTile, 0, 0, SRCCOPY);
    }

    DrawBitmapAt(buffer.Dc(), "IntroBackGrd", xPanel, yPanel);
    DrawIntroTitle(buffer.Dc(), xPanel, yPanel);
    buffer.CopyTo(hdc, 0, 0);

    if (hbmOld)
        SelectObject(hdcTile, hbmOld);
    DeleteDC(hdcTile);
}
