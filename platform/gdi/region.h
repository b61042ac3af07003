// Regions of the screen, shared by the device contexts (clip rectangles) and
// the window manager (what of a window is visible, what a window uncovered).
// Their rectangles are the platform's one kind (host/rect.h).
#pragma once

#include <vector>

#include "host/rect.h"

namespace gdi {

using host::Rect;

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
