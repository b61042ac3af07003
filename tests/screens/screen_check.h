// Comparing what the headless host shows with the pictures it should show.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testing/headless.h"
#include "tests/screens/bitmap_file.h"

namespace screens_test {

struct Area {
    int x, y, cx, cy;
    bool Contains(int px, int py) const { return px >= x && px < x + cx && py >= y && py < y + cy; }
};

// Counts the pixels of the screen area (x, y, cx, cy) that differ from the
// picture's area starting at (xSrc, ySrc), skipping the holes.
inline int CountDifferences(const std::vector<uint32_t>& screen, int x, int y, int cx, int cy,
                            const Picture& pic, int xSrc, int ySrc,
                            const std::vector<Area>& holes = {}) {
    int nDiffer = 0;
    for (int dy = 0; dy < cy; dy++) {
        for (int dx = 0; dx < cx; dx++) {
            bool bHole = false;
            for (const Area& hole : holes)
                bHole = bHole || hole.Contains(x + dx, y + dy);
            if (!bHole && screen[size_t(y + dy) * 800 + x + dx] != pic.At(xSrc + dx, ySrc + dy))
                nDiffer++;
        }
    }
    return nDiffer;
}

// The whole picture (or its top-left cx x cy) stands at (x, y).
inline ::testing::AssertionResult ShowsPicture(const std::vector<uint32_t>& screen, int x, int y,
                                               const Picture& pic, int xSrc = 0, int ySrc = 0,
                                               int cx = -1, int cy = -1,
                                               const std::vector<Area>& holes = {}) {
    if (cx < 0)
        cx = pic.nWidth - xSrc;
    if (cy < 0)
        cy = pic.nHeight - ySrc;
    const int nDiffer = CountDifferences(screen, x, y, cx, cy, pic, xSrc, ySrc, holes);
    if (nDiffer == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << nDiffer << " of " << cx * cy << " pixels differ at ("
                                         << x << ", " << y << ")";
}

}  // namespace screens_test
