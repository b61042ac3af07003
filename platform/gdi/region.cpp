#include "gdi/region.h"

namespace gdi {

void Region::Subtract(const Rect& cut) {
    std::vector<Rect> out;
    for (const Rect& r : rects_) {
        Rect common = Intersect(r, cut);
        if (IsEmpty(common)) {
            out.push_back(r);
            continue;
        }
        if (r.top < common.top) out.push_back({r.left, r.top, r.right, common.top});
        if (common.bottom < r.bottom) out.push_back({r.left, common.bottom, r.right, r.bottom});
        if (r.left < common.left) out.push_back({r.left, common.top, common.left, common.bottom});
        if (common.right < r.right) out.push_back({common.right, common.top, r.right, common.bottom});
    }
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
