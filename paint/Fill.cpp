// The animated region fill, the point queue and the animation machinery
// that the page clear shares.
#include <new>

#include "app/app.h"
#include "page/page.h"
#include "paint/paint.h"

DWORD dwLastTick;
DWORD dwTickNow;
DWORD dwLoopDeadline;
BOOL bLoopSound;
BOOL bAnimating;

POINT_QUEUE::POINT_QUEUE() : pHead(nullptr), pTail(nullptr), pCurrent(nullptr) {}

POINT_QUEUE::~POINT_QUEUE() { Clear(); }

BOOL POINT_QUEUE::Push(LONG x, LONG y) {
    pCurrent = new (std::nothrow) POINT_NODE{nullptr, x, y};
    if (!pCurrent) return FALSE;
    if (!pHead && !pTail)
        pHead = pCurrent;
    else
        pTail->next = pCurrent;
    pTail = pCurrent;
    return TRUE;
}

void POINT_QUEUE::Pop() {
    if (!pHead) return;
    pCurrent = pHead;
    pHead = pHead->next;
    delete pCurrent;
    if (!pHead) pTail = pCurrent = nullptr;
}

void POINT_QUEUE::Clear() {
    while (pHead) {
        pCurrent = pHead;
        pHead = pHead->next;
        delete pCurrent;
    }
    pHead = pTail = pCurrent = nullptr;
}

void BeginAnimation() {
    hcurCurrent = hcurWait;
    SetCursor(hcurCurrent);
    EnableWindow(hwndMain, FALSE);
    bAnimating = TRUE;
}

void StartAnimationClock() {
    bLoopSound = FALSE;
    DWORD t = GetTickCount();
    dwLastTick = t;
    dwTickNow = t;
    dwLoopDeadline = t + LOOP_SOUND_DELAY;
}

// One frame: never two within the same tick-count value; the looping sound
// takes over once the animation has run long enough.
void AnimationFrame(int nLoopSound) {
    dwTickNow = GetTickCount();
    while (dwTickNow - dwLastTick < 1) dwTickNow = GetTickCount();
    dwLastTick = dwTickNow;
    if (!bLoopSound && dwTickNow > dwLoopDeadline) {
        PlayWaveLoop(nLoopSound);
        bLoopSound = TRUE;
    }
    RedrawPage();
}

BOOL PumpOneMessage() {
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {  // the program ends: leave it for the main loop
            PostQuitMessage((int)msg.wParam);
            return FALSE;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return lpDib != nullptr;  // null once the program has shut down
}

void EndAnimationFrames() {
    RedrawPage();
    if (bLoopSound) StopWave();
}

void DiscardQueuedInput(HWND hwnd) {
    MSG msg;
    while (PeekMessageA(&msg, hwnd, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    while (PeekMessageA(&msg, hwnd, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
}

void FinishAnimation(HWND hwnd, WORD wClearFlag) {
    bAnimating = FALSE;
    EnableWindow(hwndMain, TRUE);
    DiscardQueuedInput(hwndMain);
    bfhPage.bfReserved1 = wClearFlag;
    // The pointer move lets the cursor follow the position again (the window
    // covers the screen from (0, 0), so screen and client coordinates agree).
    POINT pt;
    GetCursorPos(&pt);
    PostMessageA(hwndMain, WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
    SetFocus(hwnd);
}

static inline LONG PixelIndex(LONG x, LONG y) { return (PAGE_HEIGHT - 1 - y) * PAGE_WIDTH + x; }

LRESULT OnPageClick(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
    if (bAnimating) return 0;  // a click dispatched by a running animation
    LONG x = (LONG)LOWORD(lParam) - PAGE_X;
    LONG y = (LONG)HIWORD(lParam) - PAGE_Y;
    if (x < 0 || y < 0 || x >= PAGE_WIDTH || y >= PAGE_HEIGHT) return 0;
    BYTE p = lpDib[PixelIndex(x, y)];
    if (p == PIXEL_LINE_ART || p == nColor) return 0;
    BeginAnimation();
    FillRegion(x, y, nColor);
    FinishAnimation(hwnd, 0);
    return 0;
}

void FillRegion(LONG x, LONG y, int nFillColor) {
    PlayWave(PickNoRepeat(SOUND_FILL_FIRST, SOUND_FILL_LAST));
    StartAnimationClock();
    const BYTE c = (BYTE)nFillColor;
    POINT_QUEUE queue;
    // Running out of queue nodes ends the fill early; what is painted stays.
    BOOL bGoOn = queue.Push(x, y);
    if (bGoOn) lpDib[PixelIndex(x, y)] = c;
    int nPoints = 0;
    while (bGoOn && !queue.IsEmpty()) {
        const LONG cx = queue.HeadX();
        const LONG cy = queue.HeadY();
        const POINT aNeighbours[4] = {{cx, cy - 1}, {cx, cy + 1}, {cx - 1, cy}, {cx + 1, cy}};
        for (const POINT& pt : aNeighbours) {
            if (pt.x < 0 || pt.y < 0 || pt.x >= PAGE_WIDTH || pt.y >= PAGE_HEIGHT) continue;
            BYTE& q = lpDib[PixelIndex(pt.x, pt.y)];
            if (q == PIXEL_LINE_ART || q == c) continue;
            if (!queue.Push(pt.x, pt.y)) {
                bGoOn = FALSE;
                break;
            }
            q = c;
        }
        queue.Pop();
        dwTickNow = GetTickCount();
        if (++nPoints > FILL_REDRAW_POINTS) {
            nPoints = 0;
            AnimationFrame(SOUND_FILL_LOOP);
        }
        if (!PumpOneMessage()) return;
    }
    EndAnimationFrames();
}
