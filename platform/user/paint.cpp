// Update regions, paint and window device contexts. A window draws straight
// into the screen surface, clipped to the part of it that no window above
// covers.
#include <windows.h>

#include <algorithm>
#include <set>

#include "gdi/gdi_internal.h"
#include "user/user_internal.h"

namespace user {
namespace {

std::set<HDC> windowDCs;  // from GetDC and BeginPaint, until released

const RECT kScreen{0, 0, host::kScreenWidth, host::kScreenHeight};

// Cuts `cut` out of every rectangle of the list.
void Subtract(std::vector<RECT>& rects, const RECT& cut) {
    std::vector<RECT> out;
    for (const RECT& r : rects) {
        RECT i = Intersection(r, cut);
        if (IsEmptyRect(i)) {
            out.push_back(r);
            continue;
        }
        if (r.top < i.top) out.push_back({r.left, r.top, r.right, i.top});
        if (i.bottom < r.bottom) out.push_back({r.left, i.bottom, r.right, r.bottom});
        if (r.left < i.left) out.push_back({r.left, i.top, i.left, i.bottom});
        if (i.right < r.right) out.push_back({i.right, i.top, r.right, i.bottom});
    }
    rects.swap(out);
}

// allChildren: also children of a WS_CLIPCHILDREN parent, for areas that were
// uncovered or newly shown.
void InvalidateTree(const WindowPtr& w, RECT area, bool erase, bool allChildren) {
    RECT client{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    area = Intersection(area, client);
    if (IsEmptyRect(area)) return;
    w->update = w->hasUpdate ? Union(w->update, area) : area;
    w->hasUpdate = true;
    w->erase = w->erase || erase;
    NotePaintPending();
    // Without WS_CLIPCHILDREN the parent's paint covers its children, which then paint again.
    if ((w->style & WS_CLIPCHILDREN) && !allChildren) return;
    for (HWND child : w->children) {
        WindowPtr c = Get(child);
        if (c) InvalidateTree(c, Offset(area, -c->rect.left, -c->rect.top), erase, allChildren);
    }
}

HDC MakeWindowDC(const Window& w, const RECT* clientArea) {
    RECT screen = ScreenRect(w);
    std::vector<host::Rect> clip = VisibleRects(w);
    if (clientArea) {
        RECT limit = Offset(*clientArea, screen.left, screen.top);
        std::vector<host::Rect> limited;
        for (const host::Rect& r : clip) {
            RECT i = Intersection({r.left, r.top, r.right, r.bottom}, limit);
            if (!IsEmptyRect(i)) limited.push_back({i.left, i.top, i.right, i.bottom});
        }
        clip.swap(limited);
    }
    HDC dc = gdi::CreateScreenDC(screen.left, screen.top, clip);
    if (dc) windowDCs.insert(dc);
    return dc;
}

}  // namespace

std::vector<host::Rect> VisibleRects(const Window& w) {
    std::vector<host::Rect> result;
    if (!IsEffectivelyVisible(w)) return result;
    RECT area = Intersection(ScreenRect(w), kScreen);
    for (WindowPtr p = Get(w.parent); p; p = Get(p->parent)) area = Intersection(area, ScreenRect(*p));
    if (IsEmptyRect(area)) return result;
    std::vector<RECT> rects{area};

    auto cutWindow = [&](HWND hwnd) {
        WindowPtr o = Get(hwnd);
        if (o && IsEffectivelyVisible(*o)) Subtract(rects, ScreenRect(*o));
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
    HWND top = TopLevelOf(w.hwnd);
    for (HWND other : TopLevels()) {
        if (other == top) break;
        cutWindow(other);
    }
    for (const RECT& r : rects) result.push_back({r.left, r.top, r.right, r.bottom});
    return result;
}

void InvalidateScreenArea(const RECT& screenArea, HWND uncovering) {
    WindowPtr w = Get(uncovering);
    if (w && w->parent) {
        WindowPtr p = Get(w->parent);
        if (p) {
            RECT origin = ScreenRect(*p);
            InvalidateTree(p, Offset(screenArea, -origin.left, -origin.top), true, true);
        }
        return;
    }
    // Only what no other window covers was uncovered: a window completely
    // under another (the owner under its dialogs) does not repaint.
    std::vector<RECT> exposed{screenArea};
    bool below = !w;
    for (HWND top : std::vector<HWND>(TopLevels())) {
        if (top == uncovering) {
            below = true;
            continue;
        }
        WindowPtr t = Get(top);
        if (!t || !IsEffectivelyVisible(*t)) continue;
        if (below) {
            for (const RECT& r : exposed) {
                RECT part = Intersection(r, t->rect);
                if (!IsEmptyRect(part)) InvalidateTree(t, Offset(part, -t->rect.left, -t->rect.top), true, true);
            }
        }
        Subtract(exposed, t->rect);
        if (exposed.empty()) break;
    }
}

void InvalidateWhole(HWND hwnd) {
    WindowPtr w = Get(hwnd);
    if (w) InvalidateTree(w, {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top}, true, true);
}

}  // namespace user

using namespace user;

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (!hwnd) {
        for (HWND top : std::vector<HWND>(TopLevels())) InvalidateRect(top, nullptr, erase);
        return TRUE;
    }
    WindowPtr w = Get(hwnd);
    if (!w) return FALSE;
    RECT area = rect ? *rect : RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    InvalidateTree(w, area, erase != FALSE, false);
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
    RECT u = w->update;
    RECT v = Intersection(*rect, u);
    if (IsEmptyRect(v)) return TRUE;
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

BOOL WINAPI UpdateWindow(HWND hwnd) {
    WindowPtr w = Get(hwnd);
    if (!w) return FALSE;
    if (w->hasUpdate && IsEffectivelyVisible(*w)) Send(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    WindowPtr w = Get(hwnd);
    if (!w || !ps) return nullptr;
    RECT area = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
    bool erase = w->hasUpdate && w->erase;
    w->hasUpdate = false;  // painting validates the whole area
    w->erase = false;
    *ps = {};
    ps->rcPaint = area;
    ps->hdc = MakeWindowDC(*w, &area);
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

int WINAPI ReleaseDC(HWND, HDC dc) {
    auto it = windowDCs.find(dc);
    if (it == windowDCs.end()) return 0;
    windowDCs.erase(it);
    gdi::DeleteScreenDC(dc);
    return 1;
}
