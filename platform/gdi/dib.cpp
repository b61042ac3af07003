// Reading DIB rows, and making bitmaps from packed DIBs.
#include "gdi/dib.h"

#include <algorithm>

#include "gdi/gdi_internal.h"
#include "gdi/objects.h"

namespace gdi {

// With 4 bits per pixel, biClrUsed 0 means the full 16 entries, and 20 is cut to 16. The cap keeps
// Open within its 256 palette entries. Deeper images may carry a table too; its entries count
// because the pixels come after it.
unsigned DibRows::ColourCount(const BITMAPINFOHEADER& h) {
    unsigned full = h.biBitCount <= 8 ? 1u << h.biBitCount : 0;
    if (h.biClrUsed == 0) return full;
    return h.biBitCount <= 8 ? std::min<unsigned>(h.biClrUsed, full) : h.biClrUsed;
}

// Every check comes before the first member is written, so a failed call leaves the object
// unchanged. The pixel pointer is kept, so the bits must outlive this object, while the colour
// table is copied.
bool DibRows::Open(const BITMAPINFO* info, const void* bits, UINT usage, int firstScan, int scanCount) {
    if (!info || !bits || usage != DIB_RGB_COLORS) return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int bitCount = h.biBitCount;
    // INT32_MIN is refused because it has no positive counterpart to negate into.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biCompression != BI_RGB || h.biWidth <= 0 ||
        h.biHeight == 0 || h.biHeight == INT32_MIN) {
        return false;
    }
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) return false;

    bits_ = static_cast<const uint8_t*>(bits);
    width_ = h.biWidth;
    height_ = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    topDown_ = h.biHeight < 0;
    bitCount_ = bitCount;
    stride_ = Stride(width_, bitCount);

    // Only the scan lines handed over can be read.
    firstScan_ = std::clamp(firstScan, 0, height_);
    // The sum is formed in long long because callers pass INT_MAX for "all lines", which would
    // overflow int with any firstScan above 0.
    int endScan = int(std::clamp<long long>((long long)firstScan_ + std::max(scanCount, 0), firstScan_, height_));
    // Storage order becomes order from the top. With height 10, firstScan 2 and 3 lines, a
    // bottom-up image has rows [5, 8) and a top-down one [2, 5).
    firstRow_ = topDown_ ? firstScan_ : height_ - endScan;
    endRow_ = topDown_ ? endScan : height_ - firstScan_;

    // Pixel values beyond a short table thus read as black.
    std::fill(std::begin(palette_), std::end(palette_), 0);
    if (bitCount <= 8) {
        // The table starts after biSize bytes, since longer headers than BITMAPINFOHEADER are
        // accepted.
        const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + h.biSize);
        unsigned n = ColourCount(h);
        for (unsigned i = 0; i < n; ++i) {
            palette_[i] = (uint32_t(table[i].rgbRed) << 16) | (uint32_t(table[i].rgbGreen) << 8) | table[i].rgbBlue;
        }
    }
    return true;
}

// Nothing is checked here: y must lie in [FirstRow, EndRow) and the columns within the width.
// CopyToSurface trims its spans to that first.
const uint32_t* DibRows::Row(int y, int x, int count, uint32_t* out) const {
    int scan = topDown_ ? y : height_ - 1 - y;
    // bits_ points at scan firstScan_, not scan 0. In a bottom-up image of height 10 with
    // firstScan 2, row 7 is scan 2 and so the first one in memory.
    const uint8_t* row = bits_ + size_t(scan - firstScan_) * stride_;
    switch (bitCount_) {
        case 1:
            for (int i = 0; i < count; ++i) {
                int c = x + i;
                // The leftmost pixel is the highest bit: column 10 is in byte 1, shifted right by
                // 5.
                out[i] = palette_[(row[c >> 3] >> (7 - (c & 7))) & 1];
            }
            break;
        case 4:
            for (int i = 0; i < count; ++i) {
                int c = x + i;
                // Even columns sit in the high half of the byte, odd ones in the low half.
                out[i] = palette_[(row[c >> 1] >> ((c & 1) ? 0 : 4)) & 0xF];
            }
            break;
        case 8: {
            // The page redraw of the fill animation runs through here: four
            // lookups before four stores keep the loads from waiting on them.
            const uint8_t* src = row + x;
            const uint32_t* palette = palette_;
            int i = 0;
            for (; i + 4 <= count; i += 4) {
                uint32_t a = palette[src[i]], b = palette[src[i + 1]];
                uint32_t c = palette[src[i + 2]], d = palette[src[i + 3]];
                out[i] = a;
                out[i + 1] = b;
                out[i + 2] = c;
                out[i + 3] = d;
            }
            // This takes the last 0 to 3 pixels; for a count of 10 the loop above does 8.
            for (; i < count; ++i) out[i] = palette[src[i]];
            break;
        }
        case 24: {
            const uint8_t* src = row + size_t(x) * 3;
            for (int i = 0; i < count; ++i, src += 3) {
                out[i] = (uint32_t(src[2]) << 16) | (uint32_t(src[1]) << 8) | src[0];
            }
            break;
        }
        case 32: {
            const uint8_t* src = row + size_t(x) * 4;
            for (int i = 0; i < count; ++i, src += 4) {
                // The fourth byte is dropped, so the top byte of the result is zero, as in palette
                // colours.
                out[i] = (uint32_t(src[2]) << 16) | (uint32_t(src[1]) << 8) | src[0];
            }
            break;
        }
    }
    return out;
}

HBITMAP BitmapFromPackedDib(const void* data, size_t size) {
    if (!data || size < sizeof(BITMAPINFOHEADER)) return nullptr;
    const auto* info = static_cast<const BITMAPINFO*>(data);
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == INT32_MIN) {
        return nullptr;
    }
    int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // For 8 bits, a 40-byte header and biClrUsed 0, the pixels start at 40 + 256 * 4 = 1064.
    size_t offset = size_t(h.biSize) + size_t(DibRows::ColourCount(h)) * sizeof(RGBQUAD);
    size_t image = DibRows::Stride(h.biWidth, h.biBitCount) * size_t(height);
    // Subtracting after the first test avoids both an overflowing sum and a wrapped difference.
    if (offset > size || image > size - offset) return nullptr;  // truncated resource

    DibRows rows;
    // Opening comes before NewBitmap, so an unsupported format leaves no bitmap behind.
    if (!rows.Open(info, static_cast<const uint8_t*>(data) + offset, DIB_RGB_COLORS, 0, height)) return nullptr;
    HBITMAP handle = NewBitmap(rows.Width(), rows.Height(), 32);
    if (!handle) return nullptr;
    Bitmap* bitmap = FindBitmap(handle);
    for (int y = 0; y < rows.Height(); ++y) {
        // The bitmap is stored from the top down, whichever way the DIB was.
        rows.Row(y, 0, rows.Width(), bitmap->pixels.data() + size_t(y) * rows.Width());
    }
    return handle;
}

}  // namespace gdi
