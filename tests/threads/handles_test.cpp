// Stale handles fail as invalid, and the calls documented as safe from any
// thread are: several threads post to windows and send MIDI messages while
// the user-interface thread creates and destroys those windows and devices.
#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "testing/headless.h"
#include "testing/record.h"

namespace {

std::atomic<int> delivered{0};

LRESULT CALLBACK CountingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) delivered++;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void RegisterCounting() {
    static bool done = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = CountingProc;
        wc.lpszClassName = "counting";
        return RegisterClassA(&wc) != 0;
    }();
    ASSERT_TRUE(done);
}

HWND MakeWindow() {
    return CreateWindowExA(0, "counting", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// Dispatches what is queued, up to limit messages (the other threads may post faster).
void Pump(int limit = 1 << 30) {
    MSG msg;
    for (int i = 0; i < limit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&msg);
}

class Handles : public ::testing::Test {
protected:
    void SetUp() override {
        headless::InstallHost();
        RegisterCounting();
    }
};

TEST_F(Handles, AFreedHandleNeverNamesTheNextObjectInItsSlot) {
    HWND first = MakeWindow();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(DestroyWindow(first));
    HWND second = MakeWindow();  // takes the freed slot
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(IsWindow(first));
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(first, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), 1400u);  // ERROR_INVALID_WINDOW_HANDLE
    EXPECT_TRUE(PostMessageA(second, WM_USER, 0, 0));
    delivered = 0;
    Pump();
    EXPECT_EQ(delivered, 1);
    DestroyWindow(second);

    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(GlobalFree(block), nullptr);
    HGLOBAL next = GlobalAlloc(GMEM_MOVEABLE, 16);
    EXPECT_NE(next, block);
    SetLastError(0);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    GlobalFree(next);

    mm::UseTestDevices({{"Port A"}});
    HMIDIOUT out = nullptr;
    ASSERT_EQ(midiOutOpen(&out, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
    HMIDIOUT again = nullptr;
    ASSERT_EQ(midiOutOpen(&again, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_NE(again, out);
    EXPECT_EQ(midiOutShortMsg(out, 0x403C90), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiOutShortMsg(again, 0x403C90), MMSYSERR_NOERROR);
    midiOutClose(again);
}

// Every call from the other threads either reaches a live object or fails
// as an invalid handle; none touches a freed one (ThreadSanitizer and
// AddressSanitizer watch).
TEST_F(Handles, PostingAndSendingFromManyThreadsWhileObjectsComeAndGo) {
    mm::UseTestDevices({{"Port A"}, {"Port B"}});
    constexpr int kSlots = 8;
    std::array<std::atomic<HWND>, kSlots> windows{};
    std::array<std::atomic<HMIDIOUT>, kSlots> devices{};
    std::atomic<bool> stop{false};
    std::atomic<int> posted{0}, refused{0}, sent{0}, invalid{0}, other{0};

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (unsigned i = t; !stop.load(); ++i) {
                HWND hwnd = windows[i % kSlots].load();
                if (hwnd) {
                    if (PostMessageA(hwnd, WM_USER, i, 0)) posted++;
                    else if (GetLastError() == 1400) refused++;
                    else other++;
                }
                HMIDIOUT out = devices[i % kSlots].load();
                if (out) {
                    MMRESULT r = midiOutShortMsg(out, 0x403C90 | (i & 0x0F));
                    if (r == MMSYSERR_NOERROR) sent++;
                    else if (r == MMSYSERR_INVALHANDLE) invalid++;
                    else other++;
                }
                // A pause between calls, so that the table's lock is not
                // handed round in a convoy that starves the thread making the objects.
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        });
    }
    // Until the other threads have had many calls through (and a few rounds more).
    for (int round = 0; round < 400 || posted < 2000 || sent < 2000; ++round) {
        int slot = round % kSlots;
        if (HWND old = windows[slot].exchange(nullptr)) DestroyWindow(old);
        if (HMIDIOUT old = devices[slot].exchange(nullptr)) midiOutClose(old);
        windows[slot] = MakeWindow();
        HMIDIOUT out = nullptr;
        ASSERT_EQ(midiOutOpen(&out, slot % 2, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
        devices[slot] = out;
        Pump(2000);
    }
    stop = true;
    for (std::thread& t : threads) t.join();
    for (auto& w : windows) DestroyWindow(w.exchange(nullptr));
    for (auto& d : devices) midiOutClose(d.exchange(nullptr));
    Pump();
    EXPECT_EQ(other, 0);
    EXPECT_GT(posted, 0);
    EXPECT_GT(sent, 0);
    EXPECT_LE(delivered, posted);
}

}  // namespace
