#include "host/sdl/changes.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

constexpr int kBandRows = 8;  // rows compared together
constexpr int kJoinGap = 16;  // unchanged columns between two runs that are sent as one

}  // namespace

std::vector<Rect> TakeChanges(const uint32_t* screen, const Rect& dirty, uint32_t* shown) {
    std::vector<Rect> changes;
    Rect area{std::max(dirty.left, 0), std::max(dirty.top, 0), std::min(dirty.right, kScreenWidth),
              std::min(dirty.bottom, kScreenHeight)};
    if (area.left >= area.right || area.top >= area.bottom) return changes;
    const int width = area.right - area.left;
    std::vector<unsigned char> changedColumn(static_cast<size_t>(width));
    for (int band = area.top; band < area.bottom; band += kBandRows) {
        int end = std::min(band + kBandRows, area.bottom);
        int top = end, bottom = band;
        std::fill(changedColumn.begin(), changedColumn.end(), 0);
        for (int y = band; y < end; ++y) {
            size_t row = static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(area.left);
            const uint32_t* now = screen + row;
            uint32_t* then = shown + row;
            if (std::memcmp(now, then, static_cast<size_t>(width) * 4) == 0) continue;
            top = std::min(top, y);
            bottom = y + 1;
            for (int x = 0; x < width; ++x) changedColumn[static_cast<size_t>(x)] |= now[x] != then[x];
            std::memcpy(then, now, static_cast<size_t>(width) * 4);
        }
        if (top >= bottom) continue;
        int x = 0;
        while (x < width) {
            while (x < width && !changedColumn[static_cast<size_t>(x)]) ++x;
            if (x == width) break;
            int first = x, last = x;  // a run, and the runs close after it
            while (x < width && x - last <= kJoinGap) {
                if (changedColumn[static_cast<size_t>(x)]) last = x;
                ++x;
            }
            changes.push_back({area.left + first, top, area.left + last + 1, bottom});
        }
    }
    return changes;
}

}  // namespace host
