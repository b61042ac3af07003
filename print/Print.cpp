// Printing the current page: the print dialog, the document and its one
// page, and the three renderers. The page is turned a quarter turn to
// portrait, framed in black, scaled to the printable area and centred on it.
#include <windows.h>
#include <commdlg.h>

#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "page/page.h"
#include "paint/paint.h"
#include "print/print.h"
#include "screens/dialogs.h"

// Runs one print from dialog to spooler. PrintPage brackets PrintWithDialog with two static flags,
// through which DeferCloseWhilePrinting and the abort procedure carry a close request across the
// print. PrintWithDialog obtains the printer DC, disables the window, starts the document and
// calls one renderer by nPrintOption. Both renderers first have RotatePage fill lpDibClear;
// PrintDefault stretches a framed copy straight to the printer, while PrintAlternate goes through
// screen-compatible bitmaps, one half page each.
#define ROT_WIDTH PAGE_HEIGHT            // 460: the rotated page
#define ROT_HEIGHT PAGE_WIDTH            // 660
#define BORDER_WIDTH (ROT_WIDTH + 8)     // 468: Default's framed image
#define BORDER_HEIGHT (ROT_HEIGHT + 8)   // 668
#define FRAMED_WIDTH (ROT_WIDTH + 6)     // 466: the Alternate renderers' framed image
#define FRAMED_HEIGHT (ROT_HEIGHT + 6)   // 666
#define HALF_HEIGHT (FRAMED_HEIGHT / 2)  // 333
#define WORK_WIDTH 500                   // the Alternate work bitmaps
#define WORK_HEIGHT 400
#define CELL 20                          // Alternate 2 magnifies 20 x 20 cells
#define PIXEL_WHITE 56                   // pure white in the built-in colours

// The caller owns the returned DC and must delete it. Null means that PrintDlgA returned FALSE,
// whether by cancel or by error.
HDC GetPrinterDC(HWND hwndOwner) {
    PRINTDLGA pd;
    memset(&pd, 0, sizeof pd);
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = hwndOwner;
    pd.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | PD_HIDEPRINTTOFILE;
    pd.nCopies = 1;
    if (!PrintDlgA(&pd)) return nullptr;
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
    return pd.hDC;
}

// bPrinting is set for the whole of PrintPage. bCloseDeferred can only become TRUE in that span,
// and PrintPage clears it before returning.
static BOOL bPrinting, bCloseDeferred;

BOOL CALLBACK PrintAbortProc(HDC, int) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {  // it belongs to the main loop
            // PeekMessageA has removed the quit message, so it is posted again. Returning at once
            // matters: another turn of the loop would fetch the same message for ever.
            PostQuitMessage((int)msg.wParam);
            return TRUE;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // A close request ends the print, so that the page is saved and the
    // farewell shown at once, however long the printer would take.
    return !bCloseDeferred;
}

// The page turned a quarter turn counter-clockwise into lpDibClear (460 wide,
// 660 tall, bottom-up), unpainted paper printed white.
static void RotatePage() {
    for (int i = 0; i < PAGE_WIDTH; ++i) {
        for (int j = 0; j < PAGE_HEIGHT; ++j) {
            BYTE v = lpDib[j * PAGE_WIDTH + i];
            if (v == PIXEL_PAPER) v = PIXEL_WHITE;
            // Source row 0 is the bottom one, so the top-left pixel (i = 0, j = 459) lands in row
            // 0, column 0, the bottom left. Widths 460 and 660 are multiples of four, so the rows
            // need no padding.
            lpDibClear[i * ROT_WIDTH + (ROT_WIDTH - 1 - j)] = v;
        }
    }
}

int PrintDefault(HDC hdcPrn, int xPage, int yPage) {
    if (!lpDib) return 0;
    // Three quarters of the page height, with the width following in proportion: yPage 3300 gives
    // nHeight 2475, nTop 412 and nWidth 468 * 2475 / 668 = 1733.
    int nHeight = (yPage / 4) * 3;
    int nTop = (yPage - nHeight) / 2;
    int nWidth = BORDER_WIDTH * nHeight / BORDER_HEIGHT;
    int nLeft = (xPage - nWidth) / 2;
    RotatePage();
    // The 4-pixel margin of lpDibPrint is never written: it keeps index 0, the frame.
    for (int r = 0; r < ROT_HEIGHT; ++r)
        memcpy(lpDibPrint + (r + 4) * BORDER_WIDTH + 4, lpDibClear + r * ROT_WIDTH, ROT_WIDTH);
    static PAGE_BITMAPINFO bmi;
    bmi = bmiPage;
    bmi.bmiHeader.biWidth = BORDER_WIDTH;
    bmi.bmiHeader.biHeight = BORDER_HEIGHT;
    bmi.bmiHeader.biSizeImage = 0;
    StretchDIBits(hdcPrn, nLeft, nTop, nWidth, nHeight, 0, 0, BORDER_WIDTH, BORDER_HEIGHT, lpDibPrint,
                  (const BITMAPINFO*)&bmi, DIB_RGB_COLORS, SRCCOPY);
    return 1;
}

int PrintAlternate(HDC hdcPrn, int xPage, int yPage) {
    if (!lpDib) return 0;
    int nScale = 0, nHeight = 0, nTop, nWidth = 0, nLeft, nHalf = 0;
    if (nPrintOption == PRINT_ALT2) {
        int t = (int)((long long)yPage * 9 / 10);
        // Whole-number magnification within nine tenths of the height: yPage 3300 gives 2970 / 666
        // = 4, an image 2664 tall with nTop 318.
        nScale = t / FRAMED_HEIGHT;
        // At 20 a magnified cell is 400 pixels square, the full WORK_HEIGHT; a larger one would
        // not fit the work bitmap.
        if (nScale > 20) nScale = 20;
        // The minimum of 3 can exceed a small page: yPage 1500 gives nTop (1500 - 1998) >> 1 =
        // -249, so the image stays centred and is cropped at both ends.
        if (nScale < 3) nScale = 3;
        nTop = (yPage - FRAMED_HEIGHT * nScale) >> 1;  // rounded down, also below zero
        nLeft = (xPage - FRAMED_WIDTH * nScale) >> 1;
    } else {
        nHeight = (yPage / 4) * 3;
        nTop = (yPage - nHeight) / 2;
        nWidth = FRAMED_WIDTH * nHeight / FRAMED_HEIGHT;
        nLeft = (xPage - nWidth) / 2;
        nHalf = nHeight / 2;
    }
    RotatePage();

    HDC hdcScreen = GetDC(nullptr);
    HDC hdc[4];
    HBITMAP hbm[4];
    HGDIOBJ hbmOld[4];
    for (int n = 0; n < 4; ++n) {
        hdc[n] = CreateCompatibleDC(hdcScreen);
        // Made from the screen DC, since a new memory DC holds a monochrome bitmap and would yield
        // a monochrome one.
        hbm[n] = CreateCompatibleBitmap(hdcScreen, WORK_WIDTH, WORK_HEIGHT);
        hbmOld[n] = SelectObject(hdc[n], hbm[n]);
    }
    HDC hdcA = hdc[0], hdcB = hdc[1], hdcC = hdc[2], hdcD = hdc[3];

    static const POINT aptFrame[4] = {{0, 0}, {FRAMED_WIDTH - 1, 0}, {FRAMED_WIDTH - 1, HALF_HEIGHT - 1},
                                      {0, HALF_HEIGHT - 1}};
    HGDIOBJ hpenOld[2], hbrOld[2];
    for (int n = 0; n < 2; ++n) {
        BitBlt(hdc[n], 0, 0, WORK_WIDTH, WORK_HEIGHT, nullptr, 0, 0, WHITENESS);
        hpenOld[n] = SelectObject(hdc[n], GetStockObject(BLACK_PEN));
        hbrOld[n] = SelectObject(hdc[n], GetStockObject(BLACK_BRUSH));
        // Fills a solid black 466 x 333 block; the page pixels laid over it leave the frame
        // showing at the edges.
        Polygon(hdc[n], aptFrame, 4);
    }

    static PAGE_BITMAPINFO bmi;
    bmi = bmiPage;
    bmi.bmiHeader.biWidth = ROT_WIDTH;
    bmi.bmiHeader.biHeight = ROT_HEIGHT;
    const BITMAPINFO* lpbmi = (const BITMAPINFO*)&bmi;
    // The DIB is bottom-up, so source row 330 starts the upper half. It goes 3 down, below the top
    // frame; the lower half goes at 0 in hdcB, leaving 3 black rows beneath, so no line shows
    // where the halves meet.
    SetDIBitsToDevice(hdcA, 3, 3, ROT_WIDTH, ROT_HEIGHT / 2, 0, ROT_HEIGHT / 2, 0, ROT_HEIGHT, lpDibClear, lpbmi,
                      DIB_RGB_COLORS);
    SetDIBitsToDevice(hdcB, 3, 0, ROT_WIDTH, ROT_HEIGHT / 2, 0, 0, 0, ROT_HEIGHT, lpDibClear, lpbmi,
                      DIB_RGB_COLORS);

    if (nPrintOption == PRINT_ALT2) {
        int nBlock = CELL * nScale;
        // The upper half must go first. Its cells cover all 400 rows, and the white ones past row
        // 333 fall where the lower half is then drawn over them.
        for (int half = 0; half < 2; ++half) {
            HDC hdcHalf = half ? hdcB : hdcA, hdcMag = half ? hdcD : hdcC;
            int yHalf = nTop + (half ? HALF_HEIGHT * nScale : 0);
            for (int k = 0; k < WORK_HEIGHT / CELL; ++k) {
                for (int l = 0; l < WORK_WIDTH / CELL; ++l) {
                    // Magnifying happens in memory, so the printer receives only unscaled copies
                    // of nBlock pixels square.
                    StretchBlt(hdcMag, 0, 0, nBlock, nBlock, hdcHalf, CELL * l, CELL * k, CELL, CELL, SRCCOPY);
                    BitBlt(hdcPrn, nLeft + l * nBlock, yHalf + k * nBlock, nBlock, nBlock, hdcMag, 0, 0, SRCCOPY);
                }
            }
        }
    } else {
        StretchBlt(hdcPrn, nLeft, nTop, nWidth, nHalf, hdcA, 0, 0, FRAMED_WIDTH, HALF_HEIGHT, SRCCOPY);
        StretchBlt(hdcPrn, nLeft, nTop + nHalf, nWidth, nHalf, hdcB, 0, 0, FRAMED_WIDTH, HALF_HEIGHT, SRCCOPY);
    }

    for (int n = 0; n < 2; ++n) {
        SelectObject(hdc[n], hpenOld[n]);
        SelectObject(hdc[n], hbrOld[n]);
    }
    ReleaseDC(nullptr, hdcScreen);
    for (int n = 0; n < 4; ++n) {
        // A bitmap cannot be deleted while selected into a DC, so the old one goes back first.
        SelectObject(hdc[n], hbmOld[n]);
        DeleteDC(hdc[n]);
        DeleteObject(hbm[n]);
    }
    return 1;
}

// A print that went nowhere is said, with the system's reason.
static void ReportPrintFailure(HWND hwnd) {
    // Stays empty if the system has no text for the error. The caller must set the last error just
    // before calling.
    char szReason[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, szReason,
                   sizeof szReason, nullptr);
    char szText[768];
    snprintf(szText, sizeof szText, ResString(10, 0), szReason);
    MessageBoxA(hwnd, szText, ResString(5, 1), MB_OK | MB_ICONEXCLAMATION);
}

BOOL DeferCloseWhilePrinting() {
    if (bPrinting) bCloseDeferred = TRUE;
    return bPrinting;
}

static int PrintWithDialog(HWND hwnd) {
    bInputBlocked = TRUE;
    HDC hdcPrn = GetPrinterDC(hwnd);
    if (!hdcPrn) {
        bInputBlocked = FALSE;
        return 1;
    }
    int xPage = (SHORT)GetDeviceCaps(hdcPrn, HORZRES);
    int yPage = (SHORT)GetDeviceCaps(hdcPrn, VERTRES);
    if (!xPage && !yPage) AssertBox("xPage || yPage", "Print", 49);
    hcurCurrent = hcurWait;
    SetCursor(hcurCurrent);
    // The abort procedure dispatches messages during the print; disabling the window keeps mouse
    // and keyboard input from reaching it meanwhile.
    EnableWindow(hwnd, FALSE);
    SetAbortProc(hdcPrn, PrintAbortProc);

    DOCINFOA di;
    memset(&di, 0, sizeof di);
    di.cbSize = sizeof di;
    di.lpszDocName = "Quillon: Printing";
    // StartPage is tried only once StartDocA has succeeded; if either fails, no renderer runs.
    BOOL bStartFailed = StartDocA(hdcPrn, &di) <= 0 || StartPage(hdcPrn) <= 0;
    if (!bStartFailed) {
        if (nPrintOption == PRINT_DEFAULT) PrintDefault(hdcPrn, xPage, yPage);
        else PrintAlternate(hdcPrn, xPage, yPage);
    }
    BOOL bPrinted = FALSE;
    if (EndPage(hdcPrn) > 0) bPrinted = EndDoc(hdcPrn) > 0 && !bStartFailed;
    // Saved at once, as the calls below may overwrite the last error before it is reported.
    DWORD dwError = GetLastError();

    EnableWindow(hwnd, TRUE);
    DiscardQueuedInput(hwnd);
    if (!bPrinted && !bCloseDeferred) {  // a print ended by a close request is no failure to tell
        SetLastError(dwError);
        ReportPrintFailure(hwnd);
    }
    POINT pt;
    GetCursorPos(&pt);
    PostMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
    DeleteDC(hdcPrn);
    bInputBlocked = FALSE;
    return bStartFailed ? 1 : 0;
}

int PrintPage(HWND hwnd) {
    bPrinting = TRUE;
    int nResult = PrintWithDialog(hwnd);
    // Cleared before WM_CLOSE is posted, or that message would be deferred again.
    bPrinting = FALSE;
    if (bCloseDeferred) {
        // Left set, it would make the abort procedure cancel the next print.
        bCloseDeferred = FALSE;
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
    }
    return nResult;
}
