// What the window procedures of the built-in controls and of the dialog
// class do alike: the state each window keeps, made when it is created; the
// font and text messages; the frame of the paint.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>

#include "user/user_internal.h"

namespace user {

// The state of one of State's windows; null for any other window.
template <class State>
State* StateOf(HWND hwnd) {
    WindowPtr w = Get(hwnd);
    return w ? dynamic_cast<State*>(w->control.get()) : nullptr;
}

// The opening of the window procedure: the window, held while the
// procedure runs (a handler may destroy it), and its state, made at
// WM_NCCREATE, the first message a window gets. The state is null for a
// window that has gone; the procedure hands such a message to DefWindowProcA.
template <class State>
struct OpenedControl {
    WindowPtr window;
    State* state;
};

template <class State>
OpenedControl<State> OpenControl(HWND hwnd, UINT message) {
    WindowPtr w = Get(hwnd);
    if (!w) return {nullptr, nullptr};
    if (message == WM_NCCREATE) w->control = std::make_unique<State>();
    return {w, dynamic_cast<State*>(w->control.get())};
}

// How a window shows a new font or text.
enum class Redraw {
    kNothing,  // a dialog: what it shows is its controls
    kOver,     // paints its whole client area over what was there
    kErased,   // lets its parent's picture show through: erased first
};

// WM_SETFONT, WM_GETFONT and WM_SETTEXT, which every built-in window answers
// alike; nothing for any other message. The font is kept in the state;
// WM_SETFONT redraws only when its lParam asks.
std::optional<LRESULT> AnswerFontAndText(HWND hwnd, ControlState& state, Redraw redraw, UINT message, WPARAM wParam,
                                         LPARAM lParam);

// WM_PAINT: draw(window, state, DC) between BeginPaint and EndPaint.
template <class State, class Draw>
void PaintControl(HWND hwnd, Draw draw) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    WindowPtr w = Get(hwnd);
    if (State* s = StateOf<State>(hwnd); w && s) draw(*w, *s, dc);
    EndPaint(hwnd, &ps);
}

}  // namespace user
