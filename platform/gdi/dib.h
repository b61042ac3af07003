// Device-independent bitmaps: reading rows of packed pixel data and their
// colour tables as 0x00RRGGBB.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace gdi {

class DibRows {
public:
    // Describes the DIB `info` whose scan lines firstScan .. firstScan + scanCount - 1
    // (in storage order) are at `bits`. False for what cannot be drawn: not
    // BI_RGB, a depth other than 1, 4, 8, 24 or 32, or colours other than
    // DIB_RGB_COLORS.
    bool Open(const BITMAPINFO* info, const void* bits, UINT usage, int firstScan, int scanCount);

    int Width() const { return width_; }
    int Height() const { return height_; }

    // The top row, counted from the top, of a source rectangle whose y and
    // height are given in DIB coordinates (origin at the lower left of a
    // bottom-up DIB, at the upper left of a top-down one).
    int TopOf(int y, int height) const { return topDown_ ? y : height_ - y - height; }

    // The rows present in memory, counted from the top of the image: [FirstRow, EndRow).
    int FirstRow() const { return firstRow_; }
    int EndRow() const { return endRow_; }

    // Converts `count` pixels of row y (from the top; present in memory) from
    // column x on into `out`, and returns `out`.
    const uint32_t* Row(int y, int x, int count, uint32_t* out) const;

    // Bytes per stored row (rows are padded to 32 bits).
    static size_t Stride(int width, int bitCount) { return (size_t(width) * bitCount + 31) / 32 * 4; }

    // Entries of the colour table that follows the header.
    static unsigned ColourCount(const BITMAPINFOHEADER& h);

private:
    const uint8_t* bits_ = nullptr;
    int width_ = 0, height_ = 0, bitCount_ = 0;
    size_t stride_ = 0;
    bool topDown_ = false;
    int firstScan_ = 0;
    int firstRow_ = 0, endRow_ = 0;
    uint32_t palette_[256] = {};
};

}  // namespace gdi
