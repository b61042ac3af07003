/*
 * Turns the bytes of a page file, 1 or 8 bits per pixel, into a top-down picture of three bytes
 * per pixel, red first. Decode checks the headers, then that the pixel data fits, and only then
 * writes to the picture, so a refused page leaves it untouched. The result is an empty string on
 * success, otherwise the reason for refusal.
 */
#include "pixbuf/page_image.h"

namespace page_image {
namespace {

// The game's paper and line-art colours, which a 1-bit page is shown in
// whatever colours its file names.
constexpr std::uint8_t kPaper[3] = {239, 239, 239};
constexpr std::uint8_t kLineArt[3] = {0, 0, 0};

constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kInfoHeader = 40;
constexpr std::size_t kEightBitRow = kWidth;            // the game writes its rows unpadded
// Rounded up to whole 32-bit words: 100 pixels would take 131 / 32 * 4 = 16 bytes.
constexpr std::size_t kOneBitRow = (kWidth + 31) / 32 * 4;

std::uint32_t Le16(const std::uint8_t* p) { return p[0] | p[1] << 8; }
std::uint32_t Le32(const std::uint8_t* p) {
    // The top byte is widened before its shift, since a value from 128 up would overflow a signed
    // int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

std::string Decode(const std::uint8_t* data, std::size_t size, Picture& picture) {
    if (size < kFileHeader + kInfoHeader || data[0] != 'Q' || data[1] != 'P') return "not a Quillon page";
    const std::uint32_t offBits = Le32(data + 10);
    const std::uint8_t* info = data + kFileHeader;
    const std::uint32_t bitCount = Le16(info + 14);
    if (Le32(info) != kInfoHeader || Le32(info + 4) != kWidth || Le32(info + 8) != kHeight || Le32(info + 16) != 0 ||
        (bitCount != 1 && bitCount != 8))
        return "a page of another size or kind";
    const std::uint32_t sizeImage = Le32(info + 20);
    if (bitCount == 8 && sizeImage != kEightBitRow * kHeight && sizeImage != 0) return "a page of another size";

    // The pixels come after the colours the game reads.
    const std::size_t coloursEnd = kFileHeader + kInfoHeader + (bitCount == 8 ? 256 : 2) * 4;
    const std::size_t rowBytes = bitCount == 8 ? kEightBitRow : kOneBitRow;
    // Testing offBits > size first keeps the unsigned subtraction from wrapping.
    if (offBits < coloursEnd || offBits > size || size - offBits < rowBytes * kHeight) return "a damaged page";

    const std::uint8_t* colours = data + kFileHeader + kInfoHeader;
    picture.rgb.assign(static_cast<std::size_t>(kWidth) * kHeight * 3, 0);
    for (int y = 0; y < kHeight; ++y) {
        // Rows are stored bottom up, so y = 0 reads the last one.
        const std::uint8_t* row = data + offBits + (kHeight - 1 - y) * rowBytes;
        std::uint8_t* out = picture.rgb.data() + static_cast<std::size_t>(y) * kWidth * 3;
        for (int x = 0; x < kWidth; ++x, out += 3) {
            if (bitCount == 8) {
                const std::uint8_t* bgr = colours + row[x] * 4;
                out[0] = bgr[2];
                out[1] = bgr[1];
                out[2] = bgr[0];
            } else {
                // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted by 5.
                const std::uint8_t* rgb = (row[x / 8] >> (7 - x % 8)) & 1 ? kPaper : kLineArt;
                out[0] = rgb[0];
                out[1] = rgb[1];
                out[2] = rgb[2];
            }
        }
    }
    return {};
}

}  // namespace page_image
