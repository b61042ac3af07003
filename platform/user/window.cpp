// Window classes, window creation and destruction, the default window
// procedure, visibility, geometry, Z order, enabling, focus, capture and
// activation.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "kernel/handles.h"
#include "user/peers.h"
#include "user/user_internal.h"

namespace user {
namespace {

// The handle table's entry for a window. Removing the handle drops this reference, but a WindowPtr
// someone still holds keeps the Window itself alive.
struct WindowHandle : plat::HandleObject {
    WindowPtr window;
};

// Both maps point at the same class objects, and AddClass fills them together.
struct ClassRegistry {
    std::map<std::string, std::shared_ptr<WindowClass>> byName;  // lower-case names
    std::map<ATOM, std::shared_ptr<WindowClass>> byAtom;
    ATOM nextAtom = 0xC000;
};

ClassRegistry& Classes() {
    static ClassRegistry registry;
    return registry;
}

// The order decides which window gets the mouse and which one ActivateNext picks. Message handlers
// can change the list, so loops that send messages walk a copy.
std::vector<HWND> topLevels;     // front = top
// Kept apart from topLevels so that raising a window does not change which one is the main window.
std::vector<HWND> creationOrder; // top-level windows, oldest first
HWND focusWindow = nullptr;
HWND captureWindow = nullptr;
HWND activeWindow = nullptr;
bool hostFocused = true;
// The state last told to the windows; UpdateAppActive compares with it and sends nothing when it
// has not changed.
bool appActive = false;

std::string Lower(const char* s) {
    std::string out(s ? s : "");
    // The cast matters for bytes above 127: tolower is undefined for negative values other than
    // EOF.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

ATOM AddClass(std::shared_ptr<WindowClass> cls) {
    ClassRegistry& reg = Classes();
    std::string key = Lower(cls->name.c_str());
    // Zero means the name is taken, whatever its case: "Edit" collides with "edit". The caller
    // sets the error code.
    if (reg.byName.count(key)) return 0;
    ATOM atom = reg.nextAtom++;
    reg.byName[key] = cls;
    reg.byAtom[atom] = cls;
    return atom;
}

std::shared_ptr<WindowClass> FindClass(LPCSTR name) {
    RegisterBuiltinClasses();
    ClassRegistry& reg = Classes();
    // A class atom may stand in for the name, carried in the low word of the pointer. A null name
    // also goes this way, finds no atom 0 and ends as not found.
    if (IS_INTRESOURCE(name)) {
        auto it = reg.byAtom.find(static_cast<ATOM>(reinterpret_cast<uintptr_t>(name)));
        return it == reg.byAtom.end() ? nullptr : it->second;
    }
    auto it = reg.byName.find(Lower(name));
    return it == reg.byName.end() ? nullptr : it->second;
}

bool IsChildStyle(DWORD style) { return (style & WS_CHILD) != 0; }

// Collects hwnd and everything inside it, parents before children.
void CollectSubtree(HWND hwnd, std::vector<HWND>& out) {
    WindowPtr w = Get(hwnd);
    if (!w) return;
    out.push_back(hwnd);
    for (HWND child : std::vector<HWND>(w->children)) CollectSubtree(child, out);
}

// Moves a top-level window to the top, then the windows it owns above it.
// What the windows it passed had covered of it is painted again.
void Raise(HWND hwnd) {
    auto it = std::find(topLevels.begin(), topLevels.end(), hwnd);
    if (it == topLevels.end()) return;
    // The windows that were in front before the move. Raising C in A, B, C passes A and B and
    // leaves C, A, B; if C owns A, the recursion then makes it A, C, B.
    std::vector<HWND> passed(topLevels.begin(), it);
    topLevels.erase(it);
    topLevels.insert(topLevels.begin(), hwnd);
    std::vector<HWND> owned;
    for (auto r = topLevels.rbegin(); r != topLevels.rend(); ++r) {
        WindowPtr w = Get(*r);
        if (w && w->owner == hwnd) owned.push_back(*r);  // bottom first, so the top one ends on top
    }
    for (HWND o : owned) Raise(o);

    WindowPtr w = Get(hwnd);
    if (!w || !IsEffectivelyVisible(*w)) return;
    for (HWND p : passed) {
        WindowPtr other = Get(p);
        // A window owned by hwnd is above it again by now, so nothing it covered has come free.
        if (!other || other->owner == hwnd || !IsEffectivelyVisible(*other)) continue;
        Rect covered = Intersect(w->rect, other->rect);
        if (IsEmpty(covered)) continue;
        // A top-level rect is in screen coordinates, so taking off its origin gives client ones:
        // for a window at (100, 50), an overlap from (120, 60) starts at (20, 10).
        RECT inClient = ToRECT(Offset(covered, -w->rect.left, -w->rect.top));
        InvalidateRect(hwnd, &inClient, TRUE);
    }
}

// The program is active while the host window has the focus and one of its
// windows is on the screen (a disabled owner under a closed box still counts).
void UpdateAppActive() {
    bool shown = false;
    for (HWND top : topLevels)
        if (WindowPtr w = Get(top); w && !w->destroying && (w->style & WS_VISIBLE)) shown = true;
    bool active = hostFocused && shown && activeWindow != nullptr;
    if (active == appActive) return;
    // Stored before the messages go out, since a handler that changes the activation comes back in
    // here and must compare with the new state.
    appActive = active;
    for (HWND top : std::vector<HWND>(topLevels)) Send(top, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

// A task bar or window list shows an unowned window by its title and class icon.
void ShowTitleAndIcon(const Window& w) {
    host::CursorImage icon;
    const uint32_t* argb = nullptr;
    // Without a picture the pixel list stays empty and the host is given null for the icon.
    if (IconPicture(w.cls->icon, icon.width, icon.height, argb))
        icon.argb.assign(argb, argb + static_cast<size_t>(icon.width) * icon.height);
    host::Current().SetTitleAndIcon(w.text, icon.argb.empty() ? nullptr : &icon);
}

// A call on a window this process does not know goes to the copy that owns it.
BOOL OnPeerWindow(PeerCall call, HWND hwnd, int arg = 0) {
    // The peer's answer is returned as it is, even when it is 0. The error code is set here for a
    // null handle too, because Get returns early for null without setting one.
    int result = 0;
    if (hwnd && CallPeerWindow(call, hwnd, arg, result)) return result;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

// Disabled and minimised windows pass as well; Activate itself withholds the focus from a disabled
// one.
bool CanActivate(HWND hwnd) {
    WindowPtr w = Get(hwnd);
    return w && !w->destroying && (w->style & WS_VISIBLE);
}

// After the active window went away: its owner, else the topmost other shown window.
void ActivateNext(HWND leaving) {
    WindowPtr w = Get(leaving);
    // The owner comes first, so closing a dialog leads back to the window it belongs to, even if
    // another one lies higher.
    if (w && w->owner && CanActivate(w->owner)) {
        Activate(w->owner);
        return;
    }
    for (HWND top : topLevels) {
        if (top != leaving && CanActivate(top)) {
            // Activate reorders topLevels, so the loop must not go on after it.
            Activate(top);
            return;
        }
    }
    activeWindow = nullptr;
    UpdateAppActive();
}

void HideWindow(const WindowPtr& w) {
    if (!(w->style & WS_VISIBLE)) return;
    // Both values have to be read before the flag goes, or the window would already count as
    // hidden and the area under it would not be painted again.
    bool wasShown = IsEffectivelyVisible(*w);
    Rect area = ScreenRect(*w);
    w->style &= ~WS_VISIBLE;
    if (wasShown) InvalidateScreenArea(area, w->hwnd);
    // Clearing the focus leaves lastFocus alone, so Activate can give it back when the window is
    // shown again.
    if (focusWindow && IsDescendant(w->hwnd, focusWindow)) SetFocus(nullptr);
    if (captureWindow && IsDescendant(w->hwnd, captureWindow)) ReleaseCapture();
    if (activeWindow == w->hwnd) ActivateNext(w->hwnd);
}

void ShowAndInvalidate(const WindowPtr& w) {
    w->style |= WS_VISIBLE;
    InvalidateWhole(w->hwnd);
}

// The usual answer to the WM_CTLCOLOR messages: colours set on the control's device context and a
// brush returned. The text background equals the brush colour, so text leaves no visible box.
LRESULT DefaultCtlColor(HDC hdc) {
    SetTextColor(hdc, RGB(0, 0, 0));
    SetBkColor(hdc, RGB(240, 240, 240));
    return reinterpret_cast<LRESULT>(DefaultBackgroundBrush());
}

}  // namespace

// The returned pointer keeps the Window alive even if a handler destroys it meanwhile. A window
// being destroyed is still found, until DestroyWindow removes its handle after WM_NCDESTROY;
// callers that care test destroying.
WindowPtr Get(HWND hwnd) {
    if (!hwnd) return nullptr;
    // Held while it is read: PostMessageA looks windows up from any thread.
    std::shared_ptr<WindowHandle> h = plat::Hold<WindowHandle>(hwnd, plat::HandleKind::Window);
    if (!h) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return h->window;
}

std::vector<HWND>& TopLevels() { return topLevels; }

// When the oldest window goes, the next oldest takes over the role; one that is being destroyed no
// longer counts.
HWND MainWindow() {
    for (HWND h : creationOrder)
        if (WindowPtr w = Get(h); w && !w->destroying) return h;
    return nullptr;
}

// Follows parents, not owners: a popup is its own top-level window. Null if hwnd is not a live
// window.
HWND TopLevelOf(HWND hwnd) {
    WindowPtr w = Get(hwnd);
    while (w && w->parent) {
        WindowPtr p = Get(w->parent);
        if (!p) break;
        w = p;
    }
    return w ? w->hwnd : nullptr;
}

bool IsDescendant(HWND ancestor, HWND hwnd) {
    for (WindowPtr w = Get(hwnd); w; w = Get(w->parent))
        if (w->hwnd == ancestor) return true;
    return false;
}

bool IsEffectivelyVisible(const Window& window) {
    const Window* w = &window;
    // Holds the ancestor that the raw pointer w looks at; without it the Window could be freed
    // while it is read.
    WindowPtr keep;
    while (true) {
        if (!(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE)) return false;
        if (!w->parent) return true;
        keep = Get(w->parent);
        if (!keep) return false;
        w = keep.get();
    }
}

bool IsInputEnabled(HWND hwnd) {
    WindowPtr w = Get(hwnd);
    // Tested apart from the loop, which would otherwise fall through to true for a dead handle.
    if (!w) return false;
    for (; w; w = Get(w->parent))
        if (w->style & WS_DISABLED) return false;
    return true;
}

Rect ScreenRect(const Window& w) {
    Rect r = w.rect;
    // Adds up the origins of the ancestors: a button at (10, 20) in a panel at (5, 5) in a window
    // at (100, 50) starts at (115, 75).
    for (WindowPtr p = Get(w.parent); p; p = Get(p->parent)) r = Offset(r, p->rect.left, p->rect.top);
    return r;
}

Rect ClientRect(const Window& w) { return {0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top}; }

HWND WindowFromScreenPoint(int x, int y) {
    for (HWND top : topLevels) {
        WindowPtr w = Get(top);
        if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE) || !Contains(w->rect, x, y)) continue;
        int cx = x - w->rect.left, cy = y - w->rect.top;  // client coordinates of w
        bool descended = true;
        // Goes down one level per round, until no child of w takes the point. Children are tried
        // from the front, so the upper of two overlapping siblings wins. Disabled windows are
        // found too; the caller has to deal with them.
        while (descended) {
            descended = false;
            for (HWND child : w->children) {
                WindowPtr c = Get(child);
                if (!c || !(c->style & WS_VISIBLE) || !Contains(c->rect, cx, cy) || c->cls->mouseTransparent) continue;
                cx -= c->rect.left;
                cy -= c->rect.top;
                w = c;
                descended = true;
                // Needed at once, since w has been replaced while the loop still runs over the old
                // window's children.
                break;
            }
        }
        return w->hwnd;
    }
    return nullptr;
}

void Activate(HWND hwnd) {
    if (!CanActivate(hwnd)) return;
    WindowPtr w = Get(hwnd);
    // Set before Raise and UpdateAppActive, which reads it. It also makes the SetFocus below find
    // its top-level window active already, so that call does not activate again.
    activeWindow = hwnd;
    Raise(hwnd);
    UpdateAppActive();
    // The WM_ACTIVATEAPP handlers may have activated another window; that later choice stands.
    if (activeWindow != hwnd || (w->style & WS_DISABLED)) return;  // a disabled window takes no focus
    HWND target = w->lastFocus;
    // The remembered window may since have been destroyed, moved elsewhere or disabled; the
    // top-level window then takes the focus itself.
    if (!target || !IsDescendant(hwnd, target) || !IsInputEnabled(target)) target = hwnd;
    if (focusWindow != target) SetFocus(target);
}

// activeWindow and the focus window stay as they are while the host is in the background; the
// windows just hear WM_ACTIVATEAPP.
void SetHostFocused(bool focused) {
    hostFocused = focused;
    UpdateAppActive();
}

// Calls the window procedure directly and returns its answer. w is held during the call, so a
// procedure that destroys its own window does not free the Window under its feet. A dead handle
// gives 0.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = Get(hwnd);
    if (!w || !w->proc) return 0;
    return w->proc(hwnd, msg, wParam, lParam);
}

HFONT SystemFont() { return static_cast<HFONT>(GetStockObject(SYSTEM_FONT)); }

HBRUSH DefaultBackgroundBrush() {
    // One brush for the whole process, made on first use. Callers share it and must not delete it.
    static HBRUSH brush = CreateSolidBrush(RGB(240, 240, 240));
    return brush;
}

void RegisterBuiltinClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    auto add = [&](const char* name, WNDPROC proc, bool transparent) {
        auto cls = std::make_shared<WindowClass>();
        cls->name = name;
        cls->proc = proc;
        cls->cursor = arrow;
        cls->mouseTransparent = transparent;
        AddClass(cls);
    };
    add("button", ButtonProc, false);
    add("static", StaticProc, true);
    add("edit", EditProc, false);
    add(kDialogClass, DialogProc, false);
}

}  // namespace user

using namespace user;

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
    if (!wc || !wc->lpfnWndProc || !wc->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The built-in names are taken first, so a program that registers "Button" gets
    // ERROR_CLASS_ALREADY_EXISTS instead of replacing the control.
    RegisterBuiltinClasses();
    auto cls = std::make_shared<WindowClass>();
    cls->name = wc->lpszClassName;
    cls->style = wc->style;
    cls->proc = wc->lpfnWndProc;
    cls->instance = wc->hInstance;
    cls->icon = wc->hIcon;
    cls->cursor = wc->hCursor;
    cls->background = wc->hbrBackground;
    ATOM atom = AddClass(cls);
    // A taken name is the one reason AddClass refuses.
    if (!atom) SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return atom;
}

// Builds the Window, gives it a handle, links it into its parent or the top-level lists, and only
// then sends WM_NCCREATE and WM_CREATE, so the handlers can already use hwnd. parentOrOwner is the
// parent with WS_CHILD and the owner otherwise.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parentOrOwner, HMENU menu, HINSTANCE instance,
                            LPVOID param) {
    EnsureUiThread();
    std::shared_ptr<WindowClass> cls = FindClass(className);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    WindowPtr parent = Get(parentOrOwner);
    if (IsChildStyle(style) && !parent) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    // Reached by top-level windows: having no owner is fine, a dead one is not.
    if (parentOrOwner && !parent) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }

    auto w = std::make_shared<Window>();
    w->cls = cls;
    w->proc = cls->proc;
    w->style = style & ~WS_VISIBLE;  // shown below, once created
    w->exStyle = exStyle;
    w->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
    w->text = windowName && !IS_INTRESOURCE(windowName) ? windowName : "";
    w->instance = instance;
    if (IsChildStyle(style)) {
        w->parent = parentOrOwner;
        // For a child the menu argument carries the control's id.
        w->id = reinterpret_cast<UINT_PTR>(menu);
    } else if (parentOrOwner) {
        // An owner is always a top-level window: if a button is passed, the window around it is
        // taken.
        w->owner = TopLevelOf(parentOrOwner);
    }
    auto handle = std::make_unique<WindowHandle>();
    handle->window = w;
    w->hwnd = plat::ToHandle<HWND>(plat::AddHandle(plat::HandleKind::Window, std::move(handle)));
    if (!w->hwnd) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    HWND hwnd = w->hwnd;
    if (w->parent) {
        parent->children.push_back(hwnd);  // later siblings go below the earlier ones
    } else {
        topLevels.insert(topLevels.begin(), hwnd);
        creationOrder.push_back(hwnd);
        OpenPeerChannel();  // another copy may now be handed this window
        // creationOrder already holds the window here, so this is true for the first one and not
        // for windows opened while it lives.
        if (hwnd == MainWindow()) ShowTitleAndIcon(*w);
    }

    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parentOrOwner;
    cs.cy = height;
    cs.cx = width;
    cs.y = y;
    cs.x = x;
    // The handlers see the style as asked for, WS_VISIBLE included, although w->style does not
    // have it yet.
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // Either message can cancel the creation: WM_NCCREATE with 0, after which WM_CREATE is not
    // sent, or WM_CREATE with -1. DestroyWindow then undoes the linking and sends the usual
    // closing messages.
    if (!Send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) || Send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!Get(hwnd)) return nullptr;  // destroyed while being created
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
    WindowPtr w = Get(hwnd);
    // A handler that calls DestroyWindow again during WM_DESTROY stops here.
    if (!w || w->destroying) return FALSE;

    // Owned popups go first.
    if (!w->parent) {
        // Walks a copy, because the nested calls take windows out of the list.
        for (HWND top : std::vector<HWND>(topLevels)) {
            WindowPtr t = Get(top);
            if (t && t->owner == hwnd) DestroyWindow(top);
        }
    }
    HideWindow(w);
    // HideWindow returns early for a window that was not shown, yet such a window can hold the
    // focus or the capture, so both are let go here again.
    if (focusWindow && IsDescendant(hwnd, focusWindow)) SetFocus(nullptr);
    if (captureWindow && IsDescendant(hwnd, captureWindow)) ReleaseCapture();

    std::vector<HWND> subtree;
    CollectSubtree(hwnd, subtree);
    // The whole subtree is marked before the first WM_DESTROY, so that no handler can give the
    // focus or the activation to a window that is about to go.
    for (HWND h : subtree)
        if (WindowPtr s = Get(h)) s->destroying = true;
    for (HWND h : subtree) Send(h, WM_DESTROY, 0, 0);  // the window first, then its children

    // Walking the list backwards gives the order: if A holds B and C, and B holds D, it was
    // collected as A, B, D, C and is taken apart as C, D, B, A. A parent is thus still there when
    // its child is unlinked.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {  // children first
        WindowPtr s = Get(*it);
        if (!s) continue;
        RemoveMessagesOf(*it);
        if (WindowPtr p = Get(s->parent)) {
            auto& siblings = p->children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), *it), siblings.end());
        } else {
            topLevels.erase(std::remove(topLevels.begin(), topLevels.end(), *it), topLevels.end());
            creationOrder.erase(std::remove(creationOrder.begin(), creationOrder.end(), *it), creationOrder.end());
        }
        if (activeWindow == *it) activeWindow = nullptr;
        if (focusWindow == *it) focusWindow = nullptr;
        // The last message to the window. The handle is removed after it, since the handler still
        // needs to look its window up to free its state.
        Send(*it, WM_NCDESTROY, 0, 0);
        plat::RemoveHandle(plat::HandleValue(*it), plat::HandleKind::Window);
    }
    // Covers an active window that HideWindow did not replace. With null there is no owner to
    // prefer, so the topmost shown window is taken, or the program becomes inactive.
    if (!activeWindow) ActivateNext(nullptr);
    return TRUE;
}

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = Get(hwnd);
    if (!w) return 0;
    switch (msg) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_ERASEBKGND: {
        HBRUSH brush = w->cls->background;
        // Without a class brush the answer is 0: the background was not erased.
        if (!brush) return 0;
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(reinterpret_cast<HDC>(wParam), &rc, brush);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Nothing is drawn, but the pair marks the window as painted; otherwise WM_PAINT would
        // keep coming.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETCURSOR:
        // A child asks its parent first: the parent may want its own cursor.
        if (w->parent && Send(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
        if (LOWORD(lParam) == HTCLIENT && w->cls->cursor) {
            SetCursor(w->cls->cursor);
            return TRUE;
        }
        return FALSE;
    case WM_NCHITTEST:
        // Windows have no frame of their own here: window and client area are the same rectangle.
        return HTCLIENT;
    case WM_SETTEXT:
        // Stores a copy and does not repaint; a control that shows its text has to see to that
        // itself.
        w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        return TRUE;
    case WM_GETTEXT: {
        if (wParam == 0 || !lParam) return 0;
        // wParam counts the closing zero: with room for 5, "Hello" is cut to "Hell" and the answer
        // is 4.
        size_t n = std::min<size_t>(w->text.size(), wParam - 1);
        std::memcpy(reinterpret_cast<char*>(lParam), w->text.data(), n);
        reinterpret_cast<char*>(lParam)[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return DefaultCtlColor(reinterpret_cast<HDC>(wParam));
    default:
        return 0;
    }
}

// Returns whether the window was visible before, not whether the call worked.
BOOL WINAPI ShowWindow(HWND hwnd, int cmd) {
    WindowPtr w = Get(hwnd);
    if (!w) return OnPeerWindow(PeerCall::ShowWindow, hwnd, cmd);
    BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    if (cmd == SW_HIDE) {
        if (wasVisible) {
            Send(hwnd, WM_SHOWWINDOW, FALSE, 0);
            HideWindow(w);
        }
        return wasVisible;
    }
    bool minimize = cmd == SW_SHOWMINIMIZED || cmd == SW_MINIMIZE || cmd == 7 /* SW_SHOWMINNOACTIVE */;
    if (minimize && !(w->style & WS_MINIMIZE)) {
        // Read before the flag is set, as a minimised window no longer counts as visible.
        // WS_VISIBLE itself stays set while it is minimised.
        Rect area = ScreenRect(*w);
        bool shown = IsEffectivelyVisible(*w);
        w->style |= WS_MINIMIZE;
        if (shown) InvalidateScreenArea(area, hwnd);
    } else if (!minimize && (w->style & WS_MINIMIZE)) {
        // Any command that neither hides nor minimises restores the window, those that do not
        // activate it included.
        w->style &= ~WS_MINIMIZE;
        InvalidateWhole(hwnd);
    }
    if (!wasVisible) {
        Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
        // The WM_SHOWWINDOW handler may have destroyed the window, so it is looked up again.
        if (!(w = Get(hwnd))) return FALSE;
        ShowAndInvalidate(w);
    }
    bool activates = cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != 7 && !minimize;
    if (!w->parent && activates) Activate(hwnd);
    return wasVisible;
}

// Knows this process's windows alone: a window of another copy gives FALSE, as no peer is asked.
BOOL WINAPI IsWindow(HWND hwnd) {
    WindowPtr w = Get(hwnd);
    return w ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
    WindowPtr w = Get(hwnd);
    if (!w) return FALSE;
    // Looks at WS_VISIBLE alone, so unlike IsEffectivelyVisible it still says yes for a minimised
    // window.
    for (; w; w = Get(w->parent))
        if (!(w->style & WS_VISIBLE)) return FALSE;
    return TRUE;
}

BOOL WINAPI IsIconic(HWND hwnd) {
    WindowPtr w = Get(hwnd);
    if (!w) return OnPeerWindow(PeerCall::IsIconic, hwnd);
    return (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

HWND WINAPI GetParent(HWND hwnd) {
    WindowPtr w = Get(hwnd);
    if (!w) return nullptr;
    // An owner is reported for WS_POPUP windows; an owned window without that style gives null.
    return w->parent ? w->parent : (w->style & WS_POPUP) ? w->owner : nullptr;
}

BOOL WINAPI SetForegroundWindow(HWND hwnd) {
    HWND top = TopLevelOf(hwnd);
    if (!top) return OnPeerWindow(PeerCall::SetForegroundWindow, hwnd);
    Activate(top);
    host::Current().Raise();
    // Activate does nothing for a hidden window, and a handler may pick another one, so the answer
    // comes from the outcome.
    return activeWindow == top ? TRUE : FALSE;
}

HWND WINAPI GetActiveWindow(void) { return activeWindow; }

BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text) {
    if (!Get(hwnd)) return FALSE;
    // Goes through WM_SETTEXT, so a window procedure that handles the message sees the change.
    // Null becomes an empty text.
    return Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int WINAPI GetWindowTextA(HWND hwnd, LPSTR buffer, int maxCount) {
    if (!Get(hwnd) || !buffer || maxCount <= 0) return 0;
    return static_cast<int>(Send(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
    WindowPtr w = Get(hwnd);
    if (!w || !rect) return FALSE;
    *rect = ToRECT(ClientRect(*w));
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
    WindowPtr w = Get(hwnd);
    if (!w || !rect) return FALSE;
    *rect = ToRECT(ScreenRect(*w));
    return TRUE;
}

// x and y are in the parent's client coordinates for a child and on the screen for a top-level
// window.
BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    WindowPtr w = Get(hwnd);
    if (!w) return FALSE;
    Rect before = ScreenRect(*w);
    bool shown = IsEffectivelyVisible(*w);
    Rect r = w->rect;
    // Moves both corners, so the size is kept: (10, 10, 110, 60) moved to (30, 40) becomes (30,
    // 40, 130, 90). The size step below then counts from the new corner.
    if (!(flags & SWP_NOMOVE)) r = Offset(r, x - r.left, y - r.top);
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + std::max(cx, 0);
        r.bottom = r.top + std::max(cy, 0);
    }
    bool changed = r != w->rect;
    w->rect = r;
    // HWND_TOP is the one position acted on; other values of insertAfter, and child windows, leave
    // the order as it is.
    if (!(flags & SWP_NOZORDER) && !w->parent && insertAfter == HWND_TOP) Raise(hwnd);
    if (changed && shown && !(flags & SWP_NOREDRAW)) {
        // The old place is painted by whatever lies beneath, then the window at its new place.
        InvalidateScreenArea(before, hwnd);
        InvalidateWhole(hwnd);
    }
    // Comes after the new rect is stored, so the window appears in its final place.
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Changes the point in place. Taking off the window's screen origin is enough, as the client area
// starts there.
BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT pt) {
    WindowPtr w = Get(hwnd);
    if (!w || !pt) return FALSE;
    Rect r = ScreenRect(*w);
    pt->x -= r.left;
    pt->y -= r.top;
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT pt) {
    WindowPtr w = Get(hwnd);
    if (!w || !pt) return FALSE;
    Rect r = ScreenRect(*w);
    pt->x += r.left;
    pt->y += r.top;
    return TRUE;
}

int WINAPI GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN: return host::kScreenWidth;
    case SM_CYSCREEN: return host::kScreenHeight;
    default: return 0;
    }
}

// Returns whether the window was disabled before the call, not whether the call worked.
BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
    WindowPtr w = Get(hwnd);
    if (!w) return OnPeerWindow(PeerCall::EnableWindow, hwnd, enable ? TRUE : FALSE);
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable && wasDisabled && w->modalHolds > 0) {
        // A modal loop keeps it disabled to its end; then it is enabled.
    } else if (enable && wasDisabled) {
        w->style &= ~WS_DISABLED;
        Send(hwnd, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        // Set before the focus goes, so that a WM_KILLFOCUS handler cannot put it back into this
        // window.
        w->style |= WS_DISABLED;
        if (focusWindow && IsDescendant(hwnd, focusWindow)) SetFocus(nullptr);
        if (captureWindow && IsDescendant(hwnd, captureWindow)) ReleaseCapture();
        Send(hwnd, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
    WindowPtr w = Get(hwnd);
    // The window's own flag alone; IsInputEnabled also asks its ancestors.
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

HWND WINAPI SetFocus(HWND hwnd) {
    HWND previous = focusWindow;
    if (!hwnd) {
        // Cleared before the message, so the handler already sees GetFocus return null.
        focusWindow = nullptr;
        if (previous) Send(previous, WM_KILLFOCUS, 0, 0);
        return previous;
    }
    WindowPtr w = Get(hwnd);
    // A refused call leaves the focus where it was and returns null.
    if (!w || w->destroying || !IsInputEnabled(hwnd)) return nullptr;
    if (hwnd == previous) return previous;
    HWND top = TopLevelOf(hwnd);
    if (activeWindow != top && CanActivate(top)) {
        // Done by hand and not through Activate, which would first send the focus to the window
        // remembered in lastFocus.
        activeWindow = top;
        Raise(top);
        UpdateAppActive();
    }
    if (WindowPtr t = Get(top)) t->lastFocus = hwnd;
    focusWindow = hwnd;
    if (previous) Send(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The WM_KILLFOCUS handler may have moved the focus on; hwnd must not then be told that it has
    // it.
    if (focusWindow == hwnd) Send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

HWND WINAPI GetFocus(void) { return focusWindow; }

HWND WINAPI SetCapture(HWND hwnd) {
    HWND previous = captureWindow;
    if (!Get(hwnd)) return previous;
    captureWindow = hwnd;
    // The loser learns the new holder from lParam. Capturing again for the same window sends
    // nothing.
    if (previous && previous != hwnd) Send(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return previous;
}

BOOL WINAPI ReleaseCapture(void) {
    HWND previous = captureWindow;
    // Cleared first, so a handler that calls ReleaseCapture again finds nothing to release and the
    // messages do not loop.
    captureWindow = nullptr;
    if (previous) Send(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND WINAPI GetCapture(void) { return captureWindow; }
