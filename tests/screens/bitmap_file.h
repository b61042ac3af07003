// The program's bitmap resources read straight from their files, so that a
// test can say which picture the screen should show where.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace screens_test {

// An uncompressed 8- or 24-bit picture as 0x00RRGGBB pixels, rows top-down.
struct Picture {
    int nWidth = 0;
    int nHeight = 0;
    std::vector<uint32_t> pixels;

    // The pixels lie row after row, so in a picture 10 wide At(3, 2) reads index 23. Nothing
    // checks the range: x and y must lie inside the picture.
    uint32_t At(int x, int y) const { return pixels[size_t(y) * nWidth + x]; }
};

inline Picture LoadPicture(const std::string& strName) {
    const std::string strPath = std::string(QUILLON_SOURCE_DIR) + "/resources/bitmaps/" + strName + ".bmp";
    std::ifstream in(strPath, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    auto u16 = [&](size_t n) { return uint16_t(bytes.at(n) | (bytes.at(n + 1) << 8)); };
    // Numbers in the file are little-endian, put together byte by byte. Reading past the end
    // throws std::out_of_range through at(), so a truncated file fails here.
    auto u32 = [&](size_t n) { return uint32_t(u16(n)) | (uint32_t(u16(n + 2)) << 16); };
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M')
        throw std::runtime_error("not a bitmap: " + strPath);

    Picture pic;
    const uint32_t nOffBits = u32(10);
    const uint32_t nHeaderSize = u32(14);
    pic.nWidth = int(u32(18));
    // The height is signed: a negative one means the rows are stored top-down.
    const int nRawHeight = int(u32(22));
    const int nBits = u16(28);
    const bool bTopDown = nRawHeight < 0;
    pic.nHeight = bTopDown ? -nRawHeight : nRawHeight;
    if ((nBits != 8 && nBits != 24) || u32(30) != 0)
        throw std::runtime_error("unexpected bitmap format: " + strPath);

    const size_t nPalette = 14 + nHeaderSize;
    // Stored rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes, and (15
    // + 3) & ~3 gives 16.
    const size_t nStride = (size_t(pic.nWidth) * nBits / 8 + 3) & ~size_t(3);
    pic.pixels.resize(size_t(pic.nWidth) * pic.nHeight);
    for (int y = 0; y < pic.nHeight; y++) {
        // In a bottom-up file the top row is stored last, so y = 0 reads stored row nHeight - 1.
        const size_t nRow = nOffBits + nStride * size_t(bTopDown ? y : pic.nHeight - 1 - y);
        for (int x = 0; x < pic.nWidth; x++) {
            // An 8-bit pixel is an index into the palette's 4-byte entries; a 24-bit one holds its
            // colour in place.
            size_t n = nBits == 8 ? nPalette + 4 * size_t(bytes.at(nRow + x)) : nRow + 3 * size_t(x);
            // Both store blue, green, red.
            pic.pixels[size_t(y) * pic.nWidth + x] =
                (uint32_t(bytes.at(n + 2)) << 16) | (uint32_t(bytes.at(n + 1)) << 8) | bytes.at(n);
        }
    }
    return pic;
}

}  // namespace screens_test
