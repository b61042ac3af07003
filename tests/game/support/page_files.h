// Page files for tests: 1-bit pages as shipped, 8-bit pages as saved.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "page/page.h"

namespace pagefiles {

constexpr int kWidth = 660;
constexpr int kHeight = 460;
constexpr int kPixels = kWidth * kHeight;

inline void Put(std::vector<uint8_t>& out, const void* data, size_t n) {
    size_t at = out.size();
    out.resize(at + n);
    memcpy(out.data() + at, data, n);
}

inline BITMAPFILEHEADER FileHeader(DWORD offBits, DWORD size) {
    BITMAPFILEHEADER bfh = {};
    bfh.bfType = 'Q' | ('P' << 8);
    bfh.bfSize = size;
    bfh.bfOffBits = offBits;
    return bfh;
}

inline BITMAPINFOHEADER InfoHeader(WORD bits, DWORD sizeImage) {
    BITMAPINFOHEADER bih = {};
    bih.biSize = 40;
    bih.biWidth = kWidth;
    bih.biHeight = kHeight;
    bih.biPlanes = 1;
    bih.biBitCount = bits;
    bih.biSizeImage = sizeImage;
    bih.biXPelsPerMeter = 2835;
    bih.biYPelsPerMeter = 2835;
    return bih;
}

// A 1-bit page; paper(x, y) with y counted from the top. The row padding
// bits are set, which a reader must drop.
inline std::vector<uint8_t> MonoPage(const std::function<bool(int, int)>& paper) {
    const int rowBytes = 84;
    std::vector<uint8_t> out;
    BITMAPFILEHEADER bfh = FileHeader(62, 62 + rowBytes * kHeight);
    BITMAPINFOHEADER bih = InfoHeader(1, rowBytes * kHeight);
    bih.biClrUsed = 2;
    Put(out, &bfh, sizeof bfh);
    Put(out, &bih, sizeof bih);
    const uint8_t colours[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    Put(out, colours, sizeof colours);
    for (int r = 0; r < kHeight; ++r) {
        int y = kHeight - 1 - r;
        uint8_t row[84];
        memset(row, 0, sizeof row);
        for (int x = 0; x < rowBytes * 8; ++x)
            if (x >= kWidth || paper(x, y)) row[x / 8] |= uint8_t(0x80 >> (x % 8));
        Put(out, row, sizeof row);
    }
    return out;
}

// An 8-bit page; pixels in top-down order (y * 660 + x), colours as BGRX.
inline std::vector<uint8_t> EightBitPage(const std::vector<uint8_t>& topDown, const std::vector<RGBQUAD>& colours,
                                         DWORD offBits = 1078, DWORD sizeImage = kPixels) {
    std::vector<uint8_t> out;
    BITMAPFILEHEADER bfh = FileHeader(offBits, offBits + kPixels);
    BITMAPINFOHEADER bih = InfoHeader(8, sizeImage);
    Put(out, &bfh, sizeof bfh);
    Put(out, &bih, sizeof bih);
    Put(out, colours.data(), colours.size() * sizeof(RGBQUAD));
    out.resize(offBits, 0);
    for (int r = 0; r < kHeight; ++r) Put(out, &topDown[(kHeight - 1 - r) * kWidth], kWidth);
    return out;
}

// An 8-bit page in the built-in colours: paper, with `withBox` a line-art
// frame round a 50 x 50 box at (100, 100) (2,500 pixels inside).
inline std::vector<uint8_t> BuiltInColoursPage(bool withBox) {
    std::vector<uint8_t> pixels(kPixels, PIXEL_PAPER);
    if (withBox)
        for (int i = 99; i <= 150; ++i) {
            pixels[99 * kWidth + i] = pixels[150 * kWidth + i] = PIXEL_LINE_ART;
            pixels[i * kWidth + 99] = pixels[i * kWidth + 150] = PIXEL_LINE_ART;
        }
    std::vector<RGBQUAD> colours(256);
    for (int i = 0; i < 226; ++i) colours[i] = {ColorTable[i][2], ColorTable[i][1], ColorTable[i][0], 0};
    return EightBitPage(pixels, colours);
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace pagefiles
