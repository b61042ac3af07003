/*
 * Cuts one rectangle out of another by clipping the cut to it and slicing off what remains around.
 */
#include "host/rect.h"

namespace host {

Pieces Subtract(const Rect& r, const Rect& cut) {
    Pieces out;
    if (IsEmpty(r)) return out;
    Rect common = Intersect(r, cut);
    if (IsEmpty(common)) {
        out.at[out.count++] = r;
        return out;
    }
    // Since common lies within r, each strip has area: {0, 0, 10, 10} less {2, 2, 5, 5} gives {0,
    // 2, 2, 5} on the left.
    if (r.top < common.top) out.at[out.count++] = {r.left, r.top, r.right, common.top};
    if (common.bottom < r.bottom) out.at[out.count++] = {r.left, common.bottom, r.right, r.bottom};
    if (r.left < common.left) out.at[out.count++] = {r.left, common.top, common.left, common.bottom};
    if (common.right < r.right) out.at[out.count++] = {common.right, common.top, r.right, common.bottom};
    return out;
}

}  // namespace host
