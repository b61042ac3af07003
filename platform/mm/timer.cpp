// The multimedia timer: each timer event runs on a thread of its own, which
// sleeps to absolute deadlines on CLOCK_MONOTONIC, so a periodic timer keeps
// its pace for hours.
#include <mmsystem.h>

#include "kernel/pi_mutex.h"
#include "mm/timer_pace.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr UINT kPeriodMin = 1;
constexpr UINT kPeriodMax = 1000000;

struct Timer {
    UINT id = 0;
    UINT delayMs = 0;
    LPTIMECALLBACK callback = nullptr;
    DWORD_PTR user = 0;
    bool periodic = false;

    plat::PiMutex lock;  // this timer's thread and whoever kills it
    std::condition_variable_any changed;
    bool killed = false;   // no further callback may start
    bool finished = false; // the thread has made its last callback
};

struct Timers {
    plat::PiMutex lock;
    std::map<UINT, std::shared_ptr<Timer>> running;  // until their thread finishes
    std::map<UINT, int> periods;                     // timeBeginPeriod counts
    UINT nextId = 1;
    bool exiting = false;
};

Timers& timers() {
    static Timers* t = new Timers;  // never destroyed: timer threads outlive static destruction
    return *t;
}

// The timer whose callback runs on this thread, if any, and its due time.
thread_local Timer* currentTimer = nullptr;
thread_local int64_t currentDueNs = 0;

int64_t MonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Waits until the deadline or a kill; false when killed. A long wait sleeps
// on the condition variable (a kill ends it at once); a precise one spends
// its last millisecond on clock_nanosleep, the precise clock, at the cost
// of a second wake-up.
bool SleepUntil(Timer& timer, int64_t deadlineNs, bool precise) {
    const int64_t fineNs = precise ? 1000000 : 0;
    {
        std::unique_lock<plat::PiMutex> guard(timer.lock);
        if (deadlineNs - MonotonicNs() > fineNs) {
            auto coarse = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadlineNs - fineNs));
            timer.changed.wait_until(guard, coarse, [&] { return timer.killed; });
        }
        if (timer.killed) return false;
    }
    timespec ts{time_t(deadlineNs / 1000000000), long(deadlineNs % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
    }
    std::lock_guard<plat::PiMutex> guard(timer.lock);
    return !timer.killed;
}

bool Killed(Timer& timer) {
    std::lock_guard<plat::PiMutex> guard(timer.lock);
    return timer.killed;
}

void RunTimer(std::shared_ptr<Timer> timer) {
    prctl(PR_SET_NAME, "mm timer", 0UL, 0UL, 0UL);  // so that it shows apart in top and /proc
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);  // wake as close to the deadline as the kernel can
    // A multimedia timer thread runs ahead of ordinary work where the system
    // allows it (otherwise it stays an ordinary thread); its callbacks are short.
    sched_param realtime{};
    realtime.sched_priority = 10;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &realtime);
    currentTimer = timer.get();
    const int64_t periodNs = int64_t(timer->delayMs) * 1000000;
    // A short period wakes this much after its due time, and serves the
    // periods that have come due meanwhile; lateness is judged against that,
    // and a wake-up a little late does no harm.
    const int64_t lagNs = timer->periodic ? std::max<int64_t>(0, mm::kTimerBatchNs - periodNs) : 0;
    mm::TimerPace pace{MonotonicNs() + periodNs, 0};
    pace.wakeNs = pace.deadlineNs;
    bool more = true;
    while (more && SleepUntil(*timer, pace.wakeNs + lagNs, lagNs == 0)) {
        int64_t now;
        do {
            currentDueNs = pace.deadlineNs;
            timer->callback(timer->id, 0, timer->user, 0, 0);
            currentDueNs = 0;
            more = timer->periodic;
            now = MonotonicNs();
            pace = mm::NextTimerWake(pace.deadlineNs, now - lagNs, periodNs);
        } while (more && pace.wakeNs <= now && !Killed(*timer));
    }
    currentTimer = nullptr;
    {
        std::lock_guard<plat::PiMutex> guard(timers().lock);
        timers().running.erase(timer->id);
    }
    std::lock_guard<plat::PiMutex> guard(timer->lock);
    timer->killed = true;
    timer->finished = true;
    timer->changed.notify_all();
}

// Stops every timer before the program's static objects go away.
void KillAllAtExit() {
    std::map<UINT, std::shared_ptr<Timer>> doomed;
    {
        std::lock_guard<plat::PiMutex> guard(timers().lock);
        timers().exiting = true;
        doomed = timers().running;
    }
    for (auto& [id, timer] : doomed) timeKillEvent(id);
}

}  // namespace

int64_t mm::TimerDueNs() {
    return currentDueNs;
}

MMRESULT WINAPI timeGetDevCaps(LPTIMECAPS ptc, UINT cbtc) {
    if (!ptc || cbtc < sizeof(TIMECAPS)) return TIMERR_NOCANDO;
    ptc->wPeriodMin = kPeriodMin;
    ptc->wPeriodMax = kPeriodMax;
    return TIMERR_NOERROR;
}

MMRESULT WINAPI timeBeginPeriod(UINT uPeriod) {
    if (uPeriod < kPeriodMin || uPeriod > kPeriodMax) return TIMERR_NOCANDO;
    std::lock_guard<plat::PiMutex> guard(timers().lock);
    timers().periods[uPeriod]++;
    return TIMERR_NOERROR;
}

MMRESULT WINAPI timeEndPeriod(UINT uPeriod) {
    std::lock_guard<plat::PiMutex> guard(timers().lock);
    auto it = timers().periods.find(uPeriod);
    if (it == timers().periods.end()) return TIMERR_NOCANDO;
    if (--it->second == 0) timers().periods.erase(it);
    return TIMERR_NOERROR;
}

MMRESULT WINAPI timeSetEvent(UINT uDelay, UINT, LPTIMECALLBACK fptc, DWORD_PTR dwUser, UINT fuEvent) {
    if (!fptc || uDelay < kPeriodMin || uDelay > kPeriodMax) return 0;
    auto timer = std::make_shared<Timer>();
    timer->delayMs = uDelay;
    timer->callback = fptc;
    timer->user = dwUser;
    timer->periodic = (fuEvent & TIME_PERIODIC) != 0;
    {
        std::lock_guard<plat::PiMutex> guard(timers().lock);
        if (timers().exiting) return 0;
        static bool registered = false;
        if (!registered) {
            std::atexit(KillAllAtExit);
            registered = true;
        }
        timer->id = timers().nextId++;
        if (timers().nextId == 0) timers().nextId = 1;
        timers().running[timer->id] = timer;
    }
    std::thread(RunTimer, timer).detach();
    return timer->id;
}

MMRESULT WINAPI timeKillEvent(UINT uTimerID) {
    std::shared_ptr<Timer> timer;
    {
        std::lock_guard<plat::PiMutex> guard(timers().lock);
        auto it = timers().running.find(uTimerID);
        if (it == timers().running.end()) return MMSYSERR_INVALPARAM;
        timer = it->second;
    }
    std::unique_lock<plat::PiMutex> guard(timer->lock);
    bool wasLive = !timer->killed;
    timer->killed = true;
    timer->changed.notify_all();
    // From the timer's own callback: it stops once the callback returns.
    // From anywhere else: return only after a running callback has returned.
    if (currentTimer != timer.get()) timer->changed.wait(guard, [&] { return timer->finished; });
    return wasLive ? TIMERR_NOERROR : MMSYSERR_INVALPARAM;
}
