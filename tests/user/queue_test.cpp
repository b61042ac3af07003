// The message queue: order of posted, input, paint and timer messages,
// filters, translation, blocking.
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "testing/headless.h"
#include "user_fixture.h"

using namespace usertest;

namespace {

// Feeds the queue from its sources, which are PostMessageA, SetTimer and input injected through
// headless, and checks what comes out and in which order. Tests of order and filters take messages
// one at a time with Take, PeekMessageA or GetMessageA. Tests of input call Pump and then search
// the log of what the window procedures received. That log also holds messages from creating
// windows, so some tests clear it just before they inject input.
class QueueTest : public UserTest {};

// Takes the next message as a message loop does, without translating it.
MSG Take(HWND filter = nullptr, UINT first = 0, UINT last = 0) {
    // Zeroed, so that with an empty queue the expectation fails and the caller gets message 0
    // instead of garbage.
    MSG msg{};
    EXPECT_TRUE(PeekMessageA(&msg, filter, first, last, PM_REMOVE));
    return msg;
}

// Called between injecting input and reading the queue. It is a fixed pause and does not check
// that anything has arrived.
void WaitForHostEvents() { std::this_thread::sleep_for(std::chrono::milliseconds(3)); }

TEST_F(QueueTest, PostedMessagesComeBeforePaintAndPaintBeforeTimers) {
    HWND hwnd = MakeWindow(0, 0, 100, 100);
    SetTimer(hwnd, 7, 10, nullptr);
    // Longer than the 10 ms period, so the timer is due before anything is posted. That it still
    // comes last is a matter of rank, not of time.
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    PostMessageA(hwnd, WM_USER + 1, 1, 2);
    PostMessageA(hwnd, WM_USER + 2, 0, 0);

    EXPECT_EQ(Take().message, static_cast<UINT>(WM_USER + 1));
    EXPECT_EQ(Take().message, static_cast<UINT>(WM_USER + 2));
    MSG paint = Take();
    EXPECT_EQ(paint.message, static_cast<UINT>(WM_PAINT));
    // WM_PAINT stays until the window is painted.
    EXPECT_EQ(NextMessage(), static_cast<UINT>(WM_PAINT));
    // Painting validates the window. Until then WM_PAINT would keep coming ahead of the timer,
    // even when taken with PM_REMOVE.
    DispatchMessageA(&paint);
    MSG timer = Take();
    EXPECT_EQ(timer.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(timer.wParam, 7u);
    EXPECT_EQ(NextMessage(), 0u);
}

TEST_F(QueueTest, TimersAreCoalescedReplacedAndKilled) {
    // Made without WS_VISIBLE, so no WM_PAINT mixes with the timer messages.
    HWND hwnd = MakeWindow(0, 0, 10, 10, WS_POPUP);
    SetTimer(hwnd, 1, 10, nullptr);
    // Six periods go by, yet only one WM_TIMER may come out.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(Take().message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(NextMessage(), 0u) << "missed ticks are not queued up";

    SetTimer(hwnd, 1, 500, nullptr);  // replaces the 10 ms timer
    // Three periods of the old timer but far less than the new 500 ms, so a message here would
    // mean that the old one still runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(NextMessage(), 0u);
    EXPECT_TRUE(KillTimer(hwnd, 1));
    // The timer is already gone, so the second call reports FALSE.
    EXPECT_FALSE(KillTimer(hwnd, 1));
}

// Counts over the whole run of the program and is not reset, so the check for exactly 1 holds only
// while a single dispatch uses this procedure.
std::atomic<int> timerProcCalls{0};
void CALLBACK CountingTimerProc(HWND, UINT message, UINT_PTR, DWORD) {
    if (message == WM_TIMER) ++timerProcCalls;
}

TEST_F(QueueTest, DispatchingATimerMessageWithAProcedureCallsIt) {
    HWND hwnd = MakeWindow(0, 0, 10, 10, WS_POPUP);
    SetTimer(hwnd, 3, 10, CountingTimerProc);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    MSG msg = Take();
    ASSERT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    // The message carries the procedure in lParam, and DispatchMessageA calls that instead of the
    // window's own procedure.
    DispatchMessageA(&msg);
    EXPECT_EQ(timerProcCalls.load(), 1);
    EXPECT_EQ(IndexOf(hwnd, WM_TIMER), -1) << "the procedure, not the window, gets it";
}

TEST_F(QueueTest, PeekFiltersByWindowRangeAndThreadMessages) {
    HWND a = MakeWindow(0, 0, 10, 10, WS_POPUP);
    HWND b = MakeWindow(0, 0, 10, 10, WS_POPUP);
    HWND child = MakeChild(a, 5, 0, 0, 5, 5, WS_CHILD);
    PostMessageA(b, WM_USER, 0, 0);
    PostMessageA(child, WM_KEYDOWN, 'A', 0);
    PostMessageA(nullptr, WM_USER + 9, 0, 0);
    PostMessageA(a, WM_MOUSEMOVE, 0, 0);

    MSG msg;
    // The range skips the older key message of the child and finds the mouse message of a.
    // PM_NOREMOVE leaves it there for the loops below.
    EXPECT_TRUE(PeekMessageA(&msg, a, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE));
    EXPECT_EQ(msg.hwnd, a);
    EXPECT_TRUE(PeekMessageA(&msg, a, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.hwnd, child) << "a window's filter takes its children's messages";
    // The handle -1 asks for messages posted to no window. There is one, so the second try fails
    // although other messages are still queued.
    EXPECT_TRUE(PeekMessageA(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 9));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_FALSE(PeekMessageA(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    // The only key message belongs to the child of a, and b has just its WM_USER.
    EXPECT_FALSE(PeekMessageA(&msg, b, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));

    // The discard loop of the program: every keyboard message of a, then its mouse messages.
    while (PeekMessageA(&msg, a, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {}
    while (PeekMessageA(&msg, a, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {}
    // The loops also took the key message of the child, so the first message posted, the one for
    // b, is all that is left.
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, b);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, QuitComesOnceThePostedMessagesAreGone) {
    HWND hwnd = MakeWindow(0, 0, 10, 10, WS_POPUP);
    PostMessageA(hwnd, WM_USER, 0, 0);
    // The quit request is held back while posted messages remain, so WM_USER comes first.
    // GetMessageA then returns FALSE for WM_QUIT, with the exit code 3 in wParam.
    PostQuitMessage(3);
    MSG msg;
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    // The third possible result: -1 is neither a message nor the end, and a loop that only tests
    // for nonzero would take it for a message.
    EXPECT_EQ(GetMessageA(&msg, reinterpret_cast<HWND>(0x12345), 0, 0), -1) << "not a window";
}

TEST_F(QueueTest, TranslateMessagePostsTheCharacterOfTheKey) {
    HWND hwnd = MakeWindow(0, 0, 100, 100);
    Pump();
    // Keys go to the focus window, so without this the checks below would say nothing about
    // translation.
    ASSERT_EQ(GetFocus(), hwnd);
    headless::Type('Q', 'q');
    headless::KeyDown(VK_RETURN);
    WaitForHostEvents();
    Pump();
    std::vector<Seen> chars = Of(WM_CHAR);
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>('q'));
    EXPECT_EQ(chars[1].wParam, static_cast<WPARAM>('\r'));
    std::vector<Seen> downs = Of(WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].wParam, static_cast<WPARAM>('Q'));
    EXPECT_LT(IndexOf(hwnd, WM_KEYDOWN), IndexOf(hwnd, WM_CHAR));
}

// Keys pass through the host as neutral keys and UTF-8 text and come back as
// the same virtual keys, auto-repeat and characters of code page 1252; a key
// no host reports (the full stop) comes as its character alone.
TEST_F(QueueTest, KeysKeepTheirRepeatAndCharactersBeyondAscii) {
    HWND hwnd = MakeWindow(0, 0, 100, 100);
    Pump();
    ASSERT_EQ(GetFocus(), hwnd);
    headless::KeyDown(VK_DOWN);
    // The second argument marks an auto-repeat. It shows up as bit 30 of lParam, which says that
    // the key was already down.
    headless::KeyDown(VK_DOWN, true);
    headless::Type('E', '\xE9');  // é
    headless::Type(0xBE, '.');
    headless::Type('E', '\x80');  // €
    WaitForHostEvents();
    Pump();
    std::vector<Seen> downs = Of(WM_KEYDOWN);
    // Five keys were sent but only four arrive as WM_KEYDOWN, since 0xBE has no host key. The two
    // arrow presses make no character, which leaves three for WM_CHAR.
    ASSERT_EQ(downs.size(), 4u);
    EXPECT_EQ(downs[0].wParam, static_cast<WPARAM>(VK_DOWN));
    EXPECT_EQ(downs[0].lParam & (1 << 30), 0);
    EXPECT_NE(downs[1].lParam & (1 << 30), 0);
    EXPECT_EQ(downs[2].wParam, static_cast<WPARAM>('E'));
    std::vector<Seen> chars = Of(WM_CHAR);
    ASSERT_EQ(chars.size(), 3u);
    EXPECT_EQ(chars[0].wParam, 0xE9u);
    EXPECT_EQ(chars[1].wParam, static_cast<WPARAM>('.'));
    EXPECT_EQ(chars[2].wParam, 0x80u);
}

double ThreadCpuMs() {
    timespec ts;
    // Counts only the time in which the calling thread really ran, so a sleeping thread adds next
    // to nothing. Seconds times 1000 plus nanoseconds / 1,000,000 gives milliseconds: 5,000,000 ns
    // are 5.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

TEST_F(QueueTest, GetMessageWaitsWithoutSpinning) {
    HWND hwnd = MakeWindow(0, 0, 10, 10, WS_POPUP);
    Pump();
    // Posts from a second thread while this one is blocked in GetMessageA, so the post also has to
    // wake the waiting thread.
    std::thread poster([hwnd] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        PostMessageA(hwnd, WM_USER + 5, 0, 0);
    });
    double before = ThreadCpuMs();
    MSG msg;
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    double used = ThreadCpuMs() - before;
    poster.join();
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 5));
    // A loop that polled without pause would use close to the full 200 ms; the limit of 20 leaves
    // room for the normal cost of waking up.
    EXPECT_LT(used, 20.0) << "CPU milliseconds spent waiting 200 ms";
}

TEST_F(QueueTest, MouseGoesToTheWindowUnderThePointerAfterWmSetCursor) {
    HWND main = MakeWindow(0, 0, 800, 600);
    HWND child = MakeChild(main, 12, 100, 100, 50, 50);
    Pump();
    Log().clear();
    // The child starts at (100, 100), so this screen point is (10, 20) in its client area.
    headless::Click(110, 120);
    WaitForHostEvents();
    Pump();
    int setCursor = IndexOf(child, WM_SETCURSOR);
    int down = IndexOf(child, WM_LBUTTONDOWN);
    // IndexOf gives -1 for a message not found, so these must stop the test before the values are
    // used as indexes into the log.
    ASSERT_GE(setCursor, 0);
    ASSERT_GE(down, 0);
    EXPECT_LT(setCursor, down);
    // The low word of lParam in WM_SETCURSOR is the hit-test code.
    EXPECT_EQ(LOWORD(Log()[setCursor].lParam), HTCLIENT);
    EXPECT_EQ(Log()[down].lParam, MAKELPARAM(10, 20)) << "client coordinates";
    EXPECT_EQ(Log()[down].wParam, static_cast<WPARAM>(MK_LBUTTON));
    EXPECT_GE(IndexOf(child, WM_LBUTTONUP), 0);
    EXPECT_EQ(IndexOf(main, WM_LBUTTONDOWN), -1);
    // The child's default WM_SETCURSOR asks its parent first.
    EXPECT_GE(IndexOf(main, WM_SETCURSOR), 0);
}

TEST_F(QueueTest, DisabledWindowsAndTheirChildrenGetNoInput) {
    HWND main = MakeWindow(0, 0, 800, 600);
    HWND child = MakeChild(main, 12, 100, 100, 50, 50);
    Pump();
    ASSERT_EQ(GetFocus(), main);
    // Only main is disabled. The first click below lands on the child, which is itself enabled, so
    // it must be blocked through its parent; the second lands on main.
    EnableWindow(main, FALSE);
    EXPECT_EQ(GetFocus(), nullptr) << "disabling the focus window takes the focus away";
    Log().clear();
    headless::Click(110, 120);
    headless::Click(400, 400);
    headless::Type('C', 'c');
    WaitForHostEvents();
    Pump();
    for (const Seen& s : Log()) {
        EXPECT_FALSE(s.message >= WM_MOUSEFIRST && s.message <= WM_MOUSELAST) << s.message;
        EXPECT_FALSE(s.message >= WM_KEYFIRST && s.message <= WM_KEYLAST) << s.message;
        EXPECT_NE(s.message, static_cast<UINT>(WM_SETCURSOR));
    }
    (void)child;

    EnableWindow(main, TRUE);
    // The same click as before now arrives, which shows that the silence came from disabling and
    // not from input getting lost.
    headless::Click(400, 400);
    WaitForHostEvents();
    Pump();
    EXPECT_GE(IndexOf(main, WM_LBUTTONDOWN), 0);
}

TEST_F(QueueTest, HostFocusSendsActivateAppAndCloseRequestPostsCloseToTheMainWindow) {
    HWND main = MakeWindow(0, 0, 800, 600);
    HWND popup = MakeWindow(100, 100, 200, 200, WS_POPUP | WS_VISIBLE, main);
    Pump();
    Log().clear();
    headless::SetActive(false);
    headless::SetActive(true);
    headless::RequestClose();
    WaitForHostEvents();
    // Sent at once, as the events are read; the close request is posted.
    MSG msg;
    // Reading the queue makes the host events take effect, while PM_NOREMOVE keeps the posted
    // WM_CLOSE in place.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    std::vector<Seen> activations = Of(WM_ACTIVATEAPP);
    // Two top-level windows and two changes make four: both hear of the loss first, then both of
    // the return.
    ASSERT_EQ(activations.size(), 4u);
    EXPECT_EQ(activations[0].wParam, static_cast<WPARAM>(FALSE));
    EXPECT_EQ(activations[1].wParam, static_cast<WPARAM>(FALSE));
    EXPECT_EQ(activations[2].wParam, static_cast<WPARAM>(TRUE));
    // The close request is still only queued, so no procedure has seen it; the Pump below delivers
    // it.
    EXPECT_EQ(IndexOf(main, WM_CLOSE), -1);
    Pump();
    EXPECT_GE(IndexOf(main, WM_CLOSE), 0);
    EXPECT_EQ(IndexOf(popup, WM_CLOSE), -1);
    EXPECT_FALSE(IsWindow(main)) << "the default WM_CLOSE destroys";
    EXPECT_FALSE(IsWindow(popup)) << "with the popups it owns";
}

}  // namespace
