// Printing the current page on one sheet, with the renderer chosen in the
// Printing Options dialog.
#pragma once

#include <windows.h>

// The whole print; 1 when nothing was printed because the dialog was
// cancelled or the document or page would not start, else 0.
int PrintPage(HWND hwnd);

// A close request that comes while PrintPage runs (in its dialog, its
// message box or the abort procedure): TRUE, and PrintPage posts WM_CLOSE
// again once the print has ended, as the page it draws from must outlive it.
// The abort procedure then ends the print at once.
BOOL DeferCloseWhilePrinting();

// The print dialog; the printer DC it made, or null.
HDC GetPrinterDC(HWND hwndOwner);

BOOL CALLBACK PrintAbortProc(HDC hdcPrn, int nError);

// Each draws the page on the printer and returns 1, or 0 without drawing
// when there is no page buffer.
int PrintDefault(HDC hdcPrn, int xPage, int yPage);
int PrintAlternate(HDC hdcPrn, int xPage, int yPage);
