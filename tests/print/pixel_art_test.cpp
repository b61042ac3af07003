// Palette pictures enlarged for the sheet: only the picture's own colours,
// slopes and curves without stair steps, square corners kept, the places
// and sizes unchanged, and a picture sent in blocks the same as sent whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "gdi/pixel_art.h"

namespace {

using gdi::PrintedImage;
using gdi::PrintedPage;

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0, kRed = 0xE02020, kBlue = 0x2040E0;

PrintedPage Enlarged(const PrintedPage& page) {
    static const std::atomic<bool> goOn{false};
    return gdi::EnlargedForSheet(page, goOn);
}

// A w x h picture from a rule giving each pixel's colour.
template <class Colour>
PrintedImage Picture(int w, int h, Colour colour) {
    PrintedImage image{0, 0, w, h, w, h, std::vector<uint32_t>(size_t(w) * h)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.pixels[size_t(y) * w + x] = colour(x, y);
    return image;
}

// A small colouring page: a frame, a red disc with a black outline, a blue
// triangle, on white.
PrintedImage Page() {
    return Picture(60, 40, [](int x, int y) {
        if (x < 2 || y < 2 || x >= 58 || y >= 38) return kBlack;
        int dx = x - 18, dy = y - 20, d = dx * dx + dy * dy;
        if (d <= 100) return d >= 64 ? kBlack : kRed;
        if (x >= 34 && x < 54 && y >= 8 && y < 32 && x - 34 <= y - 8) return kBlue;
        return kWhite;
    });
}

// What a sheet shows of a page at (0, 0), w x h device pixels: each image
// painted in order, each pixel taking the image pixel under its centre.
std::vector<uint32_t> Sheet(const PrintedPage& page, int w, int h) {
    std::vector<uint32_t> sheet(size_t(w) * h, kWhite);
    for (const PrintedImage& im : page) {
        for (int y = std::max(im.y, 0); y < std::min(im.y + im.height, h); ++y) {
            int64_t sy = (int64_t(2 * (y - im.y) + 1) * im.imageHeight) / (2 * int64_t(im.height));
            for (int x = std::max(im.x, 0); x < std::min(im.x + im.width, w); ++x) {
                int64_t sx = (int64_t(2 * (x - im.x) + 1) * im.imageWidth) / (2 * int64_t(im.width));
                sheet[size_t(y) * w + x] = im.pixels[size_t(sy) * im.imageWidth + sx];
            }
        }
    }
    return sheet;
}

PrintedImage Placed(PrintedImage image, int x, int y, int width, int height) {
    image.x = x;
    image.y = y;
    image.width = width;
    image.height = height;
    return image;
}

// Every enlargement, whole or not, small or as large as memory allows:
// the sheet shows the picture's colours only, at its place, with its frame
// square to the corner pixel.
TEST(PixelArt, KeepsThePicturesColoursPlaceAndCorners) {
    struct Case {
        int x, y, width, height;
    } cases[] = {{0, 0, 120, 80}, {3, 5, 180, 120}, {1, 2, 428, 285}, {0, 0, 960, 640}, {7, 0, 1020, 680}};
    const std::set<uint32_t> own = {kWhite, kBlack, kRed, kBlue};
    for (const Case& c : cases) {
        PrintedPage page = Enlarged({Placed(Page(), c.x, c.y, c.width, c.height)});
        ASSERT_EQ(1u, page.size());
        EXPECT_EQ(c.x, page[0].x);
        EXPECT_EQ(c.y, page[0].y);
        EXPECT_EQ(c.width, page[0].width);
        EXPECT_EQ(c.height, page[0].height);
        EXPECT_NE(60, page[0].imageWidth) << c.width << ": not enlarged here";
        std::vector<uint32_t> sheet = Sheet(page, c.x + c.width, c.y + c.height);
        std::set<uint32_t> shown(sheet.begin(), sheet.end());
        EXPECT_TRUE(std::includes(own.begin(), own.end(), shown.begin(), shown.end())) << c.width;
        int w = c.x + c.width;
        for (auto [x, y] : {std::pair{c.x, c.y}, {w - 1, c.y}, {c.x, c.y + c.height - 1}, {w - 1, c.y + c.height - 1}})
            EXPECT_EQ(kBlack, sheet[size_t(y) * w + x]) << c.width << " corner " << x << ", " << y;
    }
}

// The edge of a slope, enlarged 8 times: nearest neighbour makes steps of
// 8 device pixels; smoothed, the edge moves along in small steps.
TEST(PixelArt, SmoothsSlopes) {
    struct Case {
        int run, rise;       // the edge goes `run` pixels across for `rise` down
        int largestStep;     // at most this many device pixels between rows
    } cases[] = {{1, 1, 2}, {2, 1, 2}, {1, 2, 1}};  // nearest neighbour: 8, 16 and 8
    for (const Case& c : cases) {
        PrintedImage slope = Picture(32, 32, [&](int x, int y) { return x * c.rise < y * c.run ? kBlack : kWhite; });
        PrintedPage page = Enlarged({Placed(slope, 0, 0, 256, 256)});
        std::vector<uint32_t> sheet = Sheet(page, 256, 256);
        int largest = 0, previous = -1;
        for (int y = 24; y < 232; ++y) {
            const uint32_t* row = sheet.data() + size_t(y) * 256;
            int edge = int(std::find(row, row + 256, kWhite) - row);
            if (edge < 24 || edge >= 232) continue;  // away from the picture's edges
            if (previous >= 0) largest = std::max(largest, std::abs(edge - previous));
            previous = edge;
        }
        EXPECT_LE(largest, c.largestStep) << c.run << " across, " << c.rise << " down";
        std::vector<uint32_t> plain = Sheet({Placed(slope, 0, 0, 256, 256)}, 256, 256);
        EXPECT_NE(plain, sheet);
    }
}

// Square corners, outside and in (a frame round white, on white), stay
// square: the sheet is what nearest neighbour gives.
TEST(PixelArt, SquareCornersStaySquare) {
    PrintedImage frame = Placed(Picture(40, 30, [](int x, int y) {
        bool outer = x >= 5 && x < 35 && y >= 5 && y < 25, inner = x >= 8 && x < 32 && y >= 8 && y < 22;
        return outer && !inner ? kBlack : kWhite;
    }), 0, 0, 320, 240);
    EXPECT_EQ(Sheet({frame}, 320, 240), Sheet(Enlarged({frame}), 320, 240));
}

// A picture sent as blocks of 20 x 20 pixels, each enlarged by its own
// copy (Alternate 2), some reduced to fewer pixels where they repeat, and
// some sent twice over one another: the sheet is the picture's, sent whole.
TEST(PixelArt, APictureInBlocksShowsNoSeams) {
    constexpr int kScale = 6;
    PrintedImage whole = Page();
    PrintedPage blocks;
    for (int by = 0; by < 40; by += 20) {
        for (int bx = 0; bx < 60; bx += 20) {
            PrintedImage block = Picture(20, 20, [&](int x, int y) { return whole.pixels[size_t(by + y) * 60 + bx + x]; });
            bool plain = std::all_of(block.pixels.begin(), block.pixels.end(), [&](uint32_t p) { return p == block.pixels[0]; });
            if (plain) block = Picture(1, 1, [&](int, int) { return block.pixels[0]; });
            blocks.push_back(Placed(block, 10 + bx * kScale, 4 + by * kScale, 20 * kScale, 20 * kScale));
        }
    }
    blocks.push_back(blocks[1]);  // again, over what is there already
    PrintedPage fromBlocks = Enlarged(blocks);
    PrintedPage fromWhole = Enlarged({Placed(whole, 10, 4, 60 * kScale, 40 * kScale)});
    EXPECT_EQ(Sheet(fromWhole, 400, 250), Sheet(fromBlocks, 400, 250));
}

// The picture sent as its upper and lower halves, each stretched by a
// factor that is no whole number (Alternate 1): no seam between them either.
TEST(PixelArt, APictureInHalvesShowsNoSeam) {
    PrintedImage whole = Page();
    auto half = [&](int top) {
        return Picture(60, 20, [&](int x, int y) { return whole.pixels[size_t(top + y) * 60 + x]; });
    };
    PrintedPage halves = {Placed(half(0), 3, 2, 143, 47), Placed(half(20), 3, 49, 143, 47)};
    PrintedPage fromHalves = Enlarged(halves);
    PrintedPage fromWhole = Enlarged({Placed(whole, 3, 2, 143, 94)});
    EXPECT_EQ(Sheet(fromWhole, 150, 100), Sheet(fromHalves, 150, 100));
    EXPECT_NE(Sheet(halves, 150, 100), Sheet(fromHalves, 150, 100));  // and smoothed
}

// A photograph (more than 256 colours), and a picture enlarged less than
// twice, go as they were drawn.
TEST(PixelArt, OtherImagesStayAsDrawn) {
    PrintedImage photo = Placed(Picture(40, 40, [](int x, int y) { return uint32_t(x * 40 + y); }), 0, 0, 400, 400);
    PrintedImage small = Placed(Page(), 0, 0, 100, 70);
    for (const PrintedImage& image : {photo, small}) {
        PrintedPage page = Enlarged({image});
        ASSERT_EQ(1u, page.size());
        EXPECT_EQ(image.pixels, page[0].pixels);
    }
}

}  // namespace
