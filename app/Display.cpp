// The display mode: 800 x 600 at 32 bits per pixel while the game runs, the
// previous mode back at the end. DirectDraw serves only for the switch.
#include <ddraw.h>

#include "app/app.h"

static LPDIRECTDRAW lpDD;

BOOL SetFullScreenMode() {
    if (DirectDrawCreate(NULL, &lpDD, NULL) != DD_OK) {
        lpDD = NULL;  // nothing to restore or release
        LogMessage("DirectDrawCreateEx");
        return FALSE;
    }
    if (lpDD->SetCooperativeLevel(hwndMain, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) != DD_OK) {
        LogMessage("SetCooperativeLevel");
        return FALSE;
    }
    if (lpDD->SetDisplayMode(800, 600, 32) != DD_OK) {
        LogMessage("SetDisplayMode");
        return FALSE;
    }
    return TRUE;
}

LRESULT RestoreScreenMode() {
    if (lpDD) {
        lpDD->RestoreDisplayMode();
        lpDD->Release();
        lpDD = NULL;
    }
    return 0;
}
