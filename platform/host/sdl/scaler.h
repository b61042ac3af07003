// How the 800 x 600 screen fills a larger (or smaller) display: scaled to
// fit with its aspect kept and centred, lines kept crisp, and the bars
// beside it continuing the screen's edge. Only what changed is drawn again:
// a screen area maps to the part of the display that shows it.
#pragma once

#include <cstdint>
#include <vector>

#include "host/host.h"

namespace host {

class Scaler {
public:
    // The display's size in pixels (Width, Height); the screen's placement follows.
    void Resize(int displayWidth, int displayHeight);
    int Width() const { return static_cast<int>(columns_.size()); }
    int Height() const { return static_cast<int>(rows_.size()); }

    // The display rectangle whose pixels depend on the screen area (empty
    // if none do), the bars beside it included where it touches the edge.
    Rect DisplayArea(const Rect& screenArea) const;

    // Draws the display pixels of `area` from the screen (0x00RRGGBB,
    // kScreenWidth per row) into `display` (the display's pixel (0, 0),
    // `pitch` pixels per row).
    void Draw(const uint32_t* screen, const Rect& area, uint32_t* display, int pitch) const;

    // The screen point shown at display point (x, y); false in the bars.
    bool ToScreen(int x, int y, int& screenX, int& screenY) const;

private:
    // A display pixel along one axis mixes screen pixels `a` and `b`,
    // `b` weighing `weight` / 256.
    struct Tap {
        int a, b, weight;
    };
    static std::vector<Tap> Axis(int screenLength, int displayLength, int pictureLength);
    static void Span(const std::vector<Tap>& taps, int first, int end, int& from, int& to);

    std::vector<Tap> columns_, rows_;
    int left_ = 0, top_ = 0, width_ = kScreenWidth, height_ = kScreenHeight;  // the picture on the display
};

}  // namespace host
