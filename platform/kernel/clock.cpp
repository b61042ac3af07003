// The millisecond counter (GetTickCount, timeGetTime) and Sleep. The count
// is CLOCK_MONOTONIC in milliseconds, cut to 32 bits, so it wraps as the
// system's counter does. The fill reads it once per pixel: one vDSO call.

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <sched.h>

#include "kernel/clock.h"

namespace plat {

std::atomic<uint32_t> tickOffset{0};

}  // namespace plat

namespace {

DWORD Milliseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<DWORD>(ms) + plat::tickOffset.load(std::memory_order_relaxed);
}

}  // namespace

DWORD WINAPI GetTickCount(void) { return Milliseconds(); }

DWORD WINAPI timeGetTime(void) { return Milliseconds(); }

void WINAPI Sleep(DWORD dwMilliseconds) {
    if (dwMilliseconds == 0) {
        sched_yield();  // give up the rest of the time slice, as documented
        return;
    }
    timespec left{static_cast<time_t>(dwMilliseconds / 1000), static_cast<long>(dwMilliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
