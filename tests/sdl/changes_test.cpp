// What of a redrawn area the host sends: every changed pixel, the screen as
// shown brought up to date, and for a growing shape its edge, not all of it.
#include "host/sdl/changes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using host::kScreenHeight;
using host::kScreenWidth;
using host::Rect;

// Right and bottom are exclusive, so a rectangle from 0 to 1 covers only pixel 0.
bool Covered(const std::vector<Rect>& rects, int x, int y) {
    for (const Rect& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

TEST(Changes, CoverEveryChangedPixelAndOnlyTheEdgeOfAGrowingDiamond) {
    // Both start out equal, so the first call has only the first diamond to report.
    std::vector<uint32_t> screen(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0xEFEFEFu), shown = screen;
    const Rect page{70, 70, 730, 530};
    // The farthest page corner is 330 + 230 = 560 from the centre, so reach 576 fills the page and
    // the last round, 672, changes nothing.
    for (int reach = 96; reach < 700; reach += 96) {
        // Kept because TakeChanges brings shown up to date, after which the old pixels are gone.
        std::vector<uint32_t> before = shown;
        for (int y = page.top; y < page.bottom; ++y)
            for (int x = page.left; x < page.right; ++x)
                if (std::abs(x - 400) + std::abs(y - 300) < reach) screen[static_cast<size_t>(y) * kScreenWidth + x] = 0xD03020u;
        std::vector<Rect> changes = host::TakeChanges(screen.data(), page, shown.data());
        long long sent = 0;
        for (const Rect& r : changes) {
            EXPECT_TRUE(r.left >= page.left && r.right <= page.right && r.top >= page.top && r.bottom <= page.bottom);
            // Overlapping rectangles count twice, as they would be sent twice.
            sent += static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
        }
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x) {
                size_t i = static_cast<size_t>(y) * kScreenWidth + x;
                if (before[i] != screen[i]) {
                    ASSERT_TRUE(Covered(changes, x, y)) << x << "," << y << " reach " << reach;
                }
            }
        // The next round compares against shown, so it must match exactly.
        ASSERT_EQ(shown, screen);
        EXPECT_LT(sent, 660LL * 460 / 2) << "the diamond's edge, not the page, reach " << reach;
    }
    EXPECT_TRUE(host::TakeChanges(screen.data(), page, shown.data()).empty()) << "nothing changed, nothing sent";
    // The right edge of 0 is exclusive, so no screen column lies inside.
    EXPECT_TRUE(host::TakeChanges(screen.data(), {-5, -5, 0, 900}, shown.data()).empty()) << "an area off the screen";
}

}  // namespace
