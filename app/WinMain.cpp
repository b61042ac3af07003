// Start-up, the main window with its message dispatch, the screen modes
// from the intro to the colouring screen, and the shutdown.
#include <string.h>

#include "app/app.h"
#include "controls/controls.h"
#include "music/music.h"
#include "page/page.h"
#include "paint/paint.h"
#include "print/print.h"
#include "screens/dialogs.h"
#include "screens/screens.h"

HWND hwndMain;
HINSTANCE hInst;
int nScreenMode = MODE_INTRO_UNPAINTED;
BOOL bInputBlocked;
HCURSOR hcurArrow;
HCURSOR hcurEdit;
HCURSOR hcurWait;
HCURSOR hcurCurrent;
HBRUSH hbrNull;
int nColor = 29;

static const char szClassName[] = "QUILLONWIN";

#define SCREEN_WIDTH 800
#define SCREEN_HEIGHT 600
#define RESSTRING_CHARS 512

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int nCmdShow) {
    char szInstanceName[64];
    strcpy(szInstanceName, szClassName);
    strcat(szInstanceName, "S");
    strcat(szInstanceName, "-7c41e2d9-35ab-4f60-b1c8-9e2a57d3f046");
    if (!InstanceGuard.IsFirstInstance(szInstanceName)) return 0;  // the running copy is in front now
    RegisterMainClass(hInstance);
    if (!InitInstance(hInstance, nCmdShow)) return 0;
    MidiManager.InitializeFileNames(MusicFiles, hwndMain);
    MidiManager.InitializedMIDI();
    LogMessage("MidiManager.InitializedMIDI();");
    MSG msg;
    msg.wParam = 0;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return (int)msg.wParam;
}

void RegisterMainClass(HINSTANCE hInstance) {
    WNDCLASSA wc = {};
    wc.style = CS_BYTEALIGNCLIENT;
    wc.lpfnWndProc = MainWndProc;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIconA(hInstance, "ZebIcon");
    wc.lpszClassName = szClassName;
    RegisterClassA(&wc);
}

BOOL InitInstance(HINSTANCE hInstance, int nCmdShow) {
    hInst = hInstance;
    HWND hwnd = CreateWindowExA(0, szClassName, "Quillon", WS_POPUP, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, nullptr,
                                nullptr, hInstance, nullptr);
    if (!hwnd) return FALSE;
    hwndShared = hwnd;
    hwndMain = hwnd;
    SetFullScreenMode();
    SetNoMemoryHandler(NoMemoryPrompt);
    if (!AllocPageBuffers()) return FALSE;
    InitControlLists();
    hbmTopBottomBorder = LoadBitmapA(hInst, "TopBottomBorder");
    hbmLeftRightBorder = LoadBitmapA(hInst, "LeftRightBorder");
    hbmDotPattern = LoadBitmapA(hInst, "DotPattern");
    hbmDotPatternShadow = LoadBitmapA(hInst, "DotPatternShadow");
    hbmTitles = LoadBitmapA(hInst, "Titles");
    LoadWaves(hInst);
    if (!SetTimer(hwndMain, MAIN_TIMER_ID, MAIN_TIMER_MS, nullptr)) {
        MessageBoxA(hwndMain, ResString(2, 0), ResString(1, 1), MB_ICONEXCLAMATION);
        Shutdown(hwndMain);
        return FALSE;
    }
    ShowWindow(hwndMain, nCmdShow);
    return TRUE;
}

LPSTR ResString(UINT id, int nSlot) {
    static char aszSlots[2][RESSTRING_CHARS];
    LPSTR lpsz = aszSlots[nSlot & 1];
    if (LoadStringA(hInst, id, lpsz, RESSTRING_CHARS) <= 0) lpsz[0] = '\0';
    return lpsz;
}

template <size_t N>
static void DeleteBitmaps(HBITMAP (&ahbm)[N]) {
    for (HBITMAP& hbm : ahbm) {
        if (hbm) DeleteObject(hbm);
        hbm = nullptr;
    }
}

LRESULT Shutdown(HWND hwnd) {
    DestroyCursor(hcurEdit);
    hcurEdit = nullptr;
    KillTimer(hwnd, MAIN_TIMER_ID);
    if (hbmDotPattern) DeleteObject(hbmDotPattern);
    hbmDotPattern = nullptr;
    DeleteBitmaps(hbmCmdUp);
    DeleteBitmaps(hbmCmdDn);
    DeleteBitmaps(hbmSwatch);
    DeleteBitmaps(hbmGroup);
    FreePageBuffers();  // a later DrawPage draws nothing
    RestoreScreenMode();
    PostQuitMessage(0);
    return 0;
}

static void PaintColouringScreen(HWND hwnd, HDC hdc) {
    DestroyOkButton();
    BOOL bWasDisabled = EnableWindow(hwndMain, FALSE);
    OFFSCREEN_BUFFER buffer(hdc, SCREEN_WIDTH, SCREEN_HEIGHT);
    DrawBorder(buffer.Dc());
    DrawPage(buffer.Dc());
    DrawTitle(buffer.Dc());
    buffer.CopyTo(hdc, 0, 0);
    // A paint inside a dialog's loop or a print leaves the window as they
    // disabled it: enabled, its keys would reach it there.
    if (!bWasDisabled || !bInputBlocked) EnableWindow(hwndMain, TRUE);
    DiscardQueuedInput(hwndMain);
    SetFocus(hwnd);
}

static LRESULT OnPaint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (nScreenMode == MODE_COLOURING) PaintColouringScreen(hwnd, hdc);
    if (nScreenMode == MODE_INTRO_UNPAINTED) {
        nScreenMode = MODE_INTRO_SHOWN;
        PostMessageA(hwndMain, UM_CREATEOKBUTTON, 0, 0);
    }
    if (nScreenMode != MODE_COLOURING) PaintIntro(hdc);
    EndPaint(hwnd, &ps);
    if (nScreenMode == MODE_INTRO_ACCEPTED) {
        // The intro stays until the buttons exist; creating them repaints.
        nScreenMode = MODE_COLOURING;
        PostMessageA(hwndMain, UM_CREATEBUTTONS, 0, 0);
        if (!LoadFirstPage()) return 0;
        if (nCurPage != 0) InvalidateRect(hwnd, nullptr, FALSE);  // repaint after the messages
        hcurCurrent = hcurEdit;
        SetCursor(hcurCurrent);
    }
    return 0;
}

// Set once the page has been saved for the way out.
static BOOL bLeaving;

// Every way out that is not a crash keeps the page: Quit, a close request,
// and the end of the session.
static void SaveBeforeLeaving() {
    MidiManager.StopMusic();
    if (nScreenMode == MODE_COLOURING) SavePage(PageNames[nCurPage]);
}

static void StartColouring(HWND hwnd) {
    ReadPrintOption();
    EnableWindow(hwnd, FALSE);  // until the colouring screen is painted
    bInputBlocked = FALSE;
    nScreenMode = MODE_INTRO_ACCEPTED;
    InvalidateRect(hwnd, nullptr, FALSE);
}

static LRESULT OnCommand(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    int nId = LOWORD(wParam);
    if (nId >= ID_GROUP0 && nId < ID_GROUP0 + NUM_GROUPS) {
        OnGroupCommand(nId);
        return 0;
    }
    if (nId >= ID_SWATCH0 && nId < ID_SWATCH0 + NUM_SWATCHES) {
        OnSwatchCommand(nId);
        return 0;
    }
    switch (nId) {
    case ID_QUIT:
        SaveBeforeLeaving();
        bLeaving = TRUE;  // saved: the close that follows saves nothing again
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case ID_PRINT:
        PrintPage(hwnd);
        SetFocus(hwnd);
        return 1;
    case ID_CLEAR:
        return OnClearCommand(hwnd);
    case ID_INFO:
        RunDialog(hwnd, DLG_INFO, InfoDlgProc, 0);
        SetFocus(hwnd);
        return 1;
    case ID_UP:
        return PrevPage(hwnd);
    case ID_DOWN:
        return NextPage(hwnd);
    case ID_OK:
        StartColouring(hwnd);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// While a fill or a clear runs, its message pump dispatches whatever is
// queued; input then has no effect, as if the window were still disabled.
LRESULT CALLBACK MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        InitPalette();
        hcurArrow = LoadCursorA(nullptr, IDC_ARROW);
        hcurEdit = LoadCursorA(hInst, "EditCursor");
        hcurWait = LoadCursorA(nullptr, IDC_WAIT);
        hcurCurrent = hcurArrow;
        hbrNull = (HBRUSH)GetStockObject(NULL_BRUSH);
        return 0;
    case WM_DESTROY:
        return Shutdown(hwndMain);
    case WM_SETFOCUS:
        SetCursor(hcurCurrent);
        return 0;
    case WM_KILLFOCUS:
        return 0;
    case WM_PAINT:
        return OnPaint(hwnd);
    case WM_CLOSE:
        if (bAnimating) {  // the page store must outlive the animation
            PostMessageA(hwnd, WM_CLOSE, 0, 0);
            return 0;
        }
        if (DeferCloseWhilePrinting()) return 0;
        if (!bLeaving) SaveBeforeLeaving();
        bLeaving = TRUE;
        RunDialog(hwnd, DLG_FAREWELL, FarewellDlgProc, 0);
        DestroyWindow(hwnd);
        return 0;
    case WM_ENDSESSION:
        // The process ends once this returns (logout, or a signal to end):
        // no message may wait for an answer now.
        if (wParam && lpDib) {
            bTellSaveFailure = FALSE;
            if (!bLeaving) SaveBeforeLeaving();
            Shutdown(hwnd);
        }
        return 0;
    case WM_ACTIVATEAPP:
        LogMessage("WM_ACTIVATEAPP HWnd %i", (int)(INT_PTR)hwnd);
        MidiManager.ActivateApp((int)wParam, hwnd);
        return 0;
    case WM_SETCURSOR:
        SetCursor(hcurCurrent);
        SetFocus(hwnd);
        return 0;
    case WM_DRAWITEM:
        return DrawButton((const DRAWITEMSTRUCT*)lParam);
    case WM_KEYDOWN:
        if (bAnimating) return 0;
        return OnKeyDown(hwnd, msg, wParam, lParam);
    case WM_CHAR:
        if (bInputBlocked || bAnimating) return 0;
        return OnChar(hwnd, msg, wParam, lParam);
    case WM_COMMAND:
        if (bInputBlocked || bAnimating) return 0;
        return OnCommand(hwnd, msg, wParam, lParam);
    case WM_TIMER:
        return 0;
    case WM_MOUSEMOVE:
        if (bInputBlocked || bAnimating) return 0;
        if (GetFocus() != hwnd) SetFocus(hwnd);
        return OnMouseMove(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDOWN:
        if (bInputBlocked) return 0;
        return OnPageClick(hwnd, msg, wParam, lParam);
    case UM_CREATEBUTTONS:
        return CreateButtons(hwnd);
    case UM_CREATEOKBUTTON:
        return CreateOkButton(hwnd);
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
