// Dialog boxes: templates read as documented, the dialog window class and
// its keyboard handling, the modal loop, the dialog helper functions.
#include <windows.h>

#include <cstdio>
#include <string>

#include "user/control.h"

namespace user {
namespace {

// The system font's average character size, from which dialog units are taken.
constexpr int kBaseX = 8;
constexpr int kBaseY = 16;

struct DialogState : ControlState {
    DLGPROC proc = nullptr;
    bool ended = false;
    INT_PTR result = 0;
    HFONT ownFont = nullptr;  // made from the template's DS_SETFONT entry
    ~DialogState() override {
        if (ownFont) DeleteObject(ownFont);
    }
};

// Dialog units to pixels, rounded as MulDiv rounds.
int Scale(int value, int base, int divisor) {
    long long n = static_cast<long long>(value) * base;
    return static_cast<int>((n >= 0 ? n + divisor / 2 : n - divisor / 2) / divisor);
}

// Reads the template's little-endian words, never past its end: a template
// comes as a bare pointer, so its end is where its own counts say.
class TemplateReader {
public:
    explicit TemplateReader(const void* start) : start_(static_cast<const unsigned char*>(start)), at_(start_) {}

    WORD Word() {
        WORD v = static_cast<WORD>(at_[0] | at_[1] << 8);
        at_ += 2;
        return v;
    }
    DWORD Dword() {
        DWORD lo = Word();
        return lo | static_cast<DWORD>(Word()) << 16;
    }
    short Short() { return static_cast<short>(Word()); }

    // A zero-terminated UTF-16 string, as code page 1252 text (other characters become '?').
    std::string String() {
        std::string out;
        for (WORD c = Word(); c; c = Word()) out.push_back(c < 256 ? static_cast<char>(c) : '?');
        return out;
    }

    // A string, or 0xFFFF and an ordinal; `ordinal` is 0 for a string.
    std::string StringOrOrdinal(WORD& ordinal) {
        ordinal = 0;
        if (Peek() == 0xFFFF) {
            Word();
            ordinal = Word();
            return {};
        }
        return String();
    }

    void Skip(size_t bytes) { at_ += bytes; }
    void AlignDword() {
        size_t offset = static_cast<size_t>(at_ - start_);
        at_ += (4 - offset % 4) % 4;
    }
    const unsigned char* Here() const { return at_; }

private:
    WORD Peek() const { return static_cast<WORD>(at_[0] | at_[1] << 8); }

    const unsigned char* start_;
    const unsigned char* at_;
};

const char* PredefinedClass(WORD ordinal) {
    switch (ordinal) {
    case 0x0080: return "button";
    case 0x0081: return "edit";
    case 0x0082: return "static";
    case 0x0083: return "listbox";
    case 0x0084: return "scrollbar";
    case 0x0085: return "combobox";
    default: return nullptr;
    }
}

void CreateItem(TemplateReader& in, HWND dialog, HINSTANCE instance, HFONT font) {
    in.AlignDword();
    DWORD style = in.Dword();
    DWORD exStyle = in.Dword();
    int x = in.Short(), y = in.Short(), cx = in.Short(), cy = in.Short();
    WORD id = in.Word();
    WORD classOrdinal, titleOrdinal;
    std::string className = in.StringOrOrdinal(classOrdinal);
    std::string title = in.StringOrOrdinal(titleOrdinal);
    if (titleOrdinal) {  // a resource named by number: "#<number>"
        char name[8];
        std::snprintf(name, sizeof name, "#%u", static_cast<unsigned>(titleOrdinal));
        title = name;
    }
    // Creation data: a first word that is not zero is its size in bytes,
    // that word included; the control gets a pointer to it.
    const void* creationData = in.Here();
    WORD extra = in.Word();
    if (extra >= 2) in.Skip(extra - 2u);
    else creationData = nullptr;
    if (classOrdinal) {
        const char* predefined = PredefinedClass(classOrdinal);
        if (!predefined) return;
        className = predefined;
    }
    HWND item = CreateWindowExA(exStyle, className.c_str(), title.c_str(), style | WS_CHILD, Scale(x, kBaseX, 4),
                                Scale(y, kBaseY, 8), Scale(cx, kBaseX, 4), Scale(cy, kBaseY, 8), dialog,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), instance,
                                const_cast<void*>(creationData));
    if (item && font) Send(item, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

HWND FirstControl(HWND dialog) {
    WindowPtr w = Get(dialog);
    if (!w) return nullptr;
    for (HWND child : w->children)
        if (WindowPtr c = Get(child); c && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED)) return child;
    return w->children.empty() ? nullptr : w->children.front();
}

// The id Enter stands for: the default push button's, else IDOK.
WORD DefaultId(HWND dialog) {
    WindowPtr w = Get(dialog);
    if (!w) return IDOK;
    if (WindowPtr f = Get(GetFocus()); f && f->parent == dialog && f->cls->proc == ButtonProc) {
        UINT type = f->style & BS_TYPEMASK;
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) return static_cast<WORD>(f->id);
    }
    for (HWND child : w->children) {
        WindowPtr c = Get(child);
        if (c && c->cls->proc == ButtonProc && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return static_cast<WORD>(c->id);
    }
    return IDOK;
}

bool IsCtlColor(UINT message) { return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC; }

}  // namespace

LRESULT DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto [w, d] = OpenControl<DialogState>(hwnd, message);
    if (!d) return DefWindowProcA(hwnd, message, wParam, lParam);
    DLGPROC proc = d->proc;
    INT_PTR handled = proc ? proc(hwnd, message, wParam, lParam) : 0;

    // What the procedure returns is the message's result only for these.
    if (IsCtlColor(message) || message == WM_INITDIALOG) {
        if (handled || message == WM_INITDIALOG) return handled;
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    if (handled) return message == WM_ERASEBKGND || message == WM_DRAWITEM ? TRUE : 0;
    if (std::optional<LRESULT> r = AnswerFontAndText(hwnd, *d, Redraw::kNothing, message, wParam, lParam)) return *r;

    switch (message) {
    case WM_ERASEBKGND: {
        auto dc = reinterpret_cast<HDC>(wParam);
        auto brush = reinterpret_cast<HBRUSH>(Send(hwnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hwnd)));
        RECT rc;
        GetClientRect(hwnd, &rc);
        if (brush) FillRect(dc, &rc, brush);  // NULL_BRUSH: nothing
        return TRUE;
    }
    case WM_CLOSE:
        Send(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
        return 0;
    case WM_SETFOCUS:
        if (HWND first = FirstControl(hwnd)) SetFocus(first);
        return 0;
    case DM_GETDEFID:
        return MAKELRESULT(DefaultId(hwnd), DC_HASDEFID);
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

void SetDialogProcedure(HWND dialog, DLGPROC proc) {
    if (DialogState* d = StateOf<DialogState>(dialog)) d->proc = proc;
}

bool IsDialog(HWND hwnd) { return StateOf<DialogState>(hwnd) != nullptr; }

namespace {

bool IsRadio(const Window& c) {
    UINT type = c.style & BS_TYPEMASK;
    return c.cls->proc == ButtonProc && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON);
}

// The dialog's controls in creation order, the order the keyboard walks them.
std::vector<WindowPtr> Controls(HWND dialog) {
    std::vector<WindowPtr> controls;
    if (WindowPtr d = Get(dialog))
        for (HWND child : d->children)
            if (WindowPtr c = Get(child)) controls.push_back(c);
    return controls;
}

// A group runs from a control with WS_GROUP (or the first) to the next one with it.
size_t GroupOf(const std::vector<WindowPtr>& controls, size_t i) {
    while (i > 0 && !(controls[i]->style & WS_GROUP)) --i;
    return i;
}

bool Reachable(const Window& c) { return IsEffectivelyVisible(c) && !(c.style & WS_DISABLED); }

// Tab: the next tab stop, or the previous one with Shift, leaving a group of
// radio buttons for good; landing on such a group, its checked button.
HWND NextTabStop(const std::vector<WindowPtr>& controls, size_t from, bool backwards) {
    size_t n = controls.size();
    for (size_t step = 1; step < n; ++step) {
        size_t i = backwards ? (from + n - step) % n : (from + step) % n;
        const Window& c = *controls[i];
        if (!(c.style & WS_TABSTOP) || !Reachable(c)) continue;
        if (IsRadio(*controls[from]) && IsRadio(c) && GroupOf(controls, i) == GroupOf(controls, from)) continue;
        if (IsRadio(c))
            for (size_t j = GroupOf(controls, i); j < n && (j == GroupOf(controls, i) || !(controls[j]->style & WS_GROUP)); ++j)
                if (IsRadio(*controls[j]) && Reachable(*controls[j]) && Send(controls[j]->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED)
                    return controls[j]->hwnd;
        return c.hwnd;
    }
    return nullptr;
}

// An arrow: the next or previous control of the focused control's group, round its end.
HWND NextInGroup(const std::vector<WindowPtr>& controls, size_t from, bool backwards) {
    size_t first = GroupOf(controls, from), end = first + 1;
    while (end < controls.size() && !(controls[end]->style & WS_GROUP)) ++end;
    size_t n = end - first;
    for (size_t step = 1; step < n; ++step) {
        size_t i = first + (backwards ? (from - first + n - step) % n : (from - first + step) % n);
        if (Reachable(*controls[i]) && controls[i]->cls->proc != StaticProc) return controls[i]->hwnd;
    }
    return nullptr;
}

// Tab, Shift+Tab and the arrow keys; the edit control keeps its arrows.
bool MoveFocus(HWND dialog, HWND focus, WPARAM key) {
    std::vector<WindowPtr> controls = Controls(dialog);
    size_t from = 0;
    while (from < controls.size() && !IsDescendant(controls[from]->hwnd, focus)) ++from;
    if (from == controls.size()) return false;
    HWND to;
    if (key == VK_TAB) {
        to = NextTabStop(controls, from, GetKeyState(VK_SHIFT) < 0);
    } else {
        if (controls[from]->cls->proc == EditProc) return false;
        to = NextInGroup(controls, from, key == VK_LEFT || key == VK_UP);
    }
    if (!to) return true;
    SetFocus(to);
    // A radio button the arrows reach is chosen, as if clicked.
    WindowPtr c = Get(to);
    if (c && key != VK_TAB && IsRadio(*c))
        Send(dialog, WM_COMMAND, MAKEWPARAM(c->id, BN_CLICKED), reinterpret_cast<LPARAM>(to));
    return true;
}

}  // namespace

bool IsDialogKey(const MSG& msg) {
    if (msg.message != WM_KEYDOWN) return false;
    HWND dialog = TopLevelOf(msg.hwnd);
    if (!StateOf<DialogState>(dialog)) return false;
    switch (msg.wParam) {
    case VK_TAB:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: return MoveFocus(dialog, msg.hwnd, msg.wParam);
    case VK_RETURN:
    case VK_ESCAPE: break;
    default: return false;
    }
    WORD id = msg.wParam == VK_RETURN ? DefaultId(dialog) : static_cast<WORD>(IDCANCEL);
    // Sent to the dialog procedure even when no control has that id.
    Send(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    return true;
}

INT_PTR RunModal(HWND dialog, HWND owner, bool taskModal) {
    // The windows it disables stay disabled until it ends, whatever they do
    // meanwhile (the main window enables itself when it paints).
    std::vector<HWND> disabled;
    auto disable = [&](HWND h) {
        if (h && h != dialog && IsWindowEnabled(h)) {
            EnableWindow(h, FALSE);
            Get(h)->modalHolds++;
            disabled.push_back(h);
        }
    };
    if (taskModal) {
        for (HWND top : std::vector<HWND>(TopLevels())) disable(top);
    } else {
        disable(owner);
    }
    DialogState* d = StateOf<DialogState>(dialog);
    if (d && !d->ended) ShowWindow(dialog, SW_SHOW);

    while ((d = StateOf<DialogState>(dialog)) && !d->ended) {
        MSG msg;
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // the quit belongs to the loop outside
            break;
        }
        if (got == -1) break;
        if (!IsDialogKey(msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    INT_PTR result = (d = StateOf<DialogState>(dialog)) ? d->result : 0;
    // The owner comes back before the dialog goes, so that it takes the activation.
    for (HWND h : disabled) {
        WindowPtr w = Get(h);
        if (w && --w->modalHolds == 0) EnableWindow(h, TRUE);
    }
    DestroyWindow(dialog);
    return result;
}

}  // namespace user

using namespace user;

INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND parent, DLGPROC proc,
                                       LPARAM initParam) {
    EnsureUiThread();
    if (!dialogTemplate || (parent && !IsWindow(parent))) return -1;
    TemplateReader in(dialogTemplate);
    DWORD style = in.Dword();
    DWORD exStyle = in.Dword();
    if ((style & 0xFFFF0000u) == 0xFFFF0000u) return -1;  // the extended template form is not read here
    WORD count = in.Word();
    int x = in.Short(), y = in.Short(), cx = in.Short(), cy = in.Short();
    WORD ordinal;
    in.StringOrOrdinal(ordinal);  // menu: dialogs here have none
    in.StringOrOrdinal(ordinal);  // class: every dialog here is of the standard dialog class
    std::string title = in.String();
    HFONT font = nullptr;
    if (style & DS_SETFONT) {
        int points = in.Word();
        std::string face = in.String();
        font = CreateFontA(-Scale(points, 96, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face.c_str());
    }

    // A popup dialog is placed relative to its owner's client area.
    HWND owner = parent ? TopLevelOf(parent) : nullptr;
    POINT origin{0, 0};
    if (owner && !(style & WS_CHILD)) ClientToScreen(owner, &origin);
    HWND dialog = CreateWindowExA(exStyle, kDialogClass, title.c_str(), style & ~WS_VISIBLE, origin.x + Scale(x, kBaseX, 4),
                                  origin.y + Scale(y, kBaseY, 8), Scale(cx, kBaseX, 4), Scale(cy, kBaseY, 8),
                                  (style & WS_CHILD) ? parent : owner, nullptr, instance, nullptr);
    DialogState* d = StateOf<DialogState>(dialog);
    if (!d) {
        if (dialog) DestroyWindow(dialog);
        if (font) DeleteObject(font);
        return -1;
    }
    d->ownFont = font;
    d->proc = proc;
    if (font) Send(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (WORD i = 0; i < count && IsWindow(dialog); ++i) CreateItem(in, dialog, instance, font);
    if (!IsWindow(dialog)) return -1;

    HWND first = FirstControl(dialog);
    if (Send(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam) && IsWindow(dialog))
        SetFocus(first ? first : dialog);
    if (!IsWindow(dialog)) return -1;
    return RunModal(dialog, owner, false);
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    DialogState* d = StateOf<DialogState>(dialog);
    if (!d) return FALSE;
    d->ended = true;  // the modal loop ends after the message being handled
    d->result = result;
    return TRUE;
}

LONG WINAPI GetDialogBaseUnits(void) { return MAKELONG(kBaseX, kBaseY); }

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

BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check) {
    if (!IsWindow(dialog)) return FALSE;
    for (int id = first; id <= last; ++id)
        SendDlgItemMessageA(dialog, id, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}
