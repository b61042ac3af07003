/*
 * Stores the offset atomically, without ordering any other memory access.
 */
#include "testing/clock.h"

#include "kernel/clock.h"

namespace plat {

void SetTickOffsetForTest(uint32_t offset) { tickOffset.store(offset, std::memory_order_relaxed); }

}  // namespace plat
