/*
 * Paints filled shapes by asking, for points spread over a pixel, whether they lie inside the
 * shape, and turns the share of hits into a coverage between 0 and 1. Circle, Ring, Stroke and
 * Triangle hand Fill an inside test and a box around the shape, while RoundRect runs its own loop.
 * Both loops cut the box to the canvas before they call Blend, which does no bounds check itself.
 * Blend mixes the colour into what is already there, so later shapes lie over earlier ones.
 */
#include "user/raster.h"

#include <algorithm>
#include <cmath>

namespace user {
namespace {

// Samples along one side of a pixel: 16 in all, so sampled coverage moves in steps of 1/16.
constexpr int kSamples = 4;

float Channel(uint32_t argb, int shift) { return static_cast<float>((argb >> shift) & 0xFF); }

}  // namespace

Canvas::Canvas(int width, int height, uint32_t fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

Canvas::Canvas(int width, int height, std::vector<uint32_t> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {}

// Source-over on straight alpha; x and y must be on the canvas. Opaque black at coverage 0.5 over
// 0xFFFFFFFF gives a = 0.5, oa = 1 and 127.5 per channel, rounded to 0xFF808080.
void Canvas::Blend(int x, int y, uint32_t argb, float coverage) {
    float a = Channel(argb, 24) / 255.0f * coverage;
    // Leaving here also keeps oa above zero for the division in mix.
    if (a <= 0) return;
    uint32_t& dst = pixels_[static_cast<size_t>(y) * width_ + x];
    float da = Channel(dst, 24) / 255.0f;
    float oa = a + da * (1 - a);
    auto mix = [&](int shift) {
        // Dividing by oa takes the alpha weight out again: over an empty pixel da is 0, so the
        // colour stays that of argb and the alpha alone carries the coverage.
        float c = (Channel(argb, shift) * a + Channel(dst, shift) * da * (1 - a)) / oa;
        return static_cast<uint32_t>(std::lround(std::clamp(c, 0.0f, 255.0f))) << shift;
    };
    dst = (static_cast<uint32_t>(std::lround(oa * 255)) << 24) | mix(16) | mix(8) | mix(0);
}

void Canvas::Fill(const std::function<bool(float, float)>& inside, uint32_t argb) {
    Fill(inside, argb, 0, 0, static_cast<float>(width_), static_cast<float>(height_));
}

void Canvas::Fill(const std::function<bool(float, float)>& inside, uint32_t argb, float left, float top,
                  float right, float bottom) {
    // The box grows to whole pixels, so left 2.3 and right 5.1 give columns 2 to 5. It must
    // enclose the shape, as points outside it are not asked about.
    int x0 = std::max(0, static_cast<int>(std::floor(left))), y0 = std::max(0, static_cast<int>(std::floor(top)));
    int x1 = std::min(width_, static_cast<int>(std::ceil(right)));
    int y1 = std::min(height_, static_cast<int>(std::ceil(bottom)));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            int hits = 0;
            // The points sit in the middle of their cells, at 0.125, 0.375, 0.625 and 0.875 of the
            // pixel.
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                    hits += inside(x + (sx + 0.5f) / kSamples, y + (sy + 0.5f) / kSamples) ? 1 : 0;
            if (hits) Blend(x, y, argb, static_cast<float>(hits) / (kSamples * kSamples));
        }
    }
}

void Canvas::Circle(float cx, float cy, float radius, uint32_t argb) {
    Fill([=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius; }, argb,
         cx - radius, cy - radius, cx + radius, cy + radius);
}

void Canvas::Ring(float cx, float cy, float radius, float width, uint32_t argb) {
    // The radius is the outer edge and the width grows inwards: radius 8 and width 2 paint
    // distances above 6 and up to 8.
    float inner = radius - width;
    Fill([=](float x, float y) {
        float d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return d <= radius * radius && d > inner * inner;
    }, argb, cx - radius, cy - radius, cx + radius, cy + radius);
}

bool InsideRoundRect(float x, float y, float left, float top, float right, float bottom, float radius) {
    if (x < left || x >= right || y < top || y >= bottom) return false;
    // The nearest point of the rectangle shrunk by the radius. With a 10 x 10 box and radius 3,
    // (1, 1) is measured from (3, 3): 4 + 4 <= 9, inside; (0.5, 0.5) gives 12.5, outside. The
    // radius may be at most half the shorter side, or clamp gets crossed bounds.
    float cx = std::clamp(x, left + radius, right - radius);
    float cy = std::clamp(y, top + radius, bottom - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

void Canvas::RoundRect(float left, float top, float right, float bottom, float radius, uint32_t argb) {
    // Only the pixels near the rounded corners need sampling; elsewhere the
    // coverage is the pixel's overlap with the straight rectangle.
    auto overlap = [](float a0, float a1, float b0, float b1) { return std::max(0.0f, std::min(a1, b1) - std::max(a0, b0)); };
    int x0 = std::max(0, static_cast<int>(std::floor(left))), y0 = std::max(0, static_cast<int>(std::floor(top)));
    int x1 = std::min(width_, static_cast<int>(std::ceil(right)));
    int y1 = std::min(height_, static_cast<int>(std::ceil(bottom)));
    for (int y = y0; y < y1; ++y) {
        bool cornerRow = y < top + radius || y + 1 > bottom - radius;
        for (int x = x0; x < x1; ++x) {
            float coverage;
            if (cornerRow && (x < left + radius || x + 1 > right - radius)) {
                int hits = 0;
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx)
                        hits += InsideRoundRect(x + (sx + 0.5f) / kSamples, y + (sy + 0.5f) / kSamples, left, top,
                                                right, bottom, radius);
                coverage = static_cast<float>(hits) / (kSamples * kSamples);
            } else {
                // Exact here: with left at 2.25, column 2 is covered 0.75 of its width.
                coverage = overlap(x, x + 1.0f, left, right) * overlap(y, y + 1.0f, top, bottom);
            }
            if (coverage > 0) Blend(x, y, argb, coverage);
        }
    }
}

void Canvas::Stroke(float x0, float y0, float x1, float y1, float width, uint32_t argb) {
    float dx = x1 - x0, dy = y1 - y0;
    float length2 = dx * dx + dy * dy;
    float half = width / 2;
    Fill([=](float x, float y) {
        // Clamping t to the ends of the segment is what makes them round; a segment of no length
        // becomes a dot.
        float t = length2 > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / length2, 0.0f, 1.0f) : 0.0f;
        float px = x0 + t * dx - x, py = y0 + t * dy - y;
        return px * px + py * py <= half * half;
    }, argb, std::min(x0, x1) - half, std::min(y0, y1) - half, std::max(x0, x1) + half, std::max(y0, y1) + half);
}

void Canvas::Triangle(float x0, float y0, float x1, float y1, float x2, float y2, uint32_t argb) {
    auto side = [](float ax, float ay, float bx, float by, float x, float y) {
        return (bx - ax) * (y - ay) - (by - ay) * (x - ax);
    };
    Fill([=](float x, float y) {
        float a = side(x0, y0, x1, y1, x, y), b = side(x1, y1, x2, y2, x, y), c = side(x2, y2, x0, y0, x, y);
        // Accepts both corner orders, since the three signs flip together when the order is
        // reversed.
        return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
    }, argb, std::min({x0, x1, x2}), std::min({y0, y1, y2}), std::max({x0, x1, x2}), std::max({y0, y1, y2}));
}

}  // namespace user
