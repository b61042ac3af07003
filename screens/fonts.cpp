// The font sets the dialogs give to their controls. They are global objects
// made before WinMain, so they depend on nothing outside this file but GDI.
#include <new>

#include "screens/screens.h"

const int PointHeights[NUM_POINT_HEIGHTS] = {
    0,   -1,  -3,  -4,  -5,  -7,  -8,  -9,  -11, -12, -13, -15, -16, -17, -19,
    -20, -21, -23, -24, -25, -27, -28, -29, -31, -32, -33, -35, -36, -37, -39,
    -40, -41, -43, -44, -45, -47, -48, -49, -51, -52, -53, -55, -56, -57, -59,
    -60, -61, -63, -64, -65, -67, -68, -69, -71, -72, -73, -75, -76, -77, -79,
    -80, -81, -83, -84, -85, -87, -88, -89, -91, -92, -93, -95, -96,
};

const int FontPointSizes[NUM_FONT_SIZES] = {8, 10, 11, 12, 18, 24, 36};

SIZED_FONT::SIZED_FONT(int nPoints, const char* lpszFace)
    : aPointHeights(PointHeights),
      // Every other parameter stays 0: "arial bold" gets its weight from
      // the face name alone.
      hFont(CreateFontA(aPointHeights[nPoints], 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE,
                        ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_DONTCARE, lpszFace)) {}

SIZED_FONT::~SIZED_FONT() {
    if (hFont) {
        DeleteObject(hFont);
        hFont = nullptr;
    }
}

FONT_FAMILY::FONT_FAMILY(const char* lpszFace) : lpszFace(lpszFace), apFonts() {
    for (int i = 0; i < NUM_FONT_SIZES; i++)
        apFonts[i] = new (std::nothrow) SIZED_FONT(FontPointSizes[i], lpszFace);
}

FONT_FAMILY::~FONT_FAMILY() {
    for (SIZED_FONT*& pFont : apFonts) {
        delete pFont;
        pFont = nullptr;
    }
}

HFONT FONT_FAMILY::Font(int nIndex) const {
    if (nIndex < 0 || nIndex >= NUM_FONT_SIZES || !apFonts[nIndex])
        return nullptr;
    return apFonts[nIndex]->Handle();
}

FONT_FAMILY ArialFonts("arial");
FONT_FAMILY ArialBoldFonts("arial bold");
