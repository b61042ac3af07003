// Placing the millisecond counter where a test wants it.
#pragma once

#include <cstdint>

namespace plat {

// Adds offset to every later GetTickCount/timeGetTime reading, so that a test
// can place the 32-bit counter just before it wraps. 0 restores the real count.
void SetTickOffsetForTest(uint32_t offset);

}  // namespace plat
