// The scaling of the 800 x 600 screen to a display: what a dirty area redraws
// is what a whole frame shows, lines stay crisp, the bars continue the
// screen's edge and display points map back to the screen.
#include "host/sdl/scaler.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using host::kScreenHeight;
using host::kScreenWidth;
using host::Rect;
using host::Scaler;

struct Display {
    int width, height;
};
// Laptops and monitors parents have, a whole-number scale, and a display smaller than the screen.
const Display kDisplays[] = {{1366, 768}, {1920, 1080}, {2560, 1600}, {3840, 2160}, {1600, 1200}, {1280, 1024},
                             {640, 480}};

std::vector<uint32_t> Noise(unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint32_t> screen(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    for (uint32_t& p : screen) p = random() & 0xFFFFFFu;
    return screen;
}

std::vector<uint32_t> Whole(const Scaler& scaler, const std::vector<uint32_t>& screen) {
    std::vector<uint32_t> display(static_cast<size_t>(scaler.Width()) * scaler.Height(), 0xDEADBEEFu);
    scaler.Draw(screen.data(), scaler.DisplayArea({0, 0, kScreenWidth, kScreenHeight}), display.data(),
                scaler.Width());
    return display;
}

TEST(Scaler, ADirtyAreaRedrawnGivesTheWholeFrame) {
    // Changed areas at the edges, the corners, single pixels and a fill's band.
    const Rect kAreas[] = {{0, 0, 1, 1},     {799, 599, 800, 600}, {0, 0, 800, 600}, {70, 70, 730, 130},
                           {0, 300, 5, 301}, {400, 0, 401, 600},   {795, 10, 800, 20}, {123, 457, 124, 458}};
    for (const Display& d : kDisplays) {
        Scaler scaler;
        scaler.Resize(d.width, d.height);
        std::vector<uint32_t> before = Noise(1), after = before;
        std::vector<uint32_t> shown = Whole(scaler, before);
        std::mt19937 random(2);
        for (const Rect& area : kAreas) {
            for (int y = area.top; y < area.bottom; ++y)
                for (int x = area.left; x < area.right; ++x) after[static_cast<size_t>(y) * kScreenWidth + x] = random() & 0xFFFFFFu;
            scaler.Draw(after.data(), scaler.DisplayArea(area), shown.data(), d.width);
            ASSERT_EQ(shown, Whole(scaler, after)) << d.width << " x " << d.height << ", area " << area.left << ","
                                                   << area.top << " " << area.right << "," << area.bottom;
        }
    }
}

TEST(Scaler, LinesStayCrispAndTheBarsContinueTheEdge) {
    Scaler scaler;
    scaler.Resize(1600, 1200);
    std::vector<uint32_t> screen = Noise(3);
    std::vector<uint32_t> display = Whole(scaler, screen);
    for (int y = 0; y < 1200; ++y)
        for (int x = 0; x < 1600; ++x)
            ASSERT_EQ(display[static_cast<size_t>(y) * 1600 + x], screen[static_cast<size_t>(y / 2) * kScreenWidth + x / 2]);

    // At the scales of laptops and monitors an edge between two screen
    // pixels stays one display pixel wide: a line is as sharp as the
    // display can draw it (a linear enlargement smears it over two or three).
    std::vector<uint32_t> stripes(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    for (size_t i = 0; i < stripes.size(); ++i) stripes[i] = (i % kScreenWidth / 3) % 2 ? 0xFFFFFFu : 0;
    for (const Display& d : kDisplays) {
        if (d.width < kScreenWidth) continue;
        scaler.Resize(d.width, d.height);
        display = Whole(scaler, stripes);
        const uint32_t* row = &display[static_cast<size_t>(d.height / 2) * d.width];
        for (int x = 1; x < d.width; ++x) {
            bool mixed = row[x] != 0 && row[x] != 0xFFFFFFu, before = row[x - 1] != 0 && row[x - 1] != 0xFFFFFFu;
            ASSERT_FALSE(mixed && before) << "two mixed pixels in a row at " << x << " on " << d.width << " x " << d.height;
        }
    }

    scaler.Resize(1920, 1080);
    display = Whole(scaler, screen);
    // The bars: each row goes on in the colour the edge shows in that row.
    for (int y = 0; y < 1080; ++y) {
        const uint32_t* row = &display[static_cast<size_t>(y) * 1920];
        for (int x = 0; x < 240; ++x) ASSERT_EQ(row[x], row[240]) << "left bar at " << x << "," << y;
        for (int x = 1680; x < 1920; ++x) ASSERT_EQ(row[x], row[1679]) << "right bar at " << x << "," << y;
    }
}

TEST(Scaler, DisplayPointsMapToTheScreenAndTheBarsToNone) {
    struct Case {
        Display display;
        int x, y;
        bool onScreen;
        int screenX, screenY;
    };
    const Case kCases[] = {
        {{1920, 1080}, 240, 0, true, 0, 0},         {{1920, 1080}, 1679, 1079, true, 799, 599},
        {{1920, 1080}, 240 + 720, 792, true, 400, 440}, {{1920, 1080}, 239, 500, false, -1, 0},
        {{1920, 1080}, 1680, 500, false, 800, 0},   {{1280, 1024}, 640, 32, true, 400, 0},
        {{1280, 1024}, 640, 31, false, 400, -1},    {{800, 600}, 799, 599, true, 799, 599},
    };
    for (const Case& c : kCases) {
        Scaler scaler;
        scaler.Resize(c.display.width, c.display.height);
        int sx, sy;
        EXPECT_EQ(scaler.ToScreen(c.x, c.y, sx, sy), c.onScreen) << c.x << "," << c.y;
        if (c.onScreen) EXPECT_EQ(sx * 10000 + sy, c.screenX * 10000 + c.screenY) << c.x << "," << c.y;
        else EXPECT_TRUE(sx == c.screenX || sy == c.screenY) << c.x << "," << c.y << " -> " << sx << "," << sy;
    }
}

}  // namespace
