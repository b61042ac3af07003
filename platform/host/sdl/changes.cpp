/*
 * Finds where the screen differs from the copy last shown, in bands of rows and chunks of columns.
 * Each band marks its changed chunks while bringing its rows of the copy up to date. Runs of
 * marked chunks then become rectangles, or lengthen one from above.
 */
#include "host/sdl/changes.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

constexpr int kBandRows = 8;  // rows compared together
constexpr int kChunk = 16;    // columns compared together; a run of unchanged chunks parts two rectangles

}  // namespace

std::vector<Rect> TakeChanges(const uint32_t* screen, const Rect& dirty, uint32_t* shown) {
    std::vector<Rect> changes;
    Rect area = Intersect(dirty, {0, 0, kScreenWidth, kScreenHeight});
    if (IsEmpty(area)) return changes;
    const int width = area.right - area.left;
    const int chunks = (width + kChunk - 1) / kChunk;
    std::vector<unsigned char> changed(static_cast<size_t>(chunks));
    for (int band = area.top; band < area.bottom; band += kBandRows) {
        int end = std::min(band + kBandRows, area.bottom);
        // Starts inverted, so a band without a changed row keeps top >= bottom and yields nothing.
        int top = end, bottom = band;
        std::fill(changed.begin(), changed.end(), 0);
        for (int y = band; y < end; ++y) {
            size_t row = static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(area.left);
            const uint32_t* now = screen + row;
            uint32_t* then = shown + row;
            if (std::memcmp(now, then, static_cast<size_t>(width) * 4) == 0) continue;
            top = std::min(top, y);
            bottom = y + 1;
            for (int c = 0; c < chunks; ++c) {
                int x = c * kChunk, n = std::min(kChunk, width - x);
                if (!changed[static_cast<size_t>(c)] && std::memcmp(now + x, then + x, static_cast<size_t>(n) * 4) != 0)
                    changed[static_cast<size_t>(c)] = 1;
            }
            // Must follow the chunk comparison: copying first would hide the differences.
            std::memcpy(then, now, static_cast<size_t>(width) * 4);
        }
        if (top >= bottom) continue;
        for (int c = 0; c < chunks;) {
            if (!changed[static_cast<size_t>(c)]) {
                ++c;
                continue;
            }
            int first = c;
            while (c < chunks && changed[static_cast<size_t>(c)]) ++c;
            // Chunks count from area.left and the last may be narrower: for columns 10 to 50,
            // chunk 2 starts at 42 and is cut at 50, not 58.
            Rect run{area.left + first * kChunk, top, std::min(area.left + c * kChunk, area.right), bottom};
            // The same columns as a run of the band above, right below it: one rectangle.
            auto above = std::find_if(changes.begin(), changes.end(), [&](const Rect& r) {
                // As top and bottom are trimmed to changed rows, this holds only if the change
                // above reached its band's last row and this one starts on its first.
                return r.bottom == run.top && r.left == run.left && r.right == run.right;
            });
            if (above != changes.end()) above->bottom = run.bottom;
            else changes.push_back(run);
        }
    }
    return changes;
}

}  // namespace host
