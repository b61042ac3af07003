// The multimedia timer: periodic and one-shot events, and the two ways of
// killing one that the sequencer relies on.
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "mm/timer_pace.h"
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct Counter {
    std::atomic<int> calls{0};
    std::atomic<int> running{0};
    std::atomic<bool> killSelf{false};
    std::atomic<UINT> id{0};
    std::chrono::milliseconds work{0};
};

void CALLBACK Count(UINT uTimerID, UINT, DWORD_PTR dwUser, DWORD_PTR, DWORD_PTR) {
    auto* c = reinterpret_cast<Counter*>(dwUser);
    c->running++;
    c->calls++;
    if (c->work.count()) std::this_thread::sleep_for(c->work);
    if (c->killSelf) {
        EXPECT_EQ(timeKillEvent(uTimerID), TIMERR_NOERROR);
    }
    c->running--;
}

TEST(Timer, CapsAndPeriodsAreCounted) {
    TIMECAPS tc{};
    ASSERT_EQ(timeGetDevCaps(&tc, sizeof tc), TIMERR_NOERROR);
    EXPECT_EQ(tc.wPeriodMin, 1u);
    EXPECT_EQ(tc.wPeriodMax, 1000000u);
    EXPECT_EQ(timeGetDevCaps(&tc, sizeof tc - 1), TIMERR_NOCANDO);
    EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
    EXPECT_EQ(timeBeginPeriod(1000001), TIMERR_NOCANDO);
    EXPECT_EQ(timeEndPeriod(7), TIMERR_NOCANDO);
    EXPECT_EQ(timeBeginPeriod(7), TIMERR_NOERROR);
    EXPECT_EQ(timeBeginPeriod(7), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(7), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(7), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(7), TIMERR_NOCANDO);
}

TEST(Timer, RefusesBadEvents) {
    Counter c;
    EXPECT_EQ(timeSetEvent(0, 0, Count, reinterpret_cast<DWORD_PTR>(&c), TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(1, 0, nullptr, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeKillEvent(0), MMSYSERR_INVALPARAM);
}

TEST(Timer, PeriodicRunsUntilKilled) {
    Counter c;
    UINT id = timeSetEvent(1, 0, Count, reinterpret_cast<DWORD_PTR>(&c), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    int calls = c.calls;
    EXPECT_GT(calls, 20);  // about 100 on an idle machine
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(c.calls, calls);  // none after the kill returned
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST(Timer, OneShotFiresOnce) {
    Counter c;
    UINT id = timeSetEvent(5, 0, Count, reinterpret_cast<DWORD_PTR>(&c), TIME_ONESHOT);
    ASSERT_NE(id, 0u);
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST(Timer, KillFromAnotherThreadWaitsForTheRunningCallback) {
    Counter c;
    c.work = 60ms;
    UINT id = timeSetEvent(1, 0, Count, reinterpret_cast<DWORD_PTR>(&c), TIME_PERIODIC);
    while (c.running == 0) std::this_thread::sleep_for(1ms);
    timeKillEvent(id);
    EXPECT_EQ(c.running, 0);
    EXPECT_EQ(c.calls, 1);
}

TEST(Timer, KillFromItsOwnCallbackStopsAfterItReturns) {
    Counter c;
    c.killSelf = true;
    UINT id = timeSetEvent(1, 0, Count, reinterpret_cast<DWORD_PTR>(&c), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    // However late the timer's thread runs: once the first call has returned,
    // the event is gone and no second call comes.
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while ((c.calls == 0 || c.running != 0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(c.calls, 1);
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(c.calls, 1);
}

std::vector<int64_t> dues;  // written by the timer's thread only while it runs

void CALLBACK NoteDue(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    if (dues.size() < 50) dues.push_back(mm::TimerDueNs());
}

TEST(Timer, EachCallIsMadeAsOfItsOwnDueTime) {
    EXPECT_EQ(mm::TimerDueNs(), 0);  // outside a callback
    UINT id = timeSetEvent(1, 0, NoteDue, 0, TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    ASSERT_GE(dues.size(), 10u);
    // On the grid of whole periods, one call each (after a long stall the
    // missed periods are given up, so a gap may be longer than one period).
    for (size_t i = 1; i < dues.size(); i++) {
        EXPECT_GT(dues[i], dues[i - 1]) << i;
        EXPECT_EQ((dues[i] - dues[0]) % 1000000, 0) << i;
    }
}

// A periodic timer of 10 ms on a simulated clock: every call returns at
// once except one, which stalls for stallMs. The times of the calls made
// in the first totalMs.
std::vector<int64_t> PacedCalls(int64_t stallAtCall, int64_t stallMs, int64_t totalMs) {
    constexpr int64_t kMs = 1000000, kPeriod = 10 * kMs;
    std::vector<int64_t> calls;
    mm::TimerPace pace{kPeriod, kPeriod};
    while (pace.wakeNs < totalMs * kMs) {
        calls.push_back(pace.wakeNs);
        const int64_t returned = pace.wakeNs + (int64_t(calls.size()) == stallAtCall ? stallMs * kMs : 0);
        pace = mm::NextTimerWake(pace.deadlineNs, returned, kPeriod);
    }
    return calls;
}

TEST(TimerPace, KeepsToItsGridWhenOnTime) {
    const std::vector<int64_t> calls = PacedCalls(-1, 0, 1000);
    ASSERT_EQ(calls.size(), 99u);  // at 10, 20, ... 990 ms
    for (size_t i = 0; i < calls.size(); i++) EXPECT_EQ(calls[i], int64_t(i + 1) * 10000000) << i;
}

TEST(TimerPace, ShortStallIsCaughtUpAtTwiceThePace) {
    // Call 5 (at 50 ms) returns at 110 ms: the calls due at 60 .. 110 ms come
    // every 5 ms until the grid is reached again, none lost, none in a burst.
    const std::vector<int64_t> calls = PacedCalls(5, 60, 1000);
    EXPECT_EQ(calls.size(), 99u);
    const int64_t kMs = 1000000;
    EXPECT_EQ(calls[5], 115 * kMs);
    for (size_t i = 6; i < calls.size(); i++) {
        EXPECT_GE(calls[i] - calls[i - 1], 5 * kMs) << i;
        EXPECT_GE(calls[i], int64_t(i + 1) * 10 * kMs) << "early: " << i;
    }
    // Back on the grid after 12 catching-up calls.
    EXPECT_EQ(calls[16], 170 * kMs);
    EXPECT_EQ(calls[17], 180 * kMs);
}

TEST(TimerPace, LongStallGivesTheMissedPeriodsUp) {
    // Call 5 (at 50 ms) returns at 1050 ms: the periods missed are dropped and
    // the timer goes on from the grid point just passed, not with 100 calls to catch up.
    const std::vector<int64_t> calls = PacedCalls(5, 1000, 2000);
    const int64_t kMs = 1000000;
    ASSERT_GE(calls.size(), 7u);
    EXPECT_EQ(calls[5], 1055 * kMs);
    EXPECT_EQ(calls[6], 1060 * kMs);
    EXPECT_EQ(calls.size(), 5u + 95u);  // 1055, then 1060 .. 1990 ms
}

}  // namespace
