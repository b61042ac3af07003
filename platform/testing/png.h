// A minimal PNG writer for screenshots: 8-bit RGB, deflate stored blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// 0x00RRGGBB pixels, width per row. Returns the file's bytes.
std::vector<uint8_t> EncodePng(const uint32_t* pixels, int width, int height);

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height);

}  // namespace host
