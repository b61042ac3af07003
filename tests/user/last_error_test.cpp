// What each window call leaves in the last error: a call that succeeds leaves
// it alone; one that fails says why, with the code its documentation gives.
#include "support/last_error.h"
#include "user_fixture.h"

using namespace lasterror;
using namespace usertest;

namespace {

// Makes window calls through the helpers Succeeds and Fails, which take a label, the expected code
// for a failure, and the call as a lambda. The first test follows a small family of windows from
// class registration to destruction. Succeeds hands back the result of its call, so the handles
// made early feed the later calls, and the order of the lines matters. The second test provokes
// failures, mostly with the handle of a window already destroyed.
class UserLastError : public UserTest {};

// Adds nothing of its own, so whatever runs inside a call under test is default handling.
LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(UserLastError, ACallThatSucceedsLeavesTheLastErrorAlone) {
    WNDCLASSA wc{};
    // The procedure and the name are the only fields set; the rest stays zero, and registration
    // must accept that.
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "plain";
    Succeeds("RegisterClassA", [&] { return RegisterClassA(&wc); });
    HWND owner = Succeeds("CreateWindowExA", [] {
        return CreateWindowExA(0, "plain", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                               nullptr);
    });
    HWND popup = Succeeds("CreateWindowExA owned", [&] {
        // For a WS_POPUP window the parent argument names an owner. The popup is not a child, yet
        // it is destroyed with its owner.
        return CreateWindowExA(0, "plain", "owned", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, owner, nullptr, nullptr,
                               nullptr);
    });
    HWND child = Succeeds("CreateWindowExA child", [&] {
        // For a child window the menu argument carries its id. GetDlgItem and GetDlgCtrlID look
        // for this 7 below.
        return CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 5, 5, 40, 20, owner,
                               reinterpret_cast<HMENU>(7), nullptr, nullptr);
    });
    Pump();

    RECT r;
    POINT p{1, 1};
    char text[16];
    Succeeds("IsWindow", [&] { return IsWindow(child); });
    Succeeds("IsWindowVisible", [&] { return IsWindowVisible(child); });
    // The lambda compares instead of returning the handle, so a wrong window counts as a failure
    // too.
    Succeeds("GetParent", [&] { return GetParent(child) == owner; });
    Succeeds("GetDlgItem", [&] { return GetDlgItem(owner, 7) == child; });
    Succeeds("GetDlgCtrlID", [&] { return GetDlgCtrlID(child) == 7; });
    Succeeds("GetClientRect", [&] { return GetClientRect(child, &r); });
    Succeeds("GetWindowRect", [&] { return GetWindowRect(child, &r); });
    Succeeds("ClientToScreen", [&] { return ClientToScreen(child, &p); });
    Succeeds("ScreenToClient", [&] { return ScreenToClient(child, &p); });
    Succeeds("SetWindowTextA", [&] { return SetWindowTextA(child, "Go"); });
    // The result is the length without the terminator: 2 for the "Go" set on the line before.
    Succeeds("GetWindowTextA", [&] { return GetWindowTextA(child, text, sizeof text) == 2; });
    Succeeds("MoveWindow", [&] { return MoveWindow(child, 6, 6, 40, 20, TRUE); });
    Succeeds("SetWindowPos", [&] { return SetWindowPos(popup, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); });
    Succeeds("InvalidateRect", [&] { return InvalidateRect(owner, nullptr, TRUE); });
    Succeeds("UpdateWindow", [&] { return UpdateWindow(owner); });
    // EnableWindow returns whether the window was disabled before. The child was enabled, so the
    // first call gives FALSE and is negated; the second finds it disabled and gives TRUE.
    Succeeds("EnableWindow", [&] { return !EnableWindow(child, FALSE); });
    Succeeds("EnableWindow again", [&] { return EnableWindow(child, TRUE); });
    // SetFocus returns the window that had the focus, which may be null even on success, so
    // GetFocus settles that case. The child must be enabled again by now, as a disabled window
    // cannot take the focus.
    Succeeds("SetFocus", [&] { return SetFocus(child) != nullptr || GetFocus() == child; });
    Succeeds("SetForegroundWindow", [&] { return SetForegroundWindow(owner); });
    // The long period keeps the timer from ticking before it is killed on the next line.
    Succeeds("SetTimer", [&] { return SetTimer(owner, 3, 1000, nullptr); });
    Succeeds("KillTimer", [&] { return KillTimer(owner, 3); });
    Succeeds("PostMessageA", [&] { return PostMessageA(owner, WM_USER, 0, 0); });
    // ShowWindow returns whether the window was visible before: nonzero when hiding the shown
    // popup, zero when showing it again, hence the negation below.
    Succeeds("ShowWindow", [&] { return ShowWindow(popup, SW_HIDE); });
    Succeeds("ShowWindow again", [&] { return !ShowWindow(popup, SW_SHOW); });
    HDC dc = Succeeds("GetDC", [&] { return GetDC(owner); });
    Succeeds("ReleaseDC", [&] { return ReleaseDC(owner, dc); });
    // Destroying the owner takes the owned window and the child with it.
    Succeeds("DestroyWindow", [&] { return DestroyWindow(owner); });
    Pump();
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(UserLastError, ACallThatFailsSaysWhy) {
    // A handle that was valid once, so the calls below meet a stale window and not a null one,
    // which some of them treat as a case of its own.
    HWND gone = MakeWindow(0, 0, 10, 10);
    DestroyWindow(gone);
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "twice";
    // Must succeed outside Fails: it makes the registration below a duplicate, and it supplies the
    // class for the creations that have to fail for other reasons.
    ASSERT_TRUE(RegisterClassA(&wc));
    WNDCLASSA noProc{};
    noProc.lpszClassName = "noproc";
    RECT r;
    char text[4];
    Fails("RegisterClassA twice", ERROR_CLASS_ALREADY_EXISTS, [&] { return RegisterClassA(&wc); });
    Fails("RegisterClassA without a procedure", ERROR_INVALID_PARAMETER, [&] { return RegisterClassA(&noProc); });
    Fails("CreateWindowExA of no class", ERROR_CANNOT_FIND_WND_CLASS, [] {
        return CreateWindowExA(0, "nosuch", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    });
    Fails("CreateWindowExA of a child without a parent", ERROR_TLW_WITH_WSCHILD, [] {
        // The class exists, so only the missing parent can be the reason.
        return CreateWindowExA(0, "twice", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    });
    Fails("CreateWindowExA owned by a window gone", ERROR_INVALID_WINDOW_HANDLE, [&] {
        return CreateWindowExA(0, "twice", "", WS_POPUP, 0, 0, 1, 1, gone, nullptr, nullptr, nullptr);
    });
    // Each call on a window that is gone.
    Fails("DestroyWindow", ERROR_INVALID_WINDOW_HANDLE, [&] { return DestroyWindow(gone); });
    // FALSE alone could also mean that the window was hidden before; the last error tells the two
    // apart.
    Fails("ShowWindow", ERROR_INVALID_WINDOW_HANDLE, [&] { return ShowWindow(gone, SW_SHOW); });
    Fails("GetClientRect", ERROR_INVALID_WINDOW_HANDLE, [&] { return GetClientRect(gone, &r); });
    Fails("GetWindowRect", ERROR_INVALID_WINDOW_HANDLE, [&] { return GetWindowRect(gone, &r); });
    Fails("SetWindowTextA", ERROR_INVALID_WINDOW_HANDLE, [&] { return SetWindowTextA(gone, "x"); });
    // Zero is also the result for an empty title, so the code is what marks the failure.
    Fails("GetWindowTextA", ERROR_INVALID_WINDOW_HANDLE, [&] { return GetWindowTextA(gone, text, sizeof text); });
    Fails("SetWindowPos", ERROR_INVALID_WINDOW_HANDLE, [&] { return SetWindowPos(gone, nullptr, 0, 0, 1, 1, 0); });
    Fails("PostMessageA", ERROR_INVALID_WINDOW_HANDLE, [&] { return PostMessageA(gone, WM_USER, 0, 0); });
    // The result of a sent message is whatever the procedure returns, and zero is a common one, so
    // only the last error shows that nobody received it.
    Fails("SendMessageA", ERROR_INVALID_WINDOW_HANDLE, [&] { return SendMessageA(gone, WM_USER, 0, 0); });
    Fails("GetDlgItem", ERROR_INVALID_WINDOW_HANDLE, [&] { return GetDlgItem(gone, 1); });
}

}  // namespace
