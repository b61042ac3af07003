// The application shell: the main window, its globals, the shutdown routine,
// the diagnostics and the keyboard and pointer handlers.
#pragma once

#include <windows.h>

// Command ids of the buttons (WM_COMMAND, low word of wParam).
#define ID_QUIT 1001
#define ID_PRINT 1002
#define ID_CLEAR 1003
#define ID_INFO 1004
#define ID_UP 1005
#define ID_DOWN 1006
#define ID_OK 1007
#define ID_GROUP0 2000   // colour groups 2000..2007
#define ID_SWATCH0 2008  // swatches 2008..2035

// Private messages, posted to hwndMain with zero parameters.
#define UM_CREATEBUTTONS (WM_USER + 1000)
#define UM_CREATEOKBUTTON (WM_USER + 1002)

// Screen modes (nScreenMode).
#define MODE_COLOURING 0
#define MODE_INTRO_ACCEPTED 1
#define MODE_INTRO_SHOWN 2
#define MODE_INTRO_UNPAINTED 3

#define MAIN_TIMER_ID 1
#define MAIN_TIMER_MS 50

extern HWND hwndMain;
extern HINSTANCE hInst;
extern int nScreenMode;
extern BOOL bInputBlocked;
extern HCURSOR hcurArrow;
extern HCURSOR hcurEdit;
extern HCURSOR hcurWait;
extern HCURSOR hcurCurrent;
extern HBRUSH hbrNull;
extern int nColor;

void RegisterMainClass(HINSTANCE hInstance);
BOOL InitInstance(HINSTANCE hInstance, int nCmdShow);
LRESULT CALLBACK MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Text of string-table entry id in one of two static slots (0 or 1), valid
// until the next load into the same slot.
LPSTR ResString(UINT id, int nSlot);

LRESULT Shutdown(HWND hwnd);

// The single-instance guard: one global object, alive from before WinMain to
// after it, so that a first copy keeps its named mutex for its whole run.
class INSTANCE_GUARD {
public:
    virtual ~INSTANCE_GUARD();
    // TRUE when no other copy runs; otherwise brings that copy to the front.
    BOOL IsFirstInstance(LPCSTR lpszName);

private:
    HANDLE hMutex = NULL;
};
extern INSTANCE_GUARD InstanceGuard;

// The running copy's main window, in the data section all copies share.
extern HWND hwndShared;

// Switches the display to 800 x 600 at 32 bits for the main window: TRUE when
// set. RestoreScreenMode puts the previous mode back (returns 0).
BOOL SetFullScreenMode();
LRESULT RestoreScreenMode();

// Developer log (log.txt), a build option; 1 when written or logging is off.
int LogMessage(const char* lpszFormat, ...);

// Internal check failed: OK goes on, Cancel ends the program.
void AssertBox(const char* lpszExpr, const char* lpszFile, unsigned nLine);

LRESULT OnChar(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT OnKeyDown(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT OnMouseMove(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
