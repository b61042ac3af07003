// Diagnostics: the developer log and the assertion box.
#include <cstdarg>
#include <cstdio>

#include <windows.h>
#include <mmsystem.h>

#include "app/app.h"

#ifdef QUILLON_LOG
// Appends time-stamped lines to log.txt when the build sets QUILLON_LOG to a nonzero value, and
// shows failed checks in a modal box.
static const int bLogEnabled = QUILLON_LOG;
#else
static const int bLogEnabled = 0;
#endif

int LogMessage(const char* lpszFormat, ...) {
    LONG nTenths = (LONG)timeGetTime() / 100;
    if (!bLogEnabled) return 1;
    // Opened and closed per message, so earlier lines survive a later crash.
    FILE* pf = fopen("log.txt", "a+");
    if (!pf) return 0;
    fprintf(pf, "%i:  ", (int)nTenths);
    va_list args;
    va_start(args, lpszFormat);
    vfprintf(pf, lpszFormat, args);
    va_end(args);
    fputc('\n', pf);
    fclose(pf);
    return 1;
}

void AssertBox(const char* lpszExpr, const char* lpszFile, unsigned nLine) {
    char szText[80];  // a longer text is cut
    snprintf(szText, sizeof szText, "at line %u in file %s: \"%s\": OK to continue.", nLine, lpszFile, lpszExpr);
    MessageBeep(0);
    // Cancel destroys the main window, yet this still returns to the caller.
    if (MessageBoxA(hwndMain, szText, "ASSERTION FAILURE", MB_OKCANCEL | MB_ICONERROR | MB_TASKMODAL) != IDOK)
        DestroyWindow(hwndMain);
}
