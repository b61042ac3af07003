// The "static" class: text (left, centred, right) and icons, drawn with the
// colours and brush their parent gives in WM_CTLCOLORSTATIC.
#include <windows.h>

#include "user/control.h"

namespace user {
namespace {

struct StaticState : ControlState {
    HICON icon = nullptr;
};

constexpr DWORD kNoPrefix = 0x80;  // SS_NOPREFIX

// The window text of an icon control names an icon resource of the control's module.
void LoadIconOf(Window& w, StaticState& s) {
    if ((w.style & SS_TYPEMASK) != SS_ICON) return;
    s.icon = LoadIconA(w.instance, w.text.c_str());
    int width, height;
    const uint32_t* argb;
    if (IconPicture(s.icon, width, height, argb)) {  // shown at its own size
        w.rect.right = w.rect.left + width;
        w.rect.bottom = w.rect.top + height;
    }
}

void Paint(const Window& w, const StaticState& s, HDC dc) {
    RECT rc;
    GetClientRect(w.hwnd, &rc);
    auto brush = reinterpret_cast<HBRUSH>(Send(w.parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                               reinterpret_cast<LPARAM>(w.hwnd)));
    if (brush) FillRect(dc, &rc, brush);  // NULL_BRUSH: the parent's picture shows through
    DWORD type = w.style & SS_TYPEMASK;
    if (type == SS_ICON) {
        if (s.icon) DrawIcon(dc, 0, 0, s.icon);
    } else if (!w.text.empty()) {
        UINT format = DT_WORDBREAK | (type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT) |
                      ((w.style & kNoPrefix) ? DT_NOPREFIX : 0);
        if (w.style & WS_DISABLED) SetTextColor(dc, RGB(150, 150, 150));
        HGDIOBJ old = SelectObject(dc, s.font ? s.font : SystemFont());
        DrawTextA(dc, w.text.c_str(), -1, &rc, format);
        SelectObject(dc, old);
    }
}

}  // namespace

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto [w, s] = OpenControl<StaticState>(hwnd, message);
    if (!s) return DefWindowProcA(hwnd, message, wParam, lParam);
    if (message == WM_NCCREATE) LoadIconOf(*w, *s);
    if (std::optional<LRESULT> r = AnswerFontAndText(hwnd, *s, Redraw::kErased, message, wParam, lParam)) return *r;
    switch (message) {
    case WM_PAINT:
        PaintControl<StaticState>(hwnd, Paint);
        return 0;
    case WM_ERASEBKGND:
        return 1;  // the paint fills with the parent's brush
    case WM_NCDESTROY:
        if (s->icon) DestroyIcon(s->icon);
        s->icon = nullptr;
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace user
