// The one rectangle of the platform: screen areas, clip rectangles, window
// rectangles. Right and bottom are exclusive, so a rectangle is empty when it
// has no width or no height. The API's own RECT is converted to and from this
// at the API's edge only.
#pragma once

#include <algorithm>

namespace host {

struct Rect {
    int left, top, right, bottom;  // right and bottom exclusive

    bool operator==(const Rect&) const = default;
};

inline bool IsEmpty(const Rect& r) { return r.left >= r.right || r.top >= r.bottom; }

inline bool Contains(const Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

inline Rect Offset(const Rect& r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// What both cover; {0, 0, 0, 0} when that is nothing (either is empty or
// they do not overlap, or only touch at an edge).
inline Rect Intersect(const Rect& a, const Rect& b) {
    Rect common{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
    return IsEmpty(common) ? Rect{} : common;
}

// The smallest rectangle around both. An empty rectangle adds nothing,
// wherever it lies: it is the identity of union, and the union of two empty ones
// is {0, 0, 0, 0}.
inline Rect Union(const Rect& a, const Rect& b) {
    if (IsEmpty(a)) return IsEmpty(b) ? Rect{} : b;
    if (IsEmpty(b)) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// r less `cut`, as at most four disjoint rectangles that cover exactly what of
// r lies outside cut: the bands above and below the cut, full width, then the
// pieces left and right of it.
struct Pieces {
    Rect at[4];
    int count = 0;
    const Rect* begin() const { return at; }
    const Rect* end() const { return at + count; }
};
Pieces Subtract(const Rect& r, const Rect& cut);

}  // namespace host
