// A gate that GlobalAlloc asks before it takes memory. The program installs
// none, and then each block costs one atomic load; a gate that says no makes
// the block fail as a system out of memory would.
#pragma once

#include <cstddef>

namespace plat {

using AllocationGate = bool (*)(size_t bytes);

// Installs the gate (null removes it); it may be called from any thread.
void SetAllocationGate(AllocationGate gate);

}  // namespace plat
