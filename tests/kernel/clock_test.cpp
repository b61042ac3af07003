#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include "testing/clock.h"

TEST(Clock, CountWrapsAt32Bits) {
    plat::SetTickOffsetForTest(0);
    DWORD real = GetTickCount();
    plat::SetTickOffsetForTest(0xFFFFFFFFu - 20u - real);  // 20 ms before the wrap
    DWORD before = GetTickCount();
    DWORD beforeTime = timeGetTime();
    Sleep(60);
    DWORD after = GetTickCount();
    DWORD afterTime = timeGetTime();
    plat::SetTickOffsetForTest(0);

    EXPECT_GE(before, 0xFFFFFFFFu - 25u);
    EXPECT_LT(after, before);  // wrapped
    EXPECT_GE(after - before, 60u);  // unsigned differences stay right across the wrap
    EXPECT_LT(after - before, 60000u);
    // timeGetTime is the same counter.
    EXPECT_LT(afterTime, beforeTime);
    EXPECT_GE(afterTime - beforeTime, 60u);
}

TEST(Clock, CountNeverGoesBack) {
    DWORD last = GetTickCount();
    for (int i = 0; i < 100000; ++i) {
        DWORD now = GetTickCount();
        ASSERT_LT(now - last, 0x80000000u);
        last = now;
    }
    Sleep(0);  // only yields
}
