/*
 * Replaces the window-side Win32 calls, and the shell's globals and functions, that the page and
 * colouring code uses. Calls that matter to a test record themselves in the stubs variables and
 * give a fixed or preset answer, so a test sets answers and hooks first and reads the records
 * afterwards. Messages take one path: PostMessageA appends to the queue, PeekMessageA finds the
 * oldest match, and DispatchMessageA hands it to onDispatch. All of this state is global, so each
 * test starts with Reset.
 */
#include "support/win32_stubs.h"

#include "app/app.h"

namespace stubs {

std::vector<MessageBoxCall> messageBoxes;
int messageBoxAnswer = IDOK;
std::deque<MSG> queue;
std::function<void(const MSG&)> onDispatch;
int pumpPeeks;
int stretchDIBitsCalls;
std::vector<HCURSOR> cursorsSet;
std::vector<BOOL> enableCalls;
POINT cursorPos;
std::vector<UINT> stringsLoaded;
int shutdowns;
std::vector<std::string> assertions;
std::function<void()> onMessageBox;
std::vector<BlitCall> blits;

// Restores only the variables of this namespace. Shell globals such as nColor, nScreenMode and
// hcurCurrent keep what a test gave them.
void Reset() {
    messageBoxes.clear();
    messageBoxAnswer = IDOK;
    queue.clear();
    onDispatch = nullptr;
    pumpPeeks = 0;
    stretchDIBitsCalls = 0;
    cursorsSet.clear();
    enableCalls.clear();
    cursorPos = {0, 0};
    stringsLoaded.clear();
    shutdowns = 0;
    assertions.clear();
    onMessageBox = nullptr;
    blits.clear();
}

}  // namespace stubs

// The globals of the shell that the page and colouring code read.
HWND hwndMain = (HWND)(INT_PTR)0x100;
HINSTANCE hInst;
int nScreenMode;
BOOL bInputBlocked;
HCURSOR hcurArrow = (HCURSOR)(INT_PTR)0x201;
HCURSOR hcurEdit = (HCURSOR)(INT_PTR)0x202;
HCURSOR hcurWait = (HCURSOR)(INT_PTR)0x203;
HCURSOR hcurCurrent;
HBRUSH hbrNull;
int nColor = 29;

// The program's own texts, from its string table.
LPSTR ResString(UINT id, int nSlot) {
    // Two texts can be held at once, one in each slot; nSlot must be 0 or 1, and a second call
    // with the same slot overwrites the first text.
    static char aszSlots[2][512];
    stubs::stringsLoaded.push_back(id);
    LPSTR lpsz = aszSlots[nSlot];
    if (LoadStringA(GetModuleHandleA(nullptr), id, lpsz, sizeof aszSlots[nSlot]) <= 0) lpsz[0] = 0;
    return lpsz;
}

void AssertBox(const char* lpszExpr, const char*, unsigned) { stubs::assertions.push_back(lpszExpr); }

LRESULT Shutdown(HWND) {
    ++stubs::shutdowns;
    return 0;
}

int WINAPI MessageBoxA(HWND, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    // Recorded before the hook runs, so the hook finds its own box in the list and nested boxes
    // follow it.
    stubs::messageBoxes.push_back({lpText, lpCaption, uType});
    if (stubs::onMessageBox) stubs::onMessageBox();
    return stubs::messageBoxAnswer;
}

HDC WINAPI GetDC(HWND) { return (HDC)(INT_PTR)0x300; }
int WINAPI ReleaseDC(HWND, HDC) { return 1; }

int WINAPI StretchDIBits(HDC, int, int, int, int, int, int, int, int h, const VOID*, const BITMAPINFO*, UINT,
                         DWORD) {
    ++stubs::stretchDIBitsCalls;
    // The source height: all scan lines count as drawn.
    return h;
}

HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
    stubs::cursorsSet.push_back(hCursor);
    return nullptr;
}

BOOL WINAPI EnableWindow(HWND, BOOL bEnable) {
    stubs::enableCalls.push_back(bEnable);
    return FALSE;
}

HWND WINAPI SetFocus(HWND) { return nullptr; }

BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
    *lpPoint = stubs::cursorPos;
    return TRUE;
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    stubs::queue.push_back(MSG{hWnd, Msg, wParam, lParam, 0, {0, 0}});
    return TRUE;
}

// The quit message waits its turn behind earlier posts, and its null window hides it from peeks
// for one window.
void WINAPI PostQuitMessage(int nExitCode) { PostMessageA(nullptr, WM_QUIT, (WPARAM)nExitCode, 0); }

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMin, UINT wMax, UINT wRemoveMsg) {
    if (!hWnd && wMin == 0 && wMax == 0) ++stubs::pumpPeeks;
    for (auto it = stubs::queue.begin(); it != stubs::queue.end(); ++it) {
        if (hWnd && it->hwnd != hWnd) continue;
        if ((wMin || wMax) && (it->message < wMin || it->message > wMax)) continue;
        *lpMsg = *it;
        // Erasing invalidates the iterator, so the function must return at once.
        if (wRemoveMsg & PM_REMOVE) stubs::queue.erase(it);
        return TRUE;
    }
    return FALSE;
}

BOOL WINAPI TranslateMessage(const MSG*) { return FALSE; }

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
    if (stubs::onDispatch) stubs::onDispatch(*lpMsg);
    return 0;
}

HDC WINAPI CreateCompatibleDC(HDC) { return (HDC)(INT_PTR)0x301; }
BOOL WINAPI DeleteDC(HDC) { return TRUE; }
HGDIOBJ WINAPI SelectObject(HDC, HGDIOBJ) { return nullptr; }

BOOL WINAPI BitBlt(HDC, int x, int y, int cx, int cy, HDC, int x1, int y1, DWORD) {
    stubs::blits.push_back({x, y, cx, cy, x1, y1});
    return TRUE;
}
