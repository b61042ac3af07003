// Palette pictures enlarged for the sheet without stair steps.
#include "gdi/pixel_art.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <numeric>
#include <optional>
#include <unordered_set>

namespace gdi {
namespace {

// The most pixels that Scale2x steps (and a joined image) may make: 32 MB;
// and the most that the image may have at its size on the sheet: 128 MB, a
// Letter or A4 sheet at 600 dpi.
constexpr size_t kMostPixels = size_t(1) << 23;
constexpr size_t kMostSheetPixels = size_t(1) << 25;

// A corner whose two edges both run straight for this many of the picture's
// pixels is square, and stays square: a frame's, a box's. Smaller ones (the
// steps of a slope or a curve, a dot) are rounded off.
constexpr int kSquareEdge = 4;

// A positive rational number, in lowest terms; 0 is {0, 1}.
struct Ratio {
    int64_t num = 0, den = 1;
};

Ratio MakeRatio(int64_t num, int64_t den) {
    int64_t g = std::gcd(num, den);
    return {num / g, den / g};
}

// The largest ratio of which both are whole multiples.
Ratio Gcd(Ratio a, Ratio b) {
    if (a.num == 0) return b;
    if (b.num == 0) return a;
    return MakeRatio(std::gcd(a.num * b.den, b.num * a.den), a.den * b.den);
}

bool EnlargedTwiceOrMore(const PrintedImage& image) {
    return image.imageWidth > 0 && image.imageHeight > 0 && image.width >= 2 * image.imageWidth &&
           image.height >= 2 * image.imageHeight;
}

// How many colours the pixels have, counted up to 257.
size_t Colours(const std::vector<uint32_t>& pixels) {
    std::unordered_set<uint32_t> seen;
    for (uint32_t p : pixels) {
        if (seen.insert(p).second && seen.size() > 256) break;
    }
    return seen.size();
}

// The pixels resampled to width x height by nearest neighbour, each
// destination pixel taking the source pixel under its centre.
std::vector<uint32_t> Nearest(const std::vector<uint32_t>& pixels, int width, int height, int toWidth, int toHeight) {
    std::vector<uint32_t> out(size_t(toWidth) * toHeight);
    std::vector<int> columns(static_cast<size_t>(toWidth));
    for (int x = 0; x < toWidth; ++x) columns[size_t(x)] = int((int64_t(2 * x + 1) * width) / (2 * int64_t(toWidth)));
    for (int y = 0; y < toHeight; ++y) {
        const uint32_t* row = pixels.data() + size_t((int64_t(2 * y + 1) * height) / (2 * int64_t(toHeight))) * width;
        uint32_t* to = out.data() + size_t(y) * toWidth;
        for (int x = 0; x < toWidth; ++x) to[x] = row[columns[size_t(x)]];
    }
    return out;
}

// The image enlarged pixel-art-aware: Scale2x steps up to the first power
// of two at least as large as its enlargement (as far as memory allows),
// then nearest neighbour to its size on the sheet, so that the document
// holds it at device resolution and nothing stretches it further (where it
// would be larger than allowed, the steps' result goes, and the printer
// stretches that the last bit).
void Enlarge(PrintedImage& image, const std::atomic<bool>& cancel) {
    if (!EnlargedTwiceOrMore(image)) return;
    size_t colours = Colours(image.pixels);
    if (colours < 2 || colours > 256) return;  // nothing to smooth, or a photograph
    double factor = std::min(double(image.width) / image.imageWidth, double(image.height) / image.imageHeight);
    size_t pixels = image.pixels.size();
    int steps = 0;
    while ((1 << steps) < factor && pixels * 4 <= kMostPixels) {
        ++steps;
        pixels *= 4;
    }
    std::vector<uint32_t> p = image.pixels;
    int w = image.imageWidth, h = image.imageHeight;
    for (int i = 0; i < steps; ++i) {
        if (cancel) return;
        p = Scale2x(p, w, h, kSquareEdge << i);
        w *= 2;
        h *= 2;
    }
    if (cancel) return;
    if (size_t(image.width) * size_t(image.height) <= kMostSheetPixels) {
        p = Nearest(p, w, h, image.width, image.height);
        w = image.width;
        h = image.height;
    }
    image.pixels = std::move(p);
    image.imageWidth = w;
    image.imageHeight = h;
}

// A run of images drawn on one grid of source pixels, painted in their
// order into one image over the rectangle they cover together; none when
// they have no common grid with cells of 2 device pixels or more, or leave
// part of that rectangle uncovered.
std::optional<PrintedImage> Joined(PrintedPage::const_iterator first, PrintedPage::const_iterator last) {
    // The grid's cell in device pixels: every image's pixels and every
    // image's offset from the first are whole numbers of cells.
    Ratio cellX, cellY;
    int left = first->x, top = first->y, right = left, bottom = top;
    for (auto i = first; i != last; ++i) {
        cellX = Gcd(Gcd(cellX, MakeRatio(i->width, i->imageWidth)), {std::abs(int64_t(i->x) - first->x), 1});
        cellY = Gcd(Gcd(cellY, MakeRatio(i->height, i->imageHeight)), {std::abs(int64_t(i->y) - first->y), 1});
        if (cellX.den > (1 << 20) || cellY.den > (1 << 20)) return std::nullopt;
        left = std::min(left, i->x);
        top = std::min(top, i->y);
        right = std::max(right, i->x + i->width);
        bottom = std::max(bottom, i->y + i->height);
    }
    if (cellX.num < 2 * cellX.den || cellY.num < 2 * cellY.den) return std::nullopt;
    auto cellsX = [&](int64_t d) { return int(d * cellX.den / cellX.num); };
    auto cellsY = [&](int64_t d) { return int(d * cellY.den / cellY.num); };
    int w = cellsX(right - left), h = cellsY(bottom - top);
    if (size_t(w) * size_t(h) > kMostPixels) return std::nullopt;
    PrintedImage joined{left, top, right - left, bottom - top, w, h, std::vector<uint32_t>(size_t(w) * h)};
    std::vector<bool> covered(joined.pixels.size());
    for (auto i = first; i != last; ++i) {
        int x0 = cellsX(i->x - left), y0 = cellsY(i->y - top);
        int cw = cellsX(i->width), ch = cellsY(i->height);
        int mx = cw / i->imageWidth, my = ch / i->imageHeight;  // cells per pixel of this image
        for (int y = 0; y < ch; ++y) {
            const uint32_t* from = i->pixels.data() + size_t(y / my) * i->imageWidth;
            size_t to = size_t(y0 + y) * w + x0;
            for (int x = 0; x < cw; ++x) {
                joined.pixels[to + x] = from[x / mx];
                covered[to + x] = true;
            }
        }
    }
    if (std::find(covered.begin(), covered.end(), false) != covered.end()) return std::nullopt;
    return joined;
}

}  // namespace

std::vector<uint32_t> Scale2x(const std::vector<uint32_t>& p, int width, int height, int squareEdge) {
    std::vector<uint32_t> out(size_t(width) * height * 4);
    const size_t outWidth = size_t(width) * 2;
    auto at = [&](int x, int y) {
        return p[size_t(std::clamp(y, 0, height - 1)) * width + std::clamp(x, 0, width - 1)];
    };
    // Whether the corner of pixel (x, y) towards (dx, dy), where `outside`
    // lies on both sides, is square: both its edges go on straight for
    // `squareEdge` pixels.
    auto square = [&](int x, int y, int dx, int dy, uint32_t outside) {
        uint32_t c = at(x, y);
        for (int i = 1; i < squareEdge; ++i) {
            if (at(x - i * dx, y) != c || at(x - i * dx, y + dy) != outside) return false;
            if (at(x, y - i * dy) != c || at(x + dx, y - i * dy) != outside) return false;
        }
        return true;
    };
    for (int y = 0; y < height; ++y) {
        uint32_t* upper = out.data() + size_t(y) * 2 * outWidth;
        uint32_t* lower = upper + outWidth;
        for (int x = 0; x < width; ++x) {
            uint32_t c = at(x, y), t = at(x, y - 1), b = at(x, y + 1), l = at(x - 1, y), r = at(x + 1, y);
            upper[2 * x] = l == t && l != b && t != r && !square(x, y, -1, -1, t) ? t : c;
            upper[2 * x + 1] = t == r && t != l && r != b && !square(x, y, 1, -1, r) ? r : c;
            lower[2 * x] = b == l && b != r && l != t && !square(x, y, -1, 1, l) ? l : c;
            lower[2 * x + 1] = r == b && r != t && b != l && !square(x, y, 1, 1, b) ? b : c;
        }
    }
    return out;
}

PrintedPage EnlargedForSheet(const PrintedPage& page, const std::atomic<bool>& cancel) {
    PrintedPage sheet;
    for (auto i = page.begin(); i != page.end();) {
        auto end = std::find_if_not(i, page.end(), EnlargedTwiceOrMore);
        if (end == i) ++end;
        std::optional<PrintedImage> joined;
        try {
            if (end - i > 1) joined = Joined(i, end);
        } catch (const std::bad_alloc&) {
            // the images go one by one
        }
        std::vector<PrintedImage> run;
        if (joined) {
            run.push_back(std::move(*joined));
        } else {
            run.assign(i, end);
        }
        for (PrintedImage& image : run) {
            try {
                Enlarge(image, cancel);
            } catch (const std::bad_alloc&) {
                // this one goes as it was drawn
            }
            sheet.push_back(std::move(image));
        }
        i = end;
    }
    return sheet;
}

}  // namespace gdi
