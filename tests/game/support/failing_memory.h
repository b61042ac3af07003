// Makes chosen GlobalAlloc calls fail, as a machine out of memory would: of
// the blocks of the given size (0: of any size), the first `skip` are
// given, the next `fail` refused, and every later one given again.
#pragma once

#include <atomic>
#include <cstddef>

#include "kernel/memory.h"

namespace failing_memory {

struct Plan {
    std::atomic<size_t> bytes{0};
    std::atomic<int> skip{0};
    std::atomic<int> fail{0};
    std::atomic<int> asked{0};    // blocks of that size asked for
    std::atomic<int> refused{0};
};

inline Plan& ThePlan() {
    static Plan plan;
    return plan;
}

inline bool Gate(size_t bytes) {
    Plan& plan = ThePlan();
    const size_t only = plan.bytes.load();
    if (only && bytes != only) return true;
    const int n = plan.asked++;
    if (n < plan.skip || n >= plan.skip + plan.fail) return true;
    plan.refused++;
    return false;
}

inline void FailAllocations(int skip, int fail, size_t bytes = 0) {
    Plan& plan = ThePlan();
    plan.bytes = bytes;
    plan.skip = skip;
    plan.fail = fail;
    plan.asked = 0;
    plan.refused = 0;
    plat::SetAllocationGate(Gate);
}

inline void StopFailingAllocations() { plat::SetAllocationGate(nullptr); }

inline int Refused() { return ThePlan().refused; }

}  // namespace failing_memory
