// Keyboard and pointer input: keys flash their button and post its
// command; the pointer shape follows the page area.
#include <cctype>

#include "app/app.h"
#include "controls/controls.h"
#include "page/page.h"

#define FLASH_MS 125

// Shows the button pressed for a moment, then posts its command; the
// command runs when the window procedure takes it from the queue.
static void FlashButton(HWND hwnd, int nId) {
    HWND hwndButton = nullptr;
    for (const BUTTONDEF& button : CmdButtons)
        if (button.nId == nId) hwndButton = button.hwnd;
    SendMessageA(hwndButton, BM_SETSTATE, TRUE, 0);
    Delay(FLASH_MS);
    SendMessageA(hwndButton, BM_SETSTATE, FALSE, 0);
    if (nId == ID_QUIT) Delay(FLASH_MS);
    PostMessageA(hwnd, WM_COMMAND, nId, 0);
}

static int CharCommand(int ch) {
    switch (toupper(ch)) {
    case 'Q': return ID_QUIT;
    case 'P': return ID_PRINT;
    case 'C': return ID_CLEAR;
    case 'I': return ID_INFO;
    }
    return 0;
}

LRESULT OnChar(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
    int nId = CharCommand((int)(wParam & 0xff));
    if (nId && nScreenMode == MODE_COLOURING) FlashButton(hwnd, nId);
    SetFocus(hwnd);
    return 0;
}

LRESULT OnKeyDown(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
    BOOL bColouring = nScreenMode == MODE_COLOURING;
    switch (wParam) {
    case VK_PRIOR:
    case VK_UP:
        if (bColouring) FlashButton(hwnd, ID_UP);
        break;
    case VK_NEXT:
    case VK_DOWN:
        if (bColouring) FlashButton(hwnd, ID_DOWN);
        break;
    case VK_RETURN:
    case VK_SPACE:
        if (!bColouring) FlashButton(hwnd, ID_OK);
        break;
    }
    return 0;
}

LRESULT OnMouseMove(HWND, UINT, WPARAM, LPARAM lParam) {
    if (nScreenMode != MODE_COLOURING) return 0;
    int x = LOWORD(lParam);
    int y = HIWORD(lParam);
    BOOL bOverPage = x >= PAGE_X && x < PAGE_X + PAGE_WIDTH && y >= PAGE_Y && y < PAGE_Y + PAGE_HEIGHT;
    hcurCurrent = bOverPage ? hcurEdit : hcurArrow;
    SetCursor(hcurCurrent);
    return 0;
}
