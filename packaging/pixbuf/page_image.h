// The picture of a page file, as the game shows it, for the desktop's image
// loader: the file manager's thumbnails and the image viewers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace page_image {

constexpr int kWidth = 660;
constexpr int kHeight = 460;

// Red, green and blue bytes of each pixel, rows from the top.
struct Picture {
    std::vector<std::uint8_t> rgb;
};

// Reads a page the game would read: 660 x 460, 8 bits with its own colours
// or 1 bit (set bits paper, clear bits line art, in the game's colours).
// Returns an empty string, or why the bytes are not such a page.
std::string Decode(const std::uint8_t* data, std::size_t size, Picture& picture);

}  // namespace page_image
