// The animated page clear: a diamond growing from the middle of the page.
#include <cstring>

#include "app/app.h"
#include "page/page.h"
#include "paint/paint.h"

#define CLEAR_X 330
#define CLEAR_Y 230
#define CLEAR_BAND 6      // growth in x + y per frame
#define MASK_TO_VISIT 1
#define MASK_VISITED 225

LRESULT OnClearCommand(HWND hwnd) {
    // The second test catches a clear command dispatched by PumpOneMessage while a fill or another
    // clear is running.
    if (bfhPage.bfReserved1 != 0 || bAnimating) return 0;
    BeginAnimation();
    BOOL bCleared = ClearPage();
    // A clear cut short leaves colours behind, so the page is not clean then.
    FinishAnimation(hwnd, bCleared ? 1 : bfhPage.bfReserved1);
    return 0;
}

BOOL ClearPage() {
    memset(lpDibClear, MASK_TO_VISIT, PAGE_BYTES);
    PlayWave(SOUND_CLEAR);
    StartAnimationClock();
    LONG cx = CLEAR_X, cy = CLEAR_Y;
    LONG bx = CLEAR_X, by = CLEAR_Y;
    POINT_QUEUE queue;
    BOOL bGoOn = queue.Push(CLEAR_X, CLEAR_Y);
    while (bGoOn && !queue.IsEmpty()) {
        // A frame ends when a handled point's x + y is at least 6 above that of the previous
        // frame's last point: from 330 + 230 = 560, the first ends at 566. Near the end, the queue
        // simply runs empty.
        while (bGoOn && !queue.IsEmpty() && cx + cy < bx + by + CLEAR_BAND) {
            cx = queue.HeadX();
            cy = queue.HeadY();
            const POINT aNeighbours[4] = {{cx, cy - 1}, {cx, cy + 1}, {cx - 1, cy}, {cx + 1, cy}};
            for (const POINT& pt : aNeighbours) {
                if (pt.x < 0 || pt.y < 0 || pt.x >= PAGE_WIDTH || pt.y >= PAGE_HEIGHT) continue;
                const LONG i = (PAGE_HEIGHT - 1 - pt.y) * PAGE_WIDTH + pt.x;
                // The mask is needed because line art is crossed but keeps its value, so the
                // page's pixels cannot show where the wave has been.
                if (lpDibClear[i] == MASK_VISITED) continue;
                if (!queue.Push(pt.x, pt.y)) {
                    bGoOn = FALSE;
                    break;
                }
                lpDibClear[i] = MASK_VISITED;
                if (lpDib[i] != PIXEL_LINE_ART) lpDib[i] = PIXEL_PAPER;
            }
            queue.Pop();
        }
        bx = cx;
        by = cy;
        AnimationFrame(SOUND_CLEAR_LOOP);
        // Dispatched messages may have shut the program down and freed the page, so leave without
        // drawing a last frame.
        if (!PumpOneMessage()) return FALSE;
    }
    EndAnimationFrames();
    return bGoOn;
}
