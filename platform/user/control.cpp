/*
 * Answers the font and text messages that built-in windows treat alike, and returns nullopt for
 * others so that the calling window procedure goes on to its own cases.
 */
#include "user/control.h"

namespace user {

std::optional<LRESULT> AnswerFontAndText(HWND hwnd, ControlState& state, Redraw redraw, UINT message, WPARAM wParam,
                                         LPARAM lParam) {
    switch (message) {
    case WM_SETFONT:
        state.font = reinterpret_cast<HFONT>(wParam);
        if (lParam && redraw != Redraw::kNothing) InvalidateRect(hwnd, nullptr, redraw == Redraw::kErased);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state.font);
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
        // Asked for after DefWindowProcA has handled the new text.
        if (redraw != Redraw::kNothing) InvalidateRect(hwnd, nullptr, redraw == Redraw::kErased);
        return r;
    }
    default:
        return std::nullopt;
    }
}

}  // namespace user
