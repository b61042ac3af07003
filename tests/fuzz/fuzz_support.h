// Shared by the MIDI fuzz targets: the input as a file the reader can open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Writes the bytes to this process's scratch file and returns its path.
const std::string& AsFile(const uint8_t* data, size_t size);

}  // namespace fuzz
