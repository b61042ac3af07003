// The first readable page, turning pages, and the title strip of each
// (the page list is in pagelist.h).
#include "page/page.h"

#include "app/app.h"

int nCurPage;
HBITMAP hbmTitles;

#define TITLE_X 330
#define TITLE_Y 561
#define TITLE_WIDTH 140
#define TITLE_HEIGHT 10

// Set while pages are searched. A load message runs a modal loop that may
// dispatch another turn; that one is ignored, and nCurPage names the page in
// the store until a new one has been read, so nothing is ever saved under
// the name of an entry that failed to load.
static BOOL bTurning;

static void ReportAllPagesMissing() {
    MessageBoxA(hwndMain, ResString(9, 0), ResString(5, 1), MB_OK);
    Shutdown(hwndMain);
}

int LoadFirstPage() {
    for (const char* lpszName : PageNames) RemoveLeftoverSaves(lpszName);
    bTurning = TRUE;
    int n = nCurPage;
    BOOL bLoaded = LoadPage(PageNames[n]);
    while (!bLoaded && n < PAGE_COUNT - 1) bLoaded = LoadPage(PageNames[++n]);
    bTurning = FALSE;
    if (!bLoaded) {
        if (lpDib) ReportAllPagesMissing();
        return 0;
    }
    nCurPage = n;
    return 1;
}

static LRESULT TurnPage(HWND hwnd, int nStep) {
    if (bTurning) return 0;
    bTurning = TRUE;
    SavePage(PageNames[nCurPage]);
    int n = nCurPage;
    BOOL bLoaded = FALSE;
    for (int i = 0; i < PAGE_COUNT && !bLoaded; ++i) {
        n = (n + nStep + PAGE_COUNT) % PAGE_COUNT;
        bLoaded = LoadPage(PageNames[n]);
    }
    bTurning = FALSE;
    if (!bLoaded) {
        if (lpDib) ReportAllPagesMissing();  // else the program ended meanwhile
        return 0;
    }
    nCurPage = n;
    RedrawPage();
    HDC hdc = GetDC(hwnd);
    DrawTitle(hdc);
    ReleaseDC(hwnd, hdc);
    SetFocus(hwnd);
    return 0;
}

LRESULT NextPage(HWND hwnd) { return TurnPage(hwnd, 1); }

LRESULT PrevPage(HWND hwnd) { return TurnPage(hwnd, -1); }

int DrawTitle(HDC hdc) {
    if (!hbmTitles) return 0;
    HDC hdcTitles = CreateCompatibleDC(hdc);
    HGDIOBJ hbmOld = SelectObject(hdcTitles, hbmTitles);
    BitBlt(hdc, TITLE_X, TITLE_Y, TITLE_WIDTH, TITLE_HEIGHT, hdcTitles, 0, TITLE_HEIGHT * TitleRows[nCurPage],
           SRCCOPY);
    SelectObject(hdcTitles, hbmOld);
    DeleteDC(hdcTitles);
    return 1;
}
