// Regions as the window manager and the device contexts use them: after any
// mix of adding, subtracting and intersecting, the rectangles are disjoint
// and cover exactly the pixels a plain pixel set says they should.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "gdi/region.h"

namespace {

using gdi::Rect;
using Pixels = std::set<std::pair<int, int>>;

Pixels Of(const Rect& r) {
    Pixels p;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) p.insert({x, y});
    return p;
}

// Every pixel once: the rectangles do not overlap.
Pixels Covered(const gdi::Region& region) {
    Pixels p;
    for (const Rect& r : region.Rects()) {
        EXPECT_FALSE(host::IsEmpty(r));
        for (auto px : Of(r)) EXPECT_TRUE(p.insert(px).second) << "overlap at " << px.first << "," << px.second;
    }
    return p;
}

enum class Op { Add, Subtract, Intersect };

struct Step {
    Op op;
    Rect r;
};

TEST(Region, StaysDisjointAndExact) {
    const std::vector<std::vector<Step>> cases = {
        {{Op::Add, {0, 0, 10, 10}}, {Op::Subtract, {3, 3, 6, 6}}},                 // a hole in the middle
        {{Op::Add, {0, 0, 10, 10}}, {Op::Subtract, {-5, -5, 20, 4}}},              // a strip off the top
        {{Op::Add, {0, 0, 10, 10}}, {Op::Subtract, {0, 0, 10, 10}}},               // nothing left
        {{Op::Add, {0, 0, 6, 6}}, {Op::Add, {3, 3, 9, 9}}, {Op::Add, {0, 0, 2, 2}}},  // overlapping unions
        {{Op::Add, {0, 0, 10, 10}}, {Op::Subtract, {2, 0, 4, 10}}, {Op::Add, {1, 1, 5, 5}},
         {Op::Intersect, {0, 2, 10, 8}}},
        {{Op::Add, {5, 5, 5, 9}}, {Op::Add, {0, 0, 3, 3}}, {Op::Subtract, {7, 7, 9, 9}}},  // empty and far cuts
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        gdi::Region region;
        Pixels expected;
        for (const Step& s : cases[i]) {
            Pixels r = Of(s.r);
            switch (s.op) {
            case Op::Add:
                region.Add(s.r);
                expected.insert(r.begin(), r.end());
                break;
            case Op::Subtract:
                region.Subtract(s.r);
                for (auto px : r) expected.erase(px);
                break;
            case Op::Intersect: {
                region.IntersectWith(s.r);
                Pixels kept;
                for (auto px : expected)
                    if (r.count(px)) kept.insert(px);
                expected.swap(kept);
                break;
            }
            }
        }
        EXPECT_EQ(Covered(region), expected) << "case " << i;
        EXPECT_EQ(region.Empty(), expected.empty()) << "case " << i;
    }
}

}  // namespace
