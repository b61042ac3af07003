// The frame around the page, the intro screen and the drawing tools the
// screens and dialogs share: the off-screen buffer, bitmap copies and fonts.
#pragma once

#include <windows.h>

// A memory surface the size of a screen, composed off-screen and copied to a
// window in one blit so that no half-drawn picture is ever seen.
class OFFSCREEN_BUFFER {
public:
    OFFSCREEN_BUFFER(HDC hdcRef, int nWidth, int nHeight);
    virtual ~OFFSCREEN_BUFFER();
    OFFSCREEN_BUFFER(const OFFSCREEN_BUFFER&) = delete;
    OFFSCREEN_BUFFER& operator=(const OFFSCREEN_BUFFER&) = delete;

    HDC Dc() const { return hdcMem; }
    BOOL CopyTo(HDC hdc, int x, int y) const;

private:
    HDC hdcMem;
    HBITMAP hbmMem;
    HGDIOBJ hbmOld;
    int nWidth;
    int nHeight;
};

// Frame strips and intro tiles, loaded once at start-up and kept.
extern HBITMAP hbmTopBottomBorder;
extern HBITMAP hbmLeftRightBorder;
extern HBITMAP hbmDotPattern;
extern HBITMAP hbmDotPatternShadow;

void DrawBorder(HDC hdc);
void PaintIntro(HDC hdc);
int DrawIntroTitle(HDC hdc, int x, int y);

// Copies a named bitmap resource whole to (x, y); returns 1 (a dialog's
// WM_ERASEBKGND answer). A bitmap that cannot be loaded draws nothing.
int DrawBitmapAt(HDC hdc, LPCSTR lpszName, int x, int y);

// Draws an owner-drawn bitmap button: the down picture while it is pressed,
// the up picture otherwise. Returns 0.
int DrawButtonBitmap(const DRAWITEMSTRUCT* lpdis, LPCSTR lpszDown, LPCSTR lpszUp);

constexpr int NUM_POINT_HEIGHTS = 73;
constexpr int NUM_FONT_SIZES = 7;

// Negated character heights in pixels at 96 dpi, for point sizes 0..72.
extern const int PointHeights[NUM_POINT_HEIGHTS];
// The sizes every font family offers: 8, 10, 11, 12, 18, 24, 36 points.
extern const int FontPointSizes[NUM_FONT_SIZES];

// One font of one face and size, owned for the life of the object.
class SIZED_FONT {
public:
    SIZED_FONT(int nPoints, const char* lpszFace);
    virtual ~SIZED_FONT();
    SIZED_FONT(const SIZED_FONT&) = delete;
    SIZED_FONT& operator=(const SIZED_FONT&) = delete;

    HFONT Handle() const { return hFont; }

private:
    const int (&aPointHeights)[NUM_POINT_HEIGHTS];
    HFONT hFont;
};

// A face in every size of FontPointSizes.
class FONT_FAMILY {
public:
    explicit FONT_FAMILY(const char* lpszFace);
    ~FONT_FAMILY();
    FONT_FAMILY(const FONT_FAMILY&) = delete;
    FONT_FAMILY& operator=(const FONT_FAMILY&) = delete;

    // The font of size index 0..6 (8 points .. 36 points); null if it could
    // not be made.
    HFONT Font(int nIndex) const;

private:
    const char* lpszFace;
    SIZED_FONT* apFonts[NUM_FONT_SIZES];
};

extern FONT_FAMILY ArialFonts;
extern FONT_FAMILY ArialBoldFonts;

// Size indices into a FONT_FAMILY.
constexpr int FONT_8PT = 0;
constexpr int FONT_10PT = 1;
constexpr int FONT_12PT = 3;
