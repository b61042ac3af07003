// The window manager's own view of windows, shared by the files of user/.
// Everything here belongs to the user-interface thread, except what the
// message queue marks as callable from any thread.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "gdi/region.h"
#include "host/host.h"

namespace user {

using host::Rect;

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    bool mouseTransparent = false;  // static controls let the mouse through to their parent
};

// Per-window state of the built-in controls and dialogs (user/control.h).
struct ControlState {
    virtual ~ControlState() = default;
    HFONT font = nullptr;  // WM_SETFONT's; null: the system font
};

struct Window {
    HWND hwnd = nullptr;
    std::shared_ptr<const WindowClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;        // WS_CHILD windows
    HWND owner = nullptr;         // top-level windows: the top-level owner, if any
    std::vector<HWND> children;   // front = top of the Z order
    Rect rect{};                  // in the parent's client coordinates, or on the screen
    std::string text;
    UINT_PTR id = 0;
    HINSTANCE instance = nullptr;
    bool hasUpdate = false;
    Rect update{};                // client coordinates, valid while hasUpdate
    bool erase = false;
    bool destroying = false;
    bool painting = false;        // its WM_PAINT handler runs (maybe a modal loop inside it)
    int modalHolds = 0;           // modal loops that disabled it and still run
    HWND lastFocus = nullptr;     // top-level windows: the descendant that had the focus
    std::unique_ptr<ControlState> control;
};
using WindowPtr = std::shared_ptr<Window>;

// ---- window.cpp ----
WindowPtr Get(HWND hwnd);                 // null if not a live window
std::vector<HWND>& TopLevels();           // front = top of the Z order
HWND MainWindow();                        // the first-created top-level window still alive
HWND TopLevelOf(HWND hwnd);
bool IsDescendant(HWND ancestor, HWND hwnd);  // hwnd is ancestor or inside it
bool IsEffectivelyVisible(const Window& w);   // it and every ancestor shown
bool IsInputEnabled(HWND hwnd);               // neither it nor an ancestor disabled
Rect ScreenRect(const Window& w);             // the window (= its client area) on the screen
Rect ClientRect(const Window& w);             // its client area in client coordinates: (0, 0) and its size
HWND WindowFromScreenPoint(int x, int y);     // for mouse input
void Activate(HWND topLevel);                 // makes it the active window, restores its focus
void SetHostFocused(bool focused);            // the host window gained or lost the focus
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
HFONT SystemFont();
HBRUSH DefaultBackgroundBrush();              // the light face colour of dialogs and controls

// ---- message.cpp ----
void EnsureUiThread();
void PresentScreen();                         // hands what changed on the screen to the host
void RemoveMessagesOf(HWND hwnd);             // queued messages and timers of a dying window

// ---- paint.cpp ----
void NotePaintPending();
void InvalidateScreenArea(const Rect& screenArea, HWND uncovering);  // what a window uncovered
void InvalidateWhole(HWND hwnd);                                  // shown: it and all inside it
gdi::Region VisibleRegion(const Window& w);                     // screen coordinates

// ---- cursor.cpp ----
HCURSOR ShownCursor();
void ApplyCursorToHost();
// The picture DrawIcon shows (the 32 x 32 image when the icon has one).
bool IconPicture(HICON icon, int& width, int& height, const uint32_t*& argb);

// ---- controls and dialogs ----
void RegisterBuiltinClasses();
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT DialogProc(HWND, UINT, WPARAM, LPARAM);
constexpr const char* kDialogClass = "#32770";

// Modal dialogs and message boxes share one loop: it disables the owner (or,
// task-modal, every top-level window), shows the dialog, runs until EndDialog
// and returns its result.
INT_PTR RunModal(HWND dialog, HWND owner, bool taskModal);
void SetDialogProcedure(HWND dialog, DLGPROC proc);
bool IsDialog(HWND hwnd);                     // a dialog or message box window
bool IsDialogKey(const MSG& msg);             // Enter, Escape, Tab and arrows for the modal dialog in front

// The API's RECT, taken in and handed out where a call meets the window manager.
inline Rect FromRECT(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
inline RECT ToRECT(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace user
