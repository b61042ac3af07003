/*
 * Takes the place of the Win32 dialog, window, font and drawing calls, and of a few of the
 * program's own functions, so that dialog code runs without a display. The calls note their
 * arguments in the stubs variables or answer from them. A test calls Reset, sets the answers it
 * wants, runs the code and then looks at what was noted.
 */
#include "tests/screens/dialog_stubs.h"

#include <cstdio>

#include "app/app.h"
#include "screens/screens.h"

namespace stubs {

// Low word is the width, high word the height. A dialog unit is a quarter of the one and an eighth
// of the other, so 8 and 16 make it 2 pixels both ways.
LONG lBaseUnits = MAKELONG(8, 16);
std::vector<MessageBoxCall> messageBoxes;
std::function<INT_PTR(const DLGTEMPLATE*, HWND, DLGPROC, LPARAM)> onDialog;
int nDialogs;
RECT rcWindow;
std::vector<RECT> moves;
std::vector<ItemMessage> itemMessages;
std::map<int, bool> checked;
std::vector<INT_PTR> endDialogs;
std::vector<std::string> bitmapsDrawn;
int nBkMode;
COLORREF crText;
int nFontsDeleted;

std::vector<FontMade>& Fonts() {
    // Made on first use: the font sets call CreateFontA during static construction.
    static std::vector<FontMade> fonts;
    return fonts;
}

// Leaves Fonts() alone: fonts made during static construction are not made again, and clearing the
// list would lose them and repeat handle values.
void Reset() {
    lBaseUnits = MAKELONG(8, 16);
    messageBoxes.clear();
    onDialog = nullptr;
    nDialogs = 0;
    rcWindow = {0, 0, 0, 0};
    moves.clear();
    itemMessages.clear();
    checked.clear();
    endDialogs.clear();
    bitmapsDrawn.clear();
    nBkMode = OPAQUE;
    crText = RGB(1, 2, 3);
    nFontsDeleted = 0;
}

}  // namespace stubs

HINSTANCE hInst = reinterpret_cast<HINSTANCE>(INT_PTR(0x400));
BOOL bInputBlocked;
HBRUSH hbrNull = reinterpret_cast<HBRUSH>(INT_PTR(0x500));

LPSTR ResString(UINT id, int nSlot) {
    // The text stays valid until the next call with the same slot, so two strings can be in use at
    // once. nSlot must be 0 or 1.
    static char aszSlots[2][512];
    std::snprintf(aszSlots[nSlot], sizeof aszSlots[nSlot], "%s", id == 5 ? "Quillon" : "");
    return aszSlots[nSlot];
}

LONG WINAPI GetDialogBaseUnits() { return stubs::lBaseUnits; }

int WINAPI MessageBoxA(HWND hwnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    stubs::messageBoxes.push_back({hwnd, lpText, lpCaption, uType});
    return IDOK;
}

INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE, LPCDLGTEMPLATEA lpTemplate, HWND hwndParent,
                                       DLGPROC lpProc, LPARAM lParam) {
    stubs::nDialogs++;
    // With no onDialog set the call returns -1, as Windows does when a dialog can't be created.
    return stubs::onDialog ? stubs::onDialog(lpTemplate, hwndParent, lpProc, lParam) : -1;
}

BOOL WINAPI GetWindowRect(HWND, LPRECT lpRect) {
    *lpRect = stubs::rcWindow;
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND, int x, int y, int cx, int cy, BOOL) {
    stubs::moves.push_back({x, y, cx, cy});
    return TRUE;
}

LRESULT WINAPI SendDlgItemMessageA(HWND, int nId, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    stubs::itemMessages.push_back({nId, uMsg, wParam, lParam});
    // The message is noted first, so queries are in itemMessages too. An id never set counts as
    // unchecked.
    if (uMsg == BM_GETCHECK)
        return stubs::checked[nId] ? BST_CHECKED : BST_UNCHECKED;
    return 0;
}

BOOL WINAPI CheckRadioButton(HWND, int nFirst, int nLast, int nCheck) {
    // Clears the whole group except nCheck, so a later BM_GETCHECK sees one button set.
    for (int id = nFirst; id <= nLast; id++)
        stubs::checked[id] = id == nCheck;
    return TRUE;
}

BOOL WINAPI EndDialog(HWND, INT_PTR nResult) {
    stubs::endDialogs.push_back(nResult);
    return TRUE;
}

int WINAPI SetBkMode(HDC, int nMode) {
    stubs::nBkMode = nMode;
    return OPAQUE;
}

COLORREF WINAPI SetTextColor(HDC, COLORREF cr) {
    stubs::crText = cr;
    return 0;
}

int DrawBitmapAt(HDC, LPCSTR lpszName, int, int) {
    stubs::bitmapsDrawn.push_back(lpszName);
    return 1;
}

int DrawButtonBitmap(const DRAWITEMSTRUCT* lpdis, LPCSTR lpszDown, LPCSTR lpszUp) {
    stubs::bitmapsDrawn.push_back((lpdis->itemState & ODS_SELECTED) ? lpszDown : lpszUp);
    return 0;
}

HFONT WINAPI CreateFontA(int cHeight, int, int, int, int cWeight, DWORD, DWORD, DWORD, DWORD, DWORD,
                         DWORD, DWORD, DWORD, LPCSTR pszFaceName) {
    // The handle comes from the count before the font is added: 0x1000 for the first, 0x1001 for
    // the second, so each is distinct and non-null.
    HFONT hFont = reinterpret_cast<HFONT>(INT_PTR(0x1000 + stubs::Fonts().size()));
    stubs::Fonts().push_back({hFont, cHeight, cWeight, pszFaceName});
    return hFont;
}

BOOL WINAPI DeleteObject(HGDIOBJ) {
    stubs::nFontsDeleted++;
    return TRUE;
}
