// The window side of the page store, for the page fuzzer: message boxes are
// counted, drawing does nothing.
#include <windows.h>

#include "page/page.h"

HWND hwndMain;
int nMessageBoxes;

LPSTR ResString(UINT, int nSlot) {
    static char aszSlots[2][16] = {"text %s", "caption"};
    return aszSlots[nSlot & 1];
}

int WINAPI MessageBoxA(HWND, LPCSTR, LPCSTR, UINT) {
    ++nMessageBoxes;
    return IDOK;
}

void AssertBox(const char*, const char*, unsigned) {}

int WINAPI StretchDIBits(HDC, int, int, int, int, int, int, int, int, const void*, const BITMAPINFO*, UINT, DWORD) {
    return 0;
}
HDC WINAPI GetDC(HWND) { return nullptr; }
int WINAPI ReleaseDC(HWND, HDC) { return 1; }
