// How a periodic multimedia timer paces its calls: it keeps to a grid of
// start + n periods, catches up on late periods at twice its pace rather
// than in a burst, and gives the missed periods up after a long stall.
#pragma once

#include <algorithm>
#include <cstdint>

namespace mm {

// A periodic timer of a shorter period than this serves its due periods in
// batches of this length, each call made as of its own due time (see
// TimerDueNs); one wake-up then serves several periods. Whatever a call
// sends is placed by its due time, so the batching adds no jitter, only
// this much latency.
constexpr int64_t kTimerBatchNs = 40000000;

// The due time (NowNs) of the timer callback running on this thread; 0 outside one.
int64_t TimerDueNs();

struct TimerPace {
    int64_t deadlineNs;  // the grid point of the next call
    int64_t wakeNs;      // when the next call is made
};

// After the call due at deadlineNs has returned at nowNs.
inline TimerPace NextTimerWake(int64_t deadlineNs, int64_t nowNs, int64_t periodNs) {
    // Behind by more than this (a stalled machine), the missed periods are given up.
    const int64_t giveUpNs = std::max<int64_t>(100000000, periodNs);
    int64_t deadline = deadlineNs + periodNs;
    if (nowNs - deadline > giveUpNs) deadline += (nowNs - deadline) / periodNs * periodNs;
    return {deadline, std::max(deadline, nowNs + periodNs / 2)};
}

}  // namespace mm
