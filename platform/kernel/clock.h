// What the kernel's millisecond clock shares with the rest of the platform.
#pragma once

#include <atomic>
#include <cstdint>

namespace plat {

// Added to every GetTickCount/timeGetTime reading; 0 in the program.
extern std::atomic<uint32_t> tickOffset;

}  // namespace plat
