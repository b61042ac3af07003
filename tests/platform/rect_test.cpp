// The platform's one rectangle and the regions made of it. The rectangle's
// operations on empty rectangles and ones that only touch; a subtraction's
// pieces, and a region after any mix of adding, subtracting and intersecting,
// are disjoint and cover exactly the pixels a plain pixel set says they should.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <utility>
#include <vector>

#include "gdi/region.h"

namespace host {
void PrintTo(const Rect& r, std::ostream* os) { *os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}"; }
}  // namespace host

namespace {

using host::Rect;
using Pixels = std::set<std::pair<int, int>>;

Pixels Of(const Rect& r) {
    Pixels p;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) p.insert({x, y});
    return p;
}

// Every pixel once: the rectangles do not overlap, and none is empty.
template <class Rects>
Pixels Covered(const Rects& rects) {
    Pixels p;
    for (const Rect& r : rects) {
        EXPECT_FALSE(host::IsEmpty(r));
        for (auto px : Of(r)) EXPECT_TRUE(p.insert(px).second) << "overlap at " << px.first << "," << px.second;
    }
    return p;
}

constexpr Rect kNone{0, 0, 0, 0};

TEST(Rect, IntersectAndUnion) {
    struct Case {
        const char* what;
        Rect a, b, intersection, union_;
    };
    const std::vector<Case> cases = {
        {"overlapping", {0, 0, 4, 4}, {2, 1, 6, 3}, {2, 1, 4, 3}, {0, 0, 6, 4}},
        {"one inside the other", {0, 0, 9, 9}, {2, 2, 3, 3}, {2, 2, 3, 3}, {0, 0, 9, 9}},
        {"apart", {0, 0, 2, 2}, {5, 5, 6, 6}, kNone, {0, 0, 6, 6}},
        {"touching at an edge", {0, 0, 2, 2}, {2, 0, 4, 2}, kNone, {0, 0, 4, 2}},
        {"touching at a corner", {0, 0, 2, 2}, {2, 2, 4, 4}, kNone, {0, 0, 4, 4}},
        {"an empty one far away", {3, 3, 3, 9}, {1, 1, 2, 2}, kNone, {1, 1, 2, 2}},
        {"an empty one inside", {0, 0, 9, 9}, {4, 4, 4, 4}, kNone, {0, 0, 9, 9}},
        {"an inverted one", {8, 8, 2, 2}, {0, 0, 4, 4}, kNone, {0, 0, 4, 4}},
        {"both empty", {5, 5, 5, 6}, {7, 7, 1, 1}, kNone, kNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::Intersect(c.a, c.b), c.intersection) << c.what;
        EXPECT_EQ(host::Intersect(c.b, c.a), c.intersection) << c.what;
        EXPECT_EQ(host::Union(c.a, c.b), c.union_) << c.what;
        EXPECT_EQ(host::Union(c.b, c.a), c.union_) << c.what;
    }
}

TEST(Rect, EmptyContainsAndOffset) {
    EXPECT_TRUE(host::IsEmpty({2, 0, 2, 5}));
    EXPECT_TRUE(host::IsEmpty({0, 3, 5, 2}));
    EXPECT_FALSE(host::IsEmpty({0, 0, 1, 1}));
    const Rect r{1, 2, 4, 6};
    EXPECT_TRUE(host::Contains(r, 1, 2));
    EXPECT_TRUE(host::Contains(r, 3, 5));
    EXPECT_FALSE(host::Contains(r, 4, 3));  // right and bottom are outside
    EXPECT_FALSE(host::Contains(r, 2, 6));
    EXPECT_FALSE(host::Contains({3, 3, 3, 3}, 3, 3));
    EXPECT_EQ(host::Offset(r, -1, 3), (Rect{0, 5, 3, 9}));
}

TEST(Rect, SubtractLeavesDisjointPiecesCoveringTheDifference) {
    const Rect r{0, 0, 10, 10};
    const std::vector<Rect> cuts = {
        {3, 3, 6, 6},      // a hole: four pieces
        {-5, -5, 20, 4},   // a strip off the top
        {0, 0, 10, 10},    // all of it
        {-1, -1, 11, 11},  // more than all of it
        {10, 0, 12, 10},   // touching the right edge: nothing goes
        {4, -2, 6, 12},    // a column through it
        {8, 8, 20, 20},    // a corner
        {5, 5, 5, 8},      // empty
    };
    for (const Rect& cut : cuts) {
        Pixels expected = Of(r);
        for (auto px : Of(cut)) expected.erase(px);
        host::Pieces pieces = host::Subtract(r, cut);
        EXPECT_LE(pieces.count, 4);
        EXPECT_EQ(Covered(pieces), expected) << ::testing::PrintToString(cut);
    }
    EXPECT_EQ(host::Subtract({4, 4, 2, 2}, {0, 0, 1, 1}).count, 0);  // nothing from nothing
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
        EXPECT_EQ(Covered(region.Rects()), expected) << "case " << i;
        EXPECT_EQ(region.Empty(), expected.empty()) << "case " << i;
    }
}

}  // namespace
