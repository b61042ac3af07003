/*
 * Keeps a region's rectangles disjoint: Add first cuts everything already held out of the newcomer
 * and appends only what remains, while Subtract and IntersectWith rebuild the list from pieces of
 * the old rectangles.
 */
#include "gdi/region.h"

namespace gdi {

void Region::Subtract(const Rect& cut) {
    std::vector<Rect> out;
    for (const Rect& r : rects_)
        for (const Rect& piece : host::Subtract(r, cut)) out.push_back(piece);
    rects_.swap(out);
}

void Region::Add(const Rect& r) {
    if (IsEmpty(r)) return;
    Region fresh;
    fresh.rects_.push_back(r);
    for (const Rect& taken : rects_) fresh.Subtract(taken);
    rects_.insert(rects_.end(), fresh.rects_.begin(), fresh.rects_.end());
}

void Region::IntersectWith(const Rect& r) {
    std::vector<Rect> out;
    for (const Rect& piece : rects_)
        if (Rect common = Intersect(piece, r); !IsEmpty(common)) out.push_back(common);
    rects_.swap(out);
}

}  // namespace gdi
