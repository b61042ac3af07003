// The "edit" class: a single line of text that the user types into, with a
// caret that the arrow keys, Home and End move; the view follows the caret.
#include <windows.h>

#include <algorithm>

#include "user/control.h"

namespace user {
namespace {

// Checked only when a character is typed; Backspace and Delete still work on a text that has
// reached it.
constexpr size_t kMaxText = 1024;
// Pixels between the one-pixel frame and the text; Paint and CaretAt must both count it, or clicks
// land beside the drawn characters.
constexpr int kPadding = 5;

struct EditState : ControlState {
    // Stays between 0 and the text's length, where the length means after the last character.
    size_t caret = 0;  // in characters
    // Paint alone changes it, so CaretAt measures against the view as last painted.
    int scroll = 0;    // pixels of text hidden on the left
};

// Measures in the font selected into dc, so callers select the control's font first.
int TextWidth(HDC dc, const std::string& text, size_t count) {
    SIZE size{};
    if (count) GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(count), &size);
    return size.cx;
}

void Paint(const Window& w, EditState& s, HDC dc) {
    RECT rc;
    GetClientRect(w.hwnd, &rc);
    bool focused = GetFocus() == w.hwnd, disabled = (w.style & WS_DISABLED) != 0;
    HBRUSH frame = CreateSolidBrush(focused ? RGB(58, 111, 216) : RGB(152, 162, 179));
    FillRect(dc, &rc, frame);
    DeleteObject(frame);
    RECT inside{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
    // The text colour and background mode are set after this call, so of the parent's answer the
    // brush is what counts.
    auto brush = reinterpret_cast<HBRUSH>(Send(w.parent, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                               reinterpret_cast<LPARAM>(w.hwnd)));
    FillRect(dc, &inside, brush ? brush : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ old = SelectObject(dc, s.font ? s.font : SystemFont());
    int caretX = TextWidth(dc, w.text, s.caret);
    int room = inside.right - inside.left - 2 * kPadding;
    // Moves the view just far enough to show the caret. With room 88 and the caret at 120, a
    // scroll of 0 becomes 32; if the caret then goes back to 20, the scroll drops to 20.
    s.scroll = std::clamp(s.scroll, std::max(0, caretX - room), caretX);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, disabled ? RGB(150, 150, 150) : RGB(30, 30, 30));
    RECT text{inside.left + kPadding - s.scroll, inside.top, inside.right - kPadding, inside.bottom};
    DrawTextA(dc, w.text.c_str(), -1, &text, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (focused) {
        RECT caret{inside.left + kPadding + caretX - s.scroll, inside.top + 4,
                   inside.left + kPadding + caretX - s.scroll + 1, inside.bottom - 4};
        FillRect(dc, &caret, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    SelectObject(dc, old);
}

// The caret position nearest to client x.
size_t CaretAt(HWND hwnd, const Window& w, const EditState& s, int x) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, s.font ? s.font : SystemFont());
    size_t best = 0;
    // Undoes Paint's offsets of frame, padding and scroll: x 30 with scroll 32 is 56 pixels into
    // the text. On a tie the strict comparison below keeps the earlier position.
    int target = x - 1 - kPadding + s.scroll, bestDistance = INT32_MAX;
    for (size_t i = 0; i <= w.text.size(); ++i) {
        int d = std::abs(TextWidth(dc, w.text, i) - target);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return best;
}

}  // namespace

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto [w, s] = OpenControl<EditState>(hwnd, message);
    if (!s) return DefWindowProcA(hwnd, message, wParam, lParam);
    if (std::optional<LRESULT> r = AnswerFontAndText(hwnd, *s, Redraw::kOver, message, wParam, lParam)) {
        // The old caret could lie beyond the end of a shorter text.
        if (message == WM_SETTEXT) s->caret = w->text.size();
        return *r;
    }
    switch (message) {
    case WM_PAINT:
        PaintControl<EditState>(hwnd, Paint);
        return 0;
    // Paint fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        // The cast to SHORT keeps an x left of the window negative.
        s->caret = CaretAt(hwnd, *w, *s, static_cast<SHORT>(LOWORD(lParam)));
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_CHAR: {
        auto c = static_cast<unsigned char>(wParam);
        // Backspace is handled as a character and Delete as a key, each in one place, so that one
        // press removes one character.
        if (c == VK_BACK) {
            if (s->caret == 0) return 0;
            w->text.erase(--s->caret, 1);
        } else if (c >= 0x20 && c != 0x7F && w->text.size() < kMaxText) {
            w->text.insert(s->caret++, 1, static_cast<char>(c));
        } else {
            return 0;
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    case WM_KEYDOWN:
        switch (wParam) {
        // Subtracts 1 or 0, as the unsigned caret would wrap round below zero.
        case VK_LEFT: s->caret -= s->caret > 0; break;
        case VK_RIGHT: s->caret += s->caret < w->text.size(); break;
        case VK_HOME: s->caret = 0; break;
        case VK_END: s->caret = w->text.size(); break;
        case VK_DELETE: if (s->caret < w->text.size()) w->text.erase(s->caret, 1); break;
        default: return 0;
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    // Focus changes the frame's colour and the caret, enabling the text's colour, so each needs a
    // repaint.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace user
