// A small antialiased painter for the pictures the window manager draws
// itself (system icons, radio buttons, the message box panel): shapes are
// sampled 4 x 4 times per pixel into straight 0xAARRGGBB pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace user {

class Canvas {
public:
    Canvas(int width, int height, uint32_t fill = 0);
    Canvas(int width, int height, std::vector<uint32_t> pixels);  // width x height pixels to paint over

    int Width() const { return width_; }
    int Height() const { return height_; }
    const uint32_t* Pixels() const { return pixels_.data(); }
    const std::vector<uint32_t>& Vector() const { return pixels_; }

    // Paints `argb` wherever inside(x, y) holds, x and y in pixel units
    // (pixel (i, j) covers [i, i + 1) x [j, j + 1)).
    void Fill(const std::function<bool(float, float)>& inside, uint32_t argb);
    // The same, looking only at the pixels that meet the box.
    void Fill(const std::function<bool(float, float)>& inside, uint32_t argb, float left, float top,
              float right, float bottom);

    void Circle(float cx, float cy, float radius, uint32_t argb);
    void Ring(float cx, float cy, float radius, float width, uint32_t argb);
    void RoundRect(float left, float top, float right, float bottom, float radius, uint32_t argb);
    // A thick line segment with round ends.
    void Stroke(float x0, float y0, float x1, float y1, float width, uint32_t argb);
    void Triangle(float x0, float y0, float x1, float y1, float x2, float y2, uint32_t argb);

private:
    void Blend(int x, int y, uint32_t argb, float coverage);

    int width_, height_;
    std::vector<uint32_t> pixels_;
};

bool InsideRoundRect(float x, float y, float left, float top, float right, float bottom, float radius);

}  // namespace user
