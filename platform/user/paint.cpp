// Update regions, paint and window device contexts. A window draws straight
// into the screen surface, clipped to the part of it that no window above
// covers.
#include <windows.h>

#include <algorithm>
#include <set>

#include "gdi/gdi_internal.h"
#include "gdi/region.h"
#include "user/user_internal.h"

namespace user {
namespace {

std::set<HDC> windowDCs;  // from GetDC and BeginPaint, until released

const Rect kScreen{0, 0, host::kScreenWidth, host::kScreenHeight};

// allChildren: also children of a WS_CLIPCHILDREN parent, for areas that were
// uncovered or newly shown.
void InvalidateTree(const WindowPtr& w, Rect area, bool erase, bool allChildren) {
    // The area is in this window's client coordinates; what lies outside the client area is
    // dropped, which also ends the descent into children it does not touch.
    area = Intersect(area, ClientRect(*w));
    if (IsEmpty(area)) return;
    // One rectangle holds the whole update, so two distant corners also bring in everything
    // between: (0,0)-(10,10) and (50,50)-(60,60) become (0,0)-(60,60).
    w->update = w->hasUpdate ? Union(w->update, area) : area;
    w->hasUpdate = true;
    // A wish to erase sticks: a later call without it does not take it back.
    w->erase = w->erase || erase;
    NotePaintPending();
    // Without WS_CLIPCHILDREN the parent's paint covers its children, which then paint again.
    if ((w->style & WS_CLIPCHILDREN) && !allChildren) return;
    for (HWND child : w->children) {
        WindowPtr c = Get(child);
        if (c) InvalidateTree(c, Offset(area, -c->rect.left, -c->rect.top), erase, allChildren);
    }
}

// The DC's origin is the window's top left corner on the screen. It is noted in windowDCs, without
// which ReleaseDC would refuse it.
HDC MakeWindowDC(const Window& w, const Rect* clientArea) {
    Rect screen = ScreenRect(w);
    gdi::Region visible = VisibleRegion(w);
    if (clientArea) visible.IntersectWith(Offset(*clientArea, screen.left, screen.top));
    HDC dc = gdi::CreateScreenDC(screen.left, screen.top, visible.Rects());
    if (dc) windowDCs.insert(dc);
    return dc;
}

}  // namespace

// Starts from the window's rectangle, cut to the screen and to all its ancestors, and takes off
// what lies above it. A hidden window gets an empty region, so drawing to it shows nothing.
gdi::Region VisibleRegion(const Window& w) {
    if (!IsEffectivelyVisible(w)) return {};
    Rect area = Intersect(ScreenRect(w), kScreen);
    for (WindowPtr p = Get(w.parent); p; p = Get(p->parent)) area = Intersect(area, ScreenRect(*p));
    gdi::Region visible(area);

    auto cutWindow = [&](HWND hwnd) {
        WindowPtr o = Get(hwnd);
        if (o && IsEffectivelyVisible(*o)) visible.Subtract(ScreenRect(*o));
    };
    if (w.style & WS_CLIPCHILDREN)
        for (HWND child : w.children) cutWindow(child);
    if (w.parent && (w.style & WS_CLIPSIBLINGS)) {
        WindowPtr p = Get(w.parent);
        for (HWND sibling : p->children) {
            if (sibling == w.hwnd) break;  // the ones before it are above it
            cutWindow(sibling);
        }
    }
    // Top-level windows are listed from the top down, so only those before this window's own can
    // cover it.
    HWND top = TopLevelOf(w.hwnd);
    for (HWND other : TopLevels()) {
        if (other == top) break;
        cutWindow(other);
    }
    return visible;
}

// For a child window the parent is invalidated together with its children. For a top-level window
// the walk goes down the stack and hands each window beneath the part still exposed.
void InvalidateScreenArea(const Rect& screenArea, HWND uncovering) {
    WindowPtr w = Get(uncovering);
    if (w && w->parent) {
        WindowPtr p = Get(w->parent);
        if (p) {
            Rect origin = ScreenRect(*p);
            InvalidateTree(p, Offset(screenArea, -origin.left, -origin.top), true, true);
        }
        return;
    }
    // Only what no other window covers was uncovered: a window completely
    // under another (the owner under its dialogs) does not repaint.
    gdi::Region exposed(screenArea);
    // If the uncovering window is already gone, every top-level window counts as below it.
    bool below = !w;
    // Walks a copy, so a change to the list meanwhile cannot upset the loop.
    for (HWND top : std::vector<HWND>(TopLevels())) {
        if (top == uncovering) {
            below = true;
            continue;
        }
        WindowPtr t = Get(top);
        if (!t || !IsEffectivelyVisible(*t)) continue;
        if (below) {
            for (const Rect& r : exposed.Rects()) {
                Rect part = Intersect(r, t->rect);
                if (!IsEmpty(part)) InvalidateTree(t, Offset(part, -t->rect.left, -t->rect.top), true, true);
            }
        }
        // Windows above the uncovering one take their share off too, though they are not repainted
        // themselves.
        exposed.Subtract(t->rect);
        if (exposed.Empty()) break;
    }
}

void InvalidateWhole(HWND hwnd) {
    WindowPtr w = Get(hwnd);
    if (w) InvalidateTree(w, ClientRect(*w), true, true);
}

}  // namespace user

using namespace user;

// A null window means all top-level windows, each in full; the rectangle is then ignored.
BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (!hwnd) {
        for (HWND top : std::vector<HWND>(TopLevels())) InvalidateRect(top, nullptr, erase);
        return TRUE;
    }
    WindowPtr w = Get(hwnd);
    if (!w) return FALSE;
    InvalidateTree(w, rect ? FromRECT(*rect) : ClientRect(*w), erase != FALSE, false);
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect) {
    WindowPtr w = Get(hwnd);
    if (!w) return FALSE;
    if (!w->hasUpdate) return TRUE;
    if (!rect) {
        w->hasUpdate = false;
        w->erase = false;
        return TRUE;
    }
    // The update area is one rectangle: take off what leaves a rectangle.
    Rect u = w->update;
    Rect v = Intersect(FromRECT(*rect), u);
    if (IsEmpty(v)) return TRUE;
    // Only a band along a whole edge can come off. From (0,0)-(100,100), validating (0,0)-(100,40)
    // leaves (0,40)-(100,100), while (20,20)-(40,40) would leave a hole, so the update stays as it
    // was.
    bool fullWidth = v.left <= u.left && v.right >= u.right;
    bool fullHeight = v.top <= u.top && v.bottom >= u.bottom;
    if (fullWidth && fullHeight) {
        w->hasUpdate = false;
        w->erase = false;
    } else if (fullWidth && v.top <= u.top) {
        w->update.top = v.bottom;
    } else if (fullWidth && v.bottom >= u.bottom) {
        w->update.bottom = v.top;
    } else if (fullHeight && v.left <= u.left) {
        w->update.left = v.right;
    } else if (fullHeight && v.right >= u.right) {
        w->update.right = v.left;
    }
    return TRUE;
}

// Sends WM_PAINT directly, so the painting is done on return; with nothing to update, or a hidden
// window, nothing is sent.
BOOL WINAPI UpdateWindow(HWND hwnd) {
    WindowPtr w = Get(hwnd);
    if (!w) return FALSE;
    if (w->hasUpdate && IsEffectivelyVisible(*w)) Send(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    WindowPtr w = Get(hwnd);
    if (!w || !ps) return nullptr;
    Rect area = w->hasUpdate ? w->update : Rect{};
    bool erase = w->hasUpdate && w->erase;
    // Cleared before WM_ERASEBKGND is sent, so that anything invalidated from here on is kept for
    // the next paint.
    w->hasUpdate = false;  // painting validates the whole area
    w->erase = false;
    *ps = {};
    ps->rcPaint = ToRECT(area);
    ps->hdc = MakeWindowDC(*w, &area);
    // A handler that returns nonzero has erased the background; fErase stays TRUE only when it has
    // not, which leaves that to the painter.
    if (erase && ps->hdc) ps->fErase = Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) ? FALSE : TRUE;
    return ps->hdc;
}

BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* ps) {
    if (!ps) return FALSE;
    ReleaseDC(nullptr, ps->hdc);
    return TRUE;
}

HDC WINAPI GetDC(HWND hwnd) {
    if (!hwnd) {
        HDC dc = gdi::CreateScreenDC(0, 0, {{0, 0, host::kScreenWidth, host::kScreenHeight}});
        if (dc) windowDCs.insert(dc);
        return dc;
    }
    WindowPtr w = Get(hwnd);
    return w ? MakeWindowDC(*w, nullptr) : nullptr;
}

// Only a DC still in windowDCs is deleted, so releasing one twice returns 0 the second time.
int WINAPI ReleaseDC(HWND, HDC dc) {
    auto it = windowDCs.find(dc);
    if (it == windowDCs.end()) return 0;
    windowDCs.erase(it);
    gdi::DeleteScreenDC(dc);
    return 1;
}
