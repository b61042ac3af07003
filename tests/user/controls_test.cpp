// The button and static classes.
#include <chrono>
#include <thread>
#include <utility>

#include "gdi/gdi_internal.h"
#include "testing/headless.h"
#include "user_fixture.h"

using namespace usertest;

namespace {

class ControlsTest : public UserTest {};

// Pixels lie row by row, and the mask drops the top byte. The result reads 0xRRGGBB, the reverse
// of the byte order RGB() makes, so red is 0xFF0000 here. The point must lie on the screen, as
// nothing checks it.
uint32_t ScreenAt(int x, int y) { return gdi::ScreenPixels()[y * host::kScreenWidth + x] & 0xFFFFFF; }

// Sleeps first and pumps afterwards, so whatever falls due during the pause is dispatched in the
// same call.
void Settle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    Pump();
}

// For a child window the menu argument carries the control's id, which is the number that comes
// back in WM_COMMAND.
HWND Button(HWND parent, int id, DWORD type, int x, int y, int w, int h, const char* text = "") {
    return CreateWindowExA(0, "BUTTON", text, WS_CHILD | WS_VISIBLE | type, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
}

std::vector<Seen> Commands() { return Of(WM_COMMAND); }

TEST_F(ControlsTest, OwnerDrawnButtonPressDragOutDragInRelease) {
    HWND main = MakeWindow(0, 0, 800, 600);
    // Covers 100 to 144 in both directions, so 110 and 120 below are inside while 300 and 400 are
    // outside.
    HWND button = Button(main, 2008, BS_OWNERDRAW, 100, 100, 45, 45);
    Pump();
    ASSERT_FALSE(Draws().empty()) << "drawn when first painted";
    EXPECT_EQ(Draws().back().CtlType, static_cast<UINT>(ODT_BUTTON));
    EXPECT_EQ(Draws().back().CtlID, 2008u);
    EXPECT_EQ(Draws().back().hwndItem, button);
    EXPECT_EQ(Draws().back().itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
    EXPECT_EQ(Draws().back().rcItem.right, 45);
    EXPECT_EQ(Draws().back().rcItem.bottom, 45);
    EXPECT_EQ(Draws().back().itemState, 0u);

    // Cleared before each step, so that the checks see only the drawing which that step caused.
    Draws().clear();
    headless::MouseDown(110, 110);
    Settle();
    EXPECT_EQ(GetFocus(), button) << "a click takes the focus";
    // The capture keeps mouse messages coming to the button after the pointer has left it, which
    // the drag below depends on.
    EXPECT_EQ(GetCapture(), button);
    ASSERT_FALSE(Draws().empty());
    EXPECT_EQ(Draws().back().itemState, static_cast<UINT>(ODS_SELECTED | ODS_FOCUS));

    Draws().clear();
    headless::MouseMove(300, 300);
    Settle();
    ASSERT_EQ(Draws().size(), 1u) << "drawn released while the pointer is outside";
    EXPECT_EQ(Draws().back().itemState, static_cast<UINT>(ODS_FOCUS));
    headless::MouseMove(120, 120);
    Settle();
    EXPECT_EQ(Draws().back().itemState, static_cast<UINT>(ODS_SELECTED | ODS_FOCUS));
    EXPECT_TRUE(Commands().empty()) << "nothing until the release";

    headless::MouseUp(120, 120);
    Settle();
    // The release ends the pressed look, but the focus stays with the button.
    EXPECT_EQ(Draws().back().itemState, static_cast<UINT>(ODS_FOCUS));
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].hwnd, main);
    EXPECT_EQ(Commands()[0].wParam, MAKEWPARAM(2008, BN_CLICKED));
    EXPECT_EQ(Commands()[0].lParam, reinterpret_cast<LPARAM>(button));
    EXPECT_EQ(GetCapture(), nullptr);

    // Released outside: no command.
    headless::MouseDown(110, 110);
    // Press and release are both waiting when Settle runs, so they are handled in one go.
    headless::MouseUp(400, 400);
    Settle();
    // The log was not cleared, so the one command is still that of the first release.
    EXPECT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Draws().back().itemState, static_cast<UINT>(ODS_FOCUS));

    Draws().clear();
    SetFocus(main);
    // No messages are pumped after SetFocus, so the drawing must happen inside the call.
    ASSERT_EQ(Draws().size(), 1u) << "losing the focus redraws";
    EXPECT_EQ(Draws().back().itemAction, static_cast<UINT>(ODA_FOCUS));
    EXPECT_EQ(Draws().back().itemState, 0u);
}

TEST_F(ControlsTest, SetStateRedrawsAtOnceAndDisabledButtonsSaySo) {
    HWND main = MakeWindow(0, 0, 800, 600);
    HWND button = Button(main, 1001, BS_OWNERDRAW, 12, 12, 96, 45);
    Pump();
    Draws().clear();
    // Changes only the pressed look: no mouse is involved and the button does not take part in a
    // click.
    SendMessageA(button, BM_SETSTATE, TRUE, 0);
    ASSERT_EQ(Draws().size(), 1u) << "drawn inside the call, not at the next paint";
    EXPECT_EQ(Draws()[0].itemState & ODS_SELECTED, static_cast<UINT>(ODS_SELECTED));
    EXPECT_EQ(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    SendMessageA(button, BM_SETSTATE, FALSE, 0);
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(Draws()[1].itemState & ODS_SELECTED, 0u);

    EnableWindow(button, FALSE);
    // Unlike the state change above, the disabled look is given a pump before it is checked.
    Pump();
    EXPECT_EQ(Draws().back().itemState & ODS_DISABLED, static_cast<UINT>(ODS_DISABLED));
    Draws().clear();
    headless::Click(20, 20);
    Settle();
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(Draws().empty()) << "a disabled button is not pressed";
}

TEST_F(ControlsTest, RadioButtonsReportClicksAndShowThroughANullBrush) {
    HWND main = MakeWindow(0, 0, 800, 600);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HDC dc = GetDC(main);
    RECT all{0, 0, 800, 600};
    // Paints the parent directly, so that any background drawn by the radio button would show up
    // against the red.
    FillRect(dc, &all, red);
    ReleaseDC(main, dc);
    ctlColorBrush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    HWND radio = Button(main, 112, BS_RADIOBUTTON, 100, 100, 210, 24);
    // Drops the parent's pending paint, which could otherwise wipe out the red when messages are
    // pumped.
    ValidateRect(main, nullptr);
    Pump();
    // Far to the right of the circle, and the label is empty, so only a background could change
    // this pixel.
    EXPECT_EQ(ScreenAt(100 + 150, 102), 0xFF0000u) << "transparent: the parent's picture stays";
    EXPECT_NE(ScreenAt(100 + 6, 100 + 5), 0xFF0000u) << "the circle";

    headless::Click(105, 110);
    Settle();
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].wParam, MAKEWPARAM(112, BN_CLICKED));
    // With BS_RADIOBUTTON the click is only reported; setting the check mark is left to the
    // parent.
    EXPECT_EQ(SendMessageA(radio, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "not an automatic radio button";
    uint32_t centreBefore = ScreenAt(100 + 6, 112);
    SendMessageA(radio, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageA(radio, BM_GETCHECK, 0, 0), BST_CHECKED);
    // Read without pumping, so BM_SETCHECK has to redraw the button before it returns.
    EXPECT_NE(ScreenAt(100 + 6, 112), centreBefore) << "the dot";

    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    ctlColorBrush = green;
    // The control cannot know that the variable has changed, so it must be told to paint again.
    InvalidateRect(radio, nullptr, FALSE);
    Pump();
    EXPECT_EQ(ScreenAt(100 + 150, 102), 0x00FF00u) << "any other brush fills the background";
    // The button goes before the brushes, so it cannot paint with a deleted one.
    DestroyWindow(radio);
    DeleteObject(red);
    DeleteObject(green);
}

TEST_F(ControlsTest, CentredStaticTextDrawsInItsRectangleWithoutABackground) {
    HWND main = MakeWindow(0, 0, 800, 600);
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    HDC dc = GetDC(main);
    RECT all{0, 0, 800, 600};
    FillRect(dc, &all, white);
    ReleaseDC(main, dc);
    ctlColorBrush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    HFONT font = CreateFontA(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "arial");
    HWND text = CreateWindowExA(0, "Static", "Version 1.02", WS_CHILD | WS_VISIBLE | SS_CENTER, 100, 200, 360, 18,
                                main, reinterpret_cast<HMENU>(2502), nullptr, nullptr);
    // The last argument asks for no redraw; the text first appears when messages are pumped below.
    SendMessageA(text, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    EXPECT_EQ(SendMessageA(text, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
    ValidateRect(main, nullptr);
    Pump();
    // The extremes start at the opposite ends, so the first dark pixel sets both. With none found
    // the middle would come out as 400 and fail too.
    int dark = 0, leftmost = 800, rightmost = 0;
    for (int y = 200; y < 218; ++y)
        for (int x = 100; x < 460; ++x)
            if ((ScreenAt(x, y) & 0xFF) < 0x80) {
                ++dark;
                leftmost = std::min(leftmost, x);
                rightmost = std::max(rightmost, x);
            }
    EXPECT_GT(dark, 40) << "the text is there";
    // The box runs from 100 to 460, so its middle is 280. The tolerance of 6 allows for uneven
    // space around the letters.
    EXPECT_NEAR((leftmost + rightmost) / 2.0, 280, 6) << "centred";
    EXPECT_EQ(ScreenAt(101, 201), 0xFFFFFFu) << "no background box";
    // This row lies below the box, which ends at 218, so nothing may have been drawn there.
    for (int x = 0; x < 800; ++x) EXPECT_EQ(ScreenAt(x, 230), 0xFFFFFFu) << x;
    // The mouse goes through a static to its parent.
    Log().clear();
    // The point is inside the static, yet the button message must turn up in the log of the main
    // window.
    headless::Click(280, 205);
    Settle();
    EXPECT_GE(IndexOf(main, WM_LBUTTONDOWN), 0);
    // WM_SETFONT does not hand over the font, so the test deletes it, and only after the control
    // using it is gone.
    DestroyWindow(text);
    DeleteObject(font);
}

TEST_F(ControlsTest, CursorAndIconResourcesDecodeAndSystemOnesAreShared) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    HCURSOR edit = LoadCursorA(instance, "EditCursor");
    ASSERT_NE(edit, nullptr);
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    // Loading a system cursor twice gives the same handle, not a second copy.
    EXPECT_EQ(arrow, LoadCursorA(nullptr, IDC_ARROW));
    SetCursor(arrow);
    // SetCursor returns the cursor it replaces, which shows that the arrow was in place.
    EXPECT_EQ(SetCursor(edit), arrow);
    EXPECT_EQ(headless::ShownCursor(), edit);
    // Reports success although the shared cursor stays, as the next load shows.
    EXPECT_TRUE(DestroyCursor(arrow));
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow) << "system cursors are not destroyed";
    EXPECT_TRUE(DestroyCursor(edit));
    // A cursor loaded from the program's own resources is really destroyed, so the second attempt
    // finds an invalid handle.
    EXPECT_FALSE(DestroyCursor(edit));
    EXPECT_EQ(LoadCursorA(instance, "NoSuchCursor"), nullptr);

    HWND main = MakeWindow(0, 0, 800, 600);
    Pump();
    // The busy cursors reach the screen as the system's busy shape, the others not.
    for (auto [id, wait] : {std::pair{IDC_WAIT, true}, {IDC_ARROW, false}, {MAKEINTRESOURCEA(32650), true},
                            {IDC_IBEAM, false}}) {  // 32650: the arrow with the busy shape
        SetCursor(LoadCursorA(nullptr, id));
        // The shape is only checked after messages have been pumped.
        Pump();
        EXPECT_EQ(headless::WaitCursorShown(), wait) << reinterpret_cast<uintptr_t>(id);
    }
    HICON icon = LoadIconA(instance, "ZebIcon");
    ASSERT_NE(icon, nullptr);
    HDC dc = GetDC(main);
    RECT all{0, 0, 800, 600};
    // A plain white ground lets every pixel that differs be counted as part of the icon.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_TRUE(DrawIcon(dc, 10, 10, icon));
    ReleaseDC(main, dc);
    int changed = 0;
    for (int y = 10; y < 42; ++y)
        for (int x = 10; x < 42; ++x) changed += ScreenAt(x, y) != 0xFFFFFFu;
    // The square has 1024 pixels, so 100 is a low bar that leaves room for the transparent parts.
    EXPECT_GT(changed, 100) << "the 32 x 32 picture";
    EXPECT_EQ(ScreenAt(43, 43), 0xFFFFFFu);
    EXPECT_TRUE(DestroyIcon(icon));
}

}  // namespace
