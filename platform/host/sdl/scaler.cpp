#include "host/sdl/scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host {
namespace {

// a and b mixed, b weighing w / 256: red and blue in one step, green in another.
inline uint32_t Mix(uint32_t a, uint32_t b, int w) {
    if (w == 0 || a == b) return a;
    uint32_t rb = ((a & 0xFF00FFu) * static_cast<uint32_t>(256 - w) + (b & 0xFF00FFu) * static_cast<uint32_t>(w)) >> 8;
    uint32_t g = ((a & 0x00FF00u) * static_cast<uint32_t>(256 - w) + (b & 0x00FF00u) * static_cast<uint32_t>(w)) >> 8;
    return (rb & 0xFF00FFu) | (g & 0x00FF00u);
}

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

void Scaler::Resize(int displayWidth, int displayHeight) {
    double scale = std::min(static_cast<double>(displayWidth) / kScreenWidth,
                            static_cast<double>(displayHeight) / kScreenHeight);
    width_ = std::max(1, static_cast<int>(std::lround(kScreenWidth * scale)));
    height_ = std::max(1, static_cast<int>(std::lround(kScreenHeight * scale)));
    left_ = (displayWidth - width_) / 2;
    top_ = (displayHeight - height_) / 2;
    columns_ = Axis(kScreenWidth, displayWidth, width_);
    rows_ = Axis(kScreenHeight, displayHeight, height_);
}

// Crisp lines at any scale: the screen enlarged by the whole number at or
// above the scale (each pixel a block), then reduced to the display with
// linear filtering. A display pixel inside a block is that screen pixel;
// only one at a block's edge mixes it with its neighbour. Beyond the
// picture (the bars) the screen's edge pixel goes on.
std::vector<Scaler::Tap> Scaler::Axis(int screenLength, int displayLength, int pictureLength) {
    double scale = static_cast<double>(pictureLength) / screenLength;
    int whole = std::max(1, static_cast<int>(std::ceil(scale - 1e-9)));
    int offset = (displayLength - pictureLength) / 2;
    std::vector<Tap> taps(static_cast<size_t>(std::max(0, displayLength)));
    for (int d = 0; d < displayLength; ++d) {
        double enlarged = (d + 0.5 - offset) / scale * whole - 0.5;  // in the enlarged picture's pixels
        double first = std::floor(enlarged);
        int e = static_cast<int>(first);
        int a = std::clamp(FloorDiv(e, whole), 0, screenLength - 1);
        int b = std::clamp(FloorDiv(e + 1, whole), 0, screenLength - 1);
        int weight = a == b ? 0 : static_cast<int>(std::lround((enlarged - first) * 256));
        if (weight == 0) b = a;
        if (weight == 256) a = b, weight = 0;
        taps[static_cast<size_t>(d)] = {a, b, weight};
    }
    return taps;
}

// The display pixels [from, to) along an axis that use screen pixels [first, end).
void Scaler::Span(const std::vector<Tap>& taps, int first, int end, int& from, int& to) {
    from = to = 0;
    int n = static_cast<int>(taps.size());
    int d = 0;
    while (d < n && !(taps[static_cast<size_t>(d)].a < end && taps[static_cast<size_t>(d)].b >= first)) ++d;
    if (d == n) return;
    from = d;
    to = d + 1;
    for (int i = n - 1; i > d; --i) {
        if (taps[static_cast<size_t>(i)].a < end && taps[static_cast<size_t>(i)].b >= first) {
            to = i + 1;
            break;
        }
    }
}

Rect Scaler::DisplayArea(const Rect& screenArea) const {
    Rect r{};
    if (IsEmpty(screenArea)) return r;
    Span(columns_, screenArea.left, screenArea.right, r.left, r.right);
    Span(rows_, screenArea.top, screenArea.bottom, r.top, r.bottom);
    if (IsEmpty(r)) return {};
    return r;
}

void Scaler::Draw(const uint32_t* screen, const Rect& area, uint32_t* display, int pitch) const {
    if (Width() == kScreenWidth && Height() == kScreenHeight) {  // the screen as it is
        for (int y = area.top; y < area.bottom; ++y)
            std::memcpy(display + static_cast<size_t>(y) * static_cast<size_t>(pitch) + area.left,
                        screen + static_cast<size_t>(y) * kScreenWidth + area.left,
                        static_cast<size_t>(area.right - area.left) * 4);
        return;
    }
    for (int y = area.top; y < area.bottom; ++y) {
        const Tap& row = rows_[static_cast<size_t>(y)];
        const uint32_t* a = screen + static_cast<size_t>(row.a) * kScreenWidth;
        const uint32_t* b = screen + static_cast<size_t>(row.b) * kScreenWidth;
        uint32_t* out = display + static_cast<size_t>(y) * static_cast<size_t>(pitch);
        if (row.weight == 0) {
            for (int x = area.left; x < area.right; ++x) {
                const Tap& column = columns_[static_cast<size_t>(x)];
                out[x] = Mix(a[column.a], a[column.b], column.weight);
            }
        } else {
            for (int x = area.left; x < area.right; ++x) {
                const Tap& column = columns_[static_cast<size_t>(x)];
                out[x] = Mix(Mix(a[column.a], a[column.b], column.weight), Mix(b[column.a], b[column.b], column.weight),
                             row.weight);
            }
        }
    }
}

bool Scaler::ToScreen(int x, int y, int& screenX, int& screenY) const {
    screenX = static_cast<int>(std::floor((x - left_ + 0.5) * kScreenWidth / width_));
    screenY = static_cast<int>(std::floor((y - top_ + 0.5) * kScreenHeight / height_));
    return screenX >= 0 && screenX < kScreenWidth && screenY >= 0 && screenY < kScreenHeight;
}

}  // namespace host
