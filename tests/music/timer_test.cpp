// The multimedia timer: periodic and one-shot events, and the two ways of
// killing one that the sequencer relies on.
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <atomic>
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
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(c.calls, 1);
}

}  // namespace
