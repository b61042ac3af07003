// Windows: creation, destruction, painting and clipping, focus and capture.
#include <vector>

#include "gdi/gdi_internal.h"
#include "user_fixture.h"

using namespace usertest;

namespace {

class WindowsTest : public UserTest {};

// Pixels lie row by row, so y counts whole screen widths; both coordinates must be on the screen.
// The mask drops the top byte and leaves red highest: RGB(255, 0, 0) reads back as 0xFF0000,
// although the COLORREF itself is 0x0000FF.
uint32_t ScreenAt(int x, int y) { return gdi::ScreenPixels()[y * host::kScreenWidth + x] & 0xFFFFFF; }

// Answers WM_CREATE with -1, which makes CreateWindowExA destroy the window and return null. The
// checks inside are EXPECT, since a fatal ASSERT can only stand in a function returning void.
LRESULT CALLBACK RefusingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Log().push_back({hwnd, message, wParam, lParam});
    if (message == WM_CREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        EXPECT_EQ(cs->cx, 30);
        EXPECT_STREQ(cs->lpszName, "refused");
        return -1;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(WindowsTest, CreationDeliversCreateStructAndMinusOneRefuses) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = RefusingProc;
    wc.lpszClassName = "Refusing";
    ASSERT_NE(RegisterClassA(&wc), 0);
    EXPECT_EQ(RegisterClassA(&wc), 0) << "registered twice";
    // The class was registered as "Refusing"; asking for "REFUSING" also checks that class names
    // match whatever their case.
    HWND hwnd = CreateWindowExA(0, "REFUSING", "refused", WS_POPUP, 1, 2, 30, 40, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(hwnd, nullptr);
    // Fatal, because the lines below index the log.
    ASSERT_GE(Log().size(), 3u);
    EXPECT_EQ(Log()[0].message, static_cast<UINT>(WM_NCCREATE));
    EXPECT_EQ(Log()[1].message, static_cast<UINT>(WM_CREATE));
    // Creation returned null, so the handle has to come from the log. Entries 0 and 1 are the
    // creation messages, so WM_NCDESTROY can be at 2 at the earliest; a missing one gives -1 and
    // fails as well.
    EXPECT_GE(IndexOf(Log()[0].hwnd, WM_NCDESTROY), 2);
    EXPECT_FALSE(IsWindow(Log()[0].hwnd));

    // WS_VISIBLE is left out on purpose: the child below has that bit itself and must still count
    // as invisible.
    HWND main = MakeWindow(0, 0, 200, 100, WS_POPUP);
    HWND child = MakeChild(main, 1234, 10, 20, 30, 40);
    EXPECT_EQ(GetDlgCtrlID(child), 1234);
    EXPECT_EQ(GetParent(child), main);
    RECT rc;
    // The parent sits at the screen's origin without a border, so the child's screen rectangle is
    // its own position and size: bottom is 20 + 40 = 60. The client rectangle starts at 0, so its
    // right is the width, 30.
    GetWindowRect(child, &rc);
    EXPECT_EQ(rc.left, 10);
    EXPECT_EQ(rc.bottom, 60);
    GetClientRect(child, &rc);
    EXPECT_EQ(rc.right, 30);
    EXPECT_FALSE(IsWindowVisible(child)) << "its parent is hidden";
    // Client point (15, 25) plus the child's origin (10, 20) gives (25, 45) on the screen.
    POINT pt{15, 25};
    ClientToScreen(child, &pt);
    EXPECT_EQ(pt.x, 25);
    EXPECT_EQ(pt.y, 45);
}

// The update area is one rectangle: what was invalidated, clipped to the
// client area, grows to the rectangle around it all, and a validation takes
// off only what leaves a rectangle.
TEST_F(WindowsTest, UpdateAreaGrowsAroundWhatWasInvalidatedAndShrinksByWholeStrips) {
    // The invalid rectangles are all applied before the valid ones; painted is the rcPaint
    // expected afterwards, all zeros when nothing is left to paint.
    struct Case {
        const char* what;
        std::vector<RECT> invalid, valid;
        RECT painted;
    };
    // The client area is 100 by 80, so {-10, 70, 30, 200} is cut to {0, 70, 30, 80}. The empty
    // rectangle must not count: if it did, the area would grow to {10, 10, 30, 60}. The strip {0,
    // 0, 100, 30} spans the full width of {10, 10, 60, 50}, so removing it leaves the rectangle
    // {10, 30, 60, 50}; the hole touches no side and removes nothing.
    const std::vector<Case> cases = {
        {"two apart", {{10, 10, 20, 20}, {50, 40, 60, 50}}, {}, {10, 10, 60, 50}},
        {"past the edge", {{-10, 70, 30, 200}}, {}, {0, 70, 30, 80}},
        {"outside", {{200, 200, 300, 300}}, {}, {0, 0, 0, 0}},
        {"an empty one", {{30, 30, 30, 60}, {10, 10, 20, 20}}, {}, {10, 10, 20, 20}},
        {"a strip off the top", {{10, 10, 60, 50}}, {{0, 0, 100, 30}}, {10, 30, 60, 50}},
        {"a hole", {{10, 10, 60, 50}}, {{20, 20, 30, 30}}, {10, 10, 60, 50}},
        {"all of it", {{10, 10, 60, 50}}, {{0, 0, 100, 80}}, {0, 0, 0, 0}},
    };
    HWND hwnd = MakeWindow(0, 0, 100, 80, WS_POPUP);
    PAINTSTRUCT ps;
    for (const Case& c : cases) {
        // One window serves every case, so each starts by emptying the update area.
        ValidateRect(hwnd, nullptr);
        for (const RECT& r : c.invalid) InvalidateRect(hwnd, &r, FALSE);
        for (const RECT& r : c.valid) ValidateRect(hwnd, &r);
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        EXPECT_EQ(ps.rcPaint.left, c.painted.left) << c.what;
        EXPECT_EQ(ps.rcPaint.top, c.painted.top) << c.what;
        EXPECT_EQ(ps.rcPaint.right, c.painted.right) << c.what;
        EXPECT_EQ(ps.rcPaint.bottom, c.painted.bottom) << c.what;
    }
}

TEST_F(WindowsTest, DestroyOrderOwnedPopupsAndSafetyInsideDispatch) {
    HWND main = MakeWindow(0, 0, 200, 100);
    HWND child = MakeChild(main, 1, 0, 0, 10, 10);
    HWND grandchild = MakeChild(child, 2, 0, 0, 5, 5);
    HWND popup = MakeWindow(10, 10, 50, 50, WS_POPUP | WS_VISIBLE, child);  // owned by main, the top-level
    EXPECT_EQ(GetParent(popup), main);
    Pump();
    // Drops the messages of creation and first painting, so the indices below compare only the
    // destruction.
    Log().clear();
    PostMessageA(main, WM_CLOSE, 0, 0);  // DefWindowProcA destroys it inside the dispatch
    Pump();
    EXPECT_FALSE(IsWindow(main));
    EXPECT_FALSE(IsWindow(grandchild));
    EXPECT_FALSE(IsWindow(popup));
    int popupGone = IndexOf(popup, WM_NCDESTROY);
    EXPECT_LT(popupGone, IndexOf(main, WM_DESTROY)) << "owned windows go first";
    // WM_DESTROY travels from parent to child and WM_NCDESTROY back from child to parent. A window
    // handling WM_DESTROY therefore still has its children, and one handling WM_NCDESTROY has
    // already lost them.
    EXPECT_LT(IndexOf(main, WM_DESTROY), IndexOf(child, WM_DESTROY));
    EXPECT_LT(IndexOf(child, WM_DESTROY), IndexOf(grandchild, WM_DESTROY));
    EXPECT_LT(IndexOf(grandchild, WM_NCDESTROY), IndexOf(child, WM_NCDESTROY));
    EXPECT_LT(IndexOf(child, WM_NCDESTROY), IndexOf(main, WM_NCDESTROY));
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowsTest, ParentPaintsBeforeItsChildrenAndInvalidationReachesThem) {
    HWND main = MakeWindow(0, 0, 400, 300);
    HWND a = MakeChild(main, 1, 10, 10, 50, 50);
    HWND b = MakeChild(main, 2, 300, 200, 50, 50);
    Pump();
    ASSERT_GE(IndexOf(a, WM_PAINT), 0);
    EXPECT_LT(IndexOf(main, WM_PAINT), IndexOf(a, WM_PAINT));
    EXPECT_LT(IndexOf(main, WM_PAINT), IndexOf(b, WM_PAINT));

    Log().clear();
    // Child a covers 10 to 60 both ways and lies inside this corner; b starts at (300, 200) and
    // lies outside.
    RECT corner{0, 0, 100, 100};
    InvalidateRect(main, &corner, FALSE);
    Pump();
    EXPECT_GE(IndexOf(main, WM_PAINT), 0);
    EXPECT_GT(IndexOf(a, WM_PAINT), IndexOf(main, WM_PAINT)) << "the parent covered it";
    EXPECT_EQ(IndexOf(b, WM_PAINT), -1) << "outside the invalidated area";
    EXPECT_EQ(IndexOf(main, WM_ERASEBKGND), -1) << "invalidated without erasing";

    Log().clear();
    InvalidateRect(b, nullptr, TRUE);
    // WM_PAINT is produced from the update area when the queue is read, not posted by
    // InvalidateRect, so validating before the pump leaves nothing to deliver.
    ValidateRect(b, nullptr);
    Pump();
    EXPECT_EQ(IndexOf(b, WM_PAINT), -1);
}

TEST_F(WindowsTest, APopupAboveClipsTheWindowBelowAndUncoversItWhenItGoes) {
    HWND main = MakeWindow(0, 0, 800, 600);
    HWND popup = MakeWindow(100, 100, 200, 100, WS_POPUP | WS_VISIBLE, main);
    Pump();
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HDC top = GetDC(popup);
    RECT all{0, 0, 800, 600};
    // The rectangle is larger than the popup, so the fill is clipped to it: 100 to 300 across and
    // 100 to 200 down on the screen. The main window is filled second, so blue surviving at (150,
    // 150) shows that its fill left the popup alone, while (301, 150) is just past the popup's
    // right edge.
    FillRect(top, &all, blue);
    ReleaseDC(popup, top);
    HDC below = GetDC(main);
    FillRect(below, &all, red);
    ReleaseDC(main, below);
    EXPECT_EQ(ScreenAt(150, 150), 0x0000FFu) << "the popup above is not overwritten";
    EXPECT_EQ(ScreenAt(50, 50), 0xFF0000u);
    EXPECT_EQ(ScreenAt(301, 150), 0xFF0000u);

    Log().clear();
    DestroyWindow(popup);
    Pump();
    std::vector<Seen> erases = Of(WM_ERASEBKGND);
    ASSERT_FALSE(erases.empty()) << "the uncovered area is repainted, with erasing";
    EXPECT_EQ(erases[0].hwnd, main);

    PAINTSTRUCT ps;
    RECT part{10, 20, 30, 40};
    // The pump has already dealt with the uncovered area, so this is the whole update area. The
    // fill asks for the full window, yet only (15, 25), inside it, turns blue; (50, 50) keeps the
    // earlier red.
    InvalidateRect(main, &part, FALSE);
    HDC dc = BeginPaint(main, &ps);
    EXPECT_EQ(ps.rcPaint.left, 10);
    EXPECT_EQ(ps.rcPaint.bottom, 40);
    FillRect(dc, &all, blue);
    EndPaint(main, &ps);
    EXPECT_EQ(ScreenAt(15, 25), 0x0000FFu);
    EXPECT_EQ(ScreenAt(50, 50), 0xFF0000u) << "a paint draws only in its update area";
    DeleteObject(red);
    DeleteObject(blue);
}

TEST_F(WindowsTest, OnlyTheWindowThatWasCoveredRepaintsWhenAPopupGoes) {
    HWND main = MakeWindow(0, 0, 800, 600);
    HWND dialog = MakeWindow(220, 120, 360, 360, WS_POPUP | WS_VISIBLE, main);
    // Same rectangle as the dialog, so everything it uncovers belongs to the dialog and nothing to
    // main.
    HWND inner = MakeWindow(220, 120, 360, 360, WS_POPUP | WS_VISIBLE, dialog);
    Pump();
    Log().clear();
    DestroyWindow(inner);
    Pump();
    EXPECT_GE(IndexOf(dialog, WM_PAINT), 0);
    EXPECT_EQ(IndexOf(main, WM_PAINT), -1) << "the dialog still covers it there";
    // Activation passes to the destroyed window's owner.
    EXPECT_EQ(GetActiveWindow(), dialog);
}

TEST_F(WindowsTest, FocusAndCaptureMessagesNameTheOtherWindow) {
    HWND main = MakeWindow(0, 0, 800, 600);
    HWND a = MakeChild(main, 1, 0, 0, 10, 10);
    Pump();
    ASSERT_EQ(GetFocus(), main);
    Log().clear();
    // SetFocus returns the previous holder. Main is already active, so just two messages are
    // expected: the loser is told who gains the focus, then the gainer who lost it.
    EXPECT_EQ(SetFocus(a), main);
    ASSERT_EQ(Log().size(), 2u);
    EXPECT_EQ(Log()[0].message, static_cast<UINT>(WM_KILLFOCUS));
    EXPECT_EQ(Log()[0].hwnd, main);
    EXPECT_EQ(Log()[0].wParam, reinterpret_cast<WPARAM>(a));
    EXPECT_EQ(Log()[1].message, static_cast<UINT>(WM_SETFOCUS));
    EXPECT_EQ(Log()[1].wParam, reinterpret_cast<WPARAM>(main));

    Log().clear();
    // Nobody holds the capture yet, so this call notifies no window. The next one tells a that
    // main takes over, and the release tells main, which makes two WM_CAPTURECHANGED.
    SetCapture(a);
    SetCapture(main);
    EXPECT_EQ(GetCapture(), main);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    std::vector<Seen> changed = Of(WM_CAPTURECHANGED);
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0].hwnd, a);
    EXPECT_EQ(changed[0].lParam, reinterpret_cast<LPARAM>(main));
    EXPECT_EQ(changed[1].hwnd, main);

    Log().clear();
    // The result is whether the window was disabled before, hence FALSE first and nonzero on the
    // repeat. The repeat changes nothing and sends no WM_ENABLE, so one is logged. Since a held
    // the focus, disabling it leaves no focus window.
    EXPECT_FALSE(EnableWindow(a, FALSE));
    EXPECT_NE(EnableWindow(a, FALSE), FALSE) << "returns that it was disabled";
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(SetFocus(a), nullptr) << "a disabled window takes no focus";
    EXPECT_EQ(GetFocus(), nullptr);
    std::vector<Seen> enables = Of(WM_ENABLE);
    ASSERT_EQ(enables.size(), 1u);
    EXPECT_EQ(enables[0].wParam, static_cast<WPARAM>(FALSE));
}

}  // namespace
