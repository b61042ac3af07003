// Rectangles and regions of the screen, shared by the device contexts (clip
// rectangles) and the window manager (what of a window is visible, what a
// window uncovered). A rectangle's right and bottom are exclusive.
#pragma once

#include <algorithm>
#include <vector>

#include "host/host.h"

namespace gdi {

using Rect = host::Rect;

inline bool IsEmpty(const Rect& r) { return r.left >= r.right || r.top >= r.bottom; }

inline Rect Intersect(const Rect& a, const Rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// The smallest rectangle around both; an empty one adds nothing.
inline Rect Union(const Rect& a, const Rect& b) {
    if (IsEmpty(a)) return b;
    if (IsEmpty(b)) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// An area as disjoint rectangles, so that nothing drawn piece by piece
// touches a pixel twice.
class Region {
public:
    Region() = default;
    explicit Region(const Rect& r) { Add(r); }

    // Takes `cut` out: every rectangle it meets splits into at most four.
    void Subtract(const Rect& cut);
    // Adds the part of r not yet in the region.
    void Add(const Rect& r);
    // Keeps only what lies inside r.
    void IntersectWith(const Rect& r);

    const std::vector<Rect>& Rects() const { return rects_; }
    bool Empty() const { return rects_.empty(); }

private:
    std::vector<Rect> rects_;
};

}  // namespace gdi
