/*
 * Holds the process-wide listener pointer; the release store pairs with the acquire load, so
 * another thread sees what was written before installing.
 */
#include "mm/listener.h"

#include <atomic>
#include <ctime>

namespace mm {
namespace {

std::atomic<Listener*> listener{nullptr};

}  // namespace

int64_t NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void SetListener(Listener* l) { listener.store(l, std::memory_order_release); }

Listener* CurrentListener() { return listener.load(std::memory_order_acquire); }

}  // namespace mm
