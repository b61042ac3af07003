// The single-instance guard: a named mutex marks that a copy runs, and the
// running copy's main window waits for later starts in a data section that
// every running copy shares.
#include "app/app.h"

// A section of its own, readable, writable and shared by all running copies.
#ifdef _WIN32
#define SHARED_SECTION __attribute__((section(".shared"), shared))
#else
#define SHARED_SECTION __attribute__((section(".shared")))  // the platform shares it at start-up
#endif

HWND hwndShared SHARED_SECTION = NULL;

INSTANCE_GUARD InstanceGuard;

INSTANCE_GUARD::~INSTANCE_GUARD() {
    if (hMutex) CloseHandle(hMutex);
}

BOOL INSTANCE_GUARD::IsFirstInstance(LPCSTR lpszName) {
    hMutex = CreateMutexA(NULL, TRUE, lpszName);
    BOOL bExisted = GetLastError() == ERROR_ALREADY_EXISTS;
    if (hMutex) ReleaseMutex(hMutex);  // only a marker: nobody waits on it
    if (!bExisted) return TRUE;
    HWND hwnd = hwndShared;
    if (hwnd) {
        if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
        SetForegroundWindow(hwnd);
        EnableWindow(hwnd, TRUE);
    }
    return FALSE;
}
