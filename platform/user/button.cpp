// The "button" class: owner-drawn buttons, plain push buttons and plain
// (not automatic) radio buttons.
#include <windows.h>

#include "gdi/gdi_internal.h"
#include "user/control.h"
#include "user/raster.h"

namespace user {
namespace {

// The mouse and the Space key each have a flag of their own for a press under way, apart from the
// look. A press can thus go on while the button looks released, as when the captured mouse has
// slid off it.
struct ButtonState : ControlState {
    bool pressed = false;   // the pushed look
    bool checked = false;
    bool tracking = false;  // the left button went down on it; the mouse is captured
    bool spaceDown = false; // Space went down on it
};

constexpr int kRadioSize = 13;

UINT TypeOf(const Window& w) { return w.style & BS_TYPEMASK; }

// The parent does the drawing, during this Send; its code may do anything there, even destroy the
// button.
void DrawOwnerDrawn(const Window& w, const ButtonState& s, HDC dc, UINT action) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(w.id);
    dis.itemAction = action;
    dis.itemState = (s.pressed ? ODS_SELECTED : 0) | (GetFocus() == w.hwnd ? ODS_FOCUS : 0) |
                    ((w.style & WS_DISABLED) ? ODS_DISABLED : 0);
    dis.hwndItem = w.hwnd;
    dis.hDC = dc;
    dis.rcItem = ToRECT(ClientRect(w));
    Send(w.parent, WM_DRAWITEM, w.id, reinterpret_cast<LPARAM>(&dis));
}

// The parent chooses the background brush and text colours; NULL_BRUSH fills nothing.
void FillBackground(const Window& w, HDC dc, UINT message) {
    auto brush = reinterpret_cast<HBRUSH>(Send(w.parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w.hwnd)));
    RECT rc = ToRECT(ClientRect(w));
    if (brush) FillRect(dc, &rc, brush);
}

// Needs FillBackground to have run on the same DC: the parent sets the text colour while answering
// that message, and here it is replaced just for a disabled button.
void DrawLabel(const Window& w, const ButtonState& s, HDC dc, RECT rc, UINT format) {
    if (w.text.empty()) return;
    HGDIOBJ oldFont = SelectObject(dc, s.font ? s.font : SystemFont());
    int oldMode = SetBkMode(dc, TRANSPARENT);
    if (w.style & WS_DISABLED) SetTextColor(dc, RGB(150, 150, 150));
    DrawTextA(dc, w.text.c_str(), -1, &rc, format | DT_SINGLELINE | DT_VCENTER);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

void DrawRadio(const Window& w, const ButtonState& s, HDC dc) {
    FillBackground(w, dc, WM_CTLCOLORSTATIC);
    RECT rc = ToRECT(ClientRect(w));
    Canvas circle(kRadioSize, kRadioSize);
    float c = kRadioSize / 2.0f;
    bool disabled = (w.style & WS_DISABLED) != 0;
    // Painted from the outside in: the full disc of radius 6.5, then one of 5.2 over it, which
    // leaves a rim 1.3 wide. The focus ring and the check dot go on top.
    circle.Circle(c, c, c, disabled ? 0xFFA0A0A0 : 0xFF3C4650);
    circle.Circle(c, c, c - 1.3f, s.pressed ? 0xFFD8DEE6 : 0xFFFFFFFF);
    if (GetFocus() == w.hwnd) circle.Ring(c, c, c, 2.0f, 0xFF3A6FD8);
    if (s.checked) circle.Circle(c, c, 3.3f, disabled ? 0xFFA0A0A0 : 0xFF1E2832);
    // Centred in height, at the left edge: a client area 25 high puts the circle at y = 6. The
    // label starts 5 pixels to its right, at x = 18.
    gdi::DrawArgb(dc, 0, (rc.bottom - kRadioSize) / 2, kRadioSize, kRadioSize, circle.Pixels());
    rc.left = kRadioSize + 5;
    DrawLabel(w, s, dc, rc, DT_LEFT);
}

void DrawPush(const Window& w, const ButtonState& s, HDC dc) {
    FillBackground(w, dc, WM_CTLCOLORBTN);
    Rect rc = ClientRect(w);
    Canvas face(rc.right, rc.bottom);
    bool isDefault = TypeOf(w) == BS_DEFPUSHBUTTON || GetFocus() == w.hwnd;
    float r = 7;
    // The border is what the second, inset rectangle leaves visible of this one: 2 pixels for a
    // default or focused button, 1 otherwise. The inner radius shrinks by the same inset so that
    // the border keeps its width round the corners.
    face.RoundRect(0, 0, static_cast<float>(rc.right), static_cast<float>(rc.bottom), r,
                   isDefault ? 0xFF3A6FD8 : 0xFF98A2B3);
    float inset = isDefault ? 2.0f : 1.0f;
    face.RoundRect(inset, inset, rc.right - inset, rc.bottom - inset, r - inset, s.pressed ? 0xFFD5DDEA : 0xFFF6F8FB);
    gdi::DrawArgb(dc, 0, 0, rc.right, rc.bottom, face.Pixels());
    DrawLabel(w, s, dc, ToRECT(s.pressed ? Offset(rc, 1, 1) : rc), DT_CENTER);
}

void Draw(const Window& w, const ButtonState& s, HDC dc, UINT action) {
    switch (TypeOf(w)) {
    case BS_OWNERDRAW: DrawOwnerDrawn(w, s, dc, action); break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: DrawRadio(w, s, dc); break;
    default: DrawPush(w, s, dc); break;
    }
}

// State changes are drawn at once, not at the next paint: a keyboard flash
// shows the pressed look while the program busy-waits.
void DrawNow(HWND hwnd, UINT action) {
    // The window is held while it draws, since an owner-drawn button runs the parent's code here.
    // A hidden button keeps its new state and shows it at a later paint.
    WindowPtr w = Get(hwnd);
    ButtonState* s = StateOf<ButtonState>(hwnd);
    if (!w || !s || !IsWindowVisible(hwnd)) return;
    HDC dc = GetDC(hwnd);
    Draw(*w, *s, dc, action);
    ReleaseDC(hwnd, dc);
    PresentScreen();
}

// Looks the state up by handle, so it can be called when the window may have gone. A caller must
// not use its own state pointer afterwards without fetching it again, because the drawing may run
// the parent's code.
void SetPressed(HWND hwnd, bool pressed) {
    if (ButtonState* s = StateOf<ButtonState>(hwnd)) s->pressed = pressed;
    DrawNow(hwnd, ODA_SELECT);
}

void Clicked(HWND hwnd) {
    if (WindowPtr w = Get(hwnd))
        Send(w->parent, WM_COMMAND, MAKEWPARAM(w->id, BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
}

// The casts to SHORT matter while the mouse is captured: a point left of or above the button has
// negative coordinates, and -5 arrives as 0xFFFB, which would otherwise read as 65531.
bool Inside(HWND hwnd, LPARAM lParam) {
    WindowPtr w = Get(hwnd);
    return w && Contains(ClientRect(*w), static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
}

}  // namespace

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto [w, s] = OpenControl<ButtonState>(hwnd, message);
    if (!s) return DefWindowProcA(hwnd, message, wParam, lParam);
    if (std::optional<LRESULT> r = AnswerFontAndText(hwnd, *s, Redraw::kOver, message, wParam, lParam)) return *r;
    switch (message) {
    case WM_PAINT:
        PaintControl<ButtonState>(hwnd, [](const Window& w, const ButtonState& state, HDC dc) {
            Draw(w, state, dc, ODA_DRAWENTIRE);
        });
        return 0;
    case WM_ERASEBKGND:
        return 1;  // the paint covers everything
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        SetCapture(hwnd);
        // Changing the focus and the capture can run other handlers, which may destroy the button,
        // so the state is fetched again before it is written.
        if ((s = StateOf<ButtonState>(hwnd))) s->tracking = true;
        SetPressed(hwnd, true);
        return 0;
    case WM_MOUSEMOVE:
        // Redraws just when the mouse crosses the edge: dragged off, the button comes up, and back
        // over it, it goes down again.
        if (s->tracking && Inside(hwnd, lParam) != s->pressed) SetPressed(hwnd, !s->pressed);
        return 0;
    case WM_LBUTTONUP: {
        if (!s->tracking) return 0;
        // Cleared before ReleaseCapture, so that the WM_CAPTURECHANGED it causes finds no press to
        // cancel.
        s->tracking = false;
        bool click = Inside(hwnd, lParam);
        ReleaseCapture();
        if ((s = StateOf<ButtonState>(hwnd)) && s->pressed) SetPressed(hwnd, false);
        // Comes last and uses nothing but the handle, as the parent may close the window in answer
        // to the click.
        if (click) Clicked(hwnd);
        return 0;
    }
    // Space pushes the focused button in and clicks it as it comes back up.
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && !s->tracking) {
            s->spaceDown = true;
            SetPressed(hwnd, true);
        }
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE && s->spaceDown) {
            s->spaceDown = false;
            SetPressed(hwnd, false);
            Clicked(hwnd);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // The capture was taken away in the middle of a press: the button comes up and no click is
        // sent.
        if (s->tracking) {
            s->tracking = false;
            if (s->pressed) SetPressed(hwnd, false);
        }
        return 0;
    case WM_KILLFOCUS:
        // Losing the focus cancels a Space press; the later WM_KEYUP finds spaceDown false and
        // sends no click.
        if (s->spaceDown) {
            s->spaceDown = false;
            SetPressed(hwnd, false);
        }
        DrawNow(hwnd, ODA_FOCUS);
        return 0;
    case WM_SETFOCUS:
        DrawNow(hwnd, ODA_FOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case BM_SETSTATE:
        // Changes the look alone: neither a click nor a tracked press follows from it.
        SetPressed(hwnd, wParam != 0);
        return 0;
    case BM_GETSTATE:
        return (s->checked ? BST_CHECKED : 0) | (s->pressed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0);
    case BM_GETCHECK:
        return s->checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        // Setting the mark it already has draws nothing. A click never changes the mark by itself;
        // that takes this message.
        if (s->checked != (wParam == BST_CHECKED)) {
            s->checked = wParam == BST_CHECKED;
            DrawNow(hwnd, ODA_SELECT);
        }
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace user
