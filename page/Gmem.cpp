// The three page-sized memory blocks and the memory-shortage prompt.
#include "page/page.h"

#include "app/app.h"

static NOMEMORYHANDLER pfnNoMemory;
static int nNoMemoryDepth;  // the handler is not entered again from inside itself

// Each block is requested only if the one before it was obtained. On any failure FreePageBuffers
// releases what was got, so the caller finds either three blocks or three null pointers.
int AllocPageBuffers() {
    lpDib = (LPBYTE)AllocGlobalBlock(PAGE_BYTES);
    if (!lpDib) AssertBox("lpDib", "Gmem", 20);
    if (lpDib) {
        lpDibClear = (LPBYTE)AllocGlobalBlock(PAGE_BYTES);
        if (!lpDibClear) AssertBox("lpDibClear", "Gmem", 26);
    }
    if (lpDib && lpDibClear) lpDibPrint = (LPBYTE)AllocGlobalBlock(PRINT_BYTES);
    if (lpDib && lpDibClear && lpDibPrint) return 1;
    FreePageBuffers();
    return 0;
}

void FreePageBuffers() {
    FreeGlobalBlock(lpDib);
    FreeGlobalBlock(lpDibClear);
    FreeGlobalBlock(lpDibPrint);
    lpDib = lpDibClear = lpDibPrint = nullptr;
}

// Returns the address of a zeroed block that stays locked until FreeGlobalBlock. The loop has no
// limit of its own: it tries again for as long as the handler returns nonzero, and gives null when
// there is no handler or the handler is already running.
LPVOID AllocGlobalBlock(DWORD dwSize) {
    for (;;) {
        HGLOBAL hMem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, dwSize);
        if (hMem) {
            LPVOID lpMem = GlobalLock(hMem);
            if (lpMem) return lpMem;
            GlobalFree(hMem);
        }
        if (!pfnNoMemory || nNoMemoryDepth > 0) return nullptr;
        ++nNoMemoryDepth;
        int bRetry = pfnNoMemory(dwSize);
        --nNoMemoryDepth;
        if (!bRetry) return nullptr;
    }
}

void FreeGlobalBlock(LPVOID lpBlock) {
    if (!lpBlock) return;
    // Only the locked address is kept, so the handle that GlobalFree needs is looked up from it.
    HGLOBAL hMem = GlobalHandle(lpBlock);
    GlobalUnlock(hMem);
    GlobalFree(hMem);
}

NOMEMORYHANDLER SetNoMemoryHandler(NOMEMORYHANDLER pfnHandler) {
    NOMEMORYHANDLER pfnOld = pfnNoMemory;
    pfnNoMemory = pfnHandler;
    return pfnOld;
}

int NoMemoryPrompt(DWORD) {
    return MessageBoxA(hwndMain, "There is not enough memory to play this game.", "Error", MB_RETRYCANCEL) ==
           IDRETRY;
}
