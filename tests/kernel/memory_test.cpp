/*
 * Checks the GlobalAlloc family: a block is allocated, reached through GlobalLock, and its
 * address, size and lock count are compared with what GlobalHandle, GlobalSize and GlobalUnlock
 * report. A fixed block's handle is its address, while a moveable block's handle has to be locked
 * to get one. The failure cases set the last error beforehand, so that a value read afterwards
 * must come from the call under test.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

// An allocation that cannot be met must come back as null, also under the
// sanitizers.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }

TEST(GlobalMemory, FixedBlockIsItsOwnHandle) {
    HGLOBAL h = GlobalAlloc(GMEM_FIXED, 100);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalLock(h), h);
    EXPECT_EQ(GlobalHandle(h), h);
    EXPECT_EQ(GlobalSize(h), 100u);
    EXPECT_TRUE(GlobalUnlock(h));
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, MoveableBlockIsReachedThroughItsHandle) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 303600);
    ASSERT_NE(h, nullptr);
    EXPECT_LE(reinterpret_cast<uintptr_t>(h), 0xFFFFFFFFu);  // a small handle value
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_NE(static_cast<void*>(p), h);
    p[0] = 1;
    p[303599] = 2;  // the whole size is usable
    EXPECT_EQ(GlobalHandle(p), h);
    EXPECT_EQ(GlobalSize(h), 303600u);

    // The lock count: a second lock gives the same memory, the last unlock reports 0.
    EXPECT_EQ(GlobalLock(h), p);
    // Two locks are held here: this unlock takes the count from 2 to 1 and returns TRUE, the next
    // takes it to 0 and returns FALSE.
    EXPECT_TRUE(GlobalUnlock(h));
    // FALSE from GlobalUnlock means either "no longer locked" or "failed", and only the last error
    // tells them apart. Planting an unrelated error shows that the final unlock itself writes
    // ERROR_SUCCESS.
    SetLastError(ERROR_INVALID_HANDLE);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));

    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, ZeroInitFillsWithZeros) {
    // Dirty blocks of the same size first, so that freed memory is likely reused.
    for (UINT flags : {GMEM_FIXED, GMEM_MOVEABLE}) {
        for (int i = 0; i < 8; ++i) {
            HGLOBAL h = GlobalAlloc(flags, 4096);
            std::memset(GlobalLock(h), 0xAB, 4096);
            GlobalUnlock(h);
            GlobalFree(h);
        }
        HGLOBAL h = GlobalAlloc(flags | GMEM_ZEROINIT, 4096);
        ASSERT_NE(h, nullptr);
        auto* p = static_cast<unsigned char*>(GlobalLock(h));
        std::vector<unsigned char> zeros(4096, 0);
        EXPECT_EQ(std::memcmp(p, zeros.data(), zeros.size()), 0) << "flags " << flags;
        GlobalUnlock(h);
        GlobalFree(h);
    }
}

TEST(GlobalMemory, LockedBlockIsFreedAndStaleHandlesAreRefused) {
    for (UINT flags : {GMEM_FIXED, GMEM_MOVEABLE}) {
        HGLOBAL h = GlobalAlloc(flags, 16);
        void* p = GlobalLock(h);
        ASSERT_NE(p, nullptr);
        // The lock taken above is still held, yet the free must succeed, which a null result
        // reports.
        EXPECT_EQ(GlobalFree(h), nullptr);

        SetLastError(0);
        EXPECT_EQ(GlobalFree(h), h);  // failure returns the handle
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(GlobalLock(h), nullptr);
        // The old address is only looked up, never dereferenced, since its memory is gone.
        EXPECT_EQ(GlobalHandle(p), nullptr);
        EXPECT_EQ(GlobalSize(h), 0u);
    }
    int local = 0;
    EXPECT_EQ(GlobalHandle(&local), nullptr);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(GlobalMemory, ImpossibleRequestFailsWithNotEnoughMemory) {
    for (UINT flags : {GMEM_FIXED | GMEM_ZEROINIT, GMEM_MOVEABLE | GMEM_ZEROINIT, GMEM_MOVEABLE}) {
        SetLastError(0);
        // Half the address range is more than any allocator can provide, but small enough that
        // adding a header to it does not wrap round to a small size.
        EXPECT_EQ(GlobalAlloc(flags, SIZE_MAX / 2), nullptr) << "flags " << flags;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    }
}

TEST(GlobalMemory, ThreadsShareTheBlockListSafely) {
    auto work = [](int seed) {
        for (int i = 0; i < 2000; ++i) {
            // Neighbouring seeds start with opposite kinds, so fixed and moveable blocks are
            // allocated and freed side by side.
            UINT flags = (i + seed) % 2 ? GMEM_MOVEABLE : GMEM_FIXED;
            // Sizes run from 64 to 70, for example 69 for i = 12, so a lookup that lands on
            // another thread's block is likely to show a wrong size.
            HGLOBAL h = GlobalAlloc(flags | GMEM_ZEROINIT, 64 + i % 7);
            void* p = GlobalLock(h);
            if (!p || GlobalHandle(p) != h || GlobalSize(h) != static_cast<size_t>(64 + i % 7)) {
                ADD_FAILURE() << "block " << i << " of thread " << seed;
                return;
            }
            GlobalUnlock(h);
            GlobalFree(h);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back(work, t);
    for (std::thread& t : threads) t.join();
}
