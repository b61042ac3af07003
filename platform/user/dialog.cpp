// Dialog boxes: templates read as documented, the dialog window class and
// its keyboard handling, the modal loop, the dialog helper functions.
#include <windows.h>

#include "user/user_internal.h"

using namespace user;

HWND WINAPI GetDlgItem(HWND dialog, int id) {
    WindowPtr w = Get(dialog);
    if (!w) return nullptr;
    for (HWND child : w->children)
        if (WindowPtr c = Get(child); c && static_cast<int>(c->id) == id) return child;
    return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hwnd) {
    WindowPtr w = Get(hwnd);
    return w && w->parent ? static_cast<int>(w->id) : 0;
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageA(item, message, wParam, lParam) : 0;
}
