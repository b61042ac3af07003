// The modal loop of message boxes and dialogs, on the window manager alone:
// the owner stays disabled for the whole loop, even when it enables itself
// meanwhile, and a disabled window takes neither the focus nor a click.
#include <windows.h>

#include "testing/headless.h"
#include "tests/user/user_fixture.h"

namespace {

using namespace usertest;

struct UnderBox {
    HWND owner = nullptr;
    HWND box = nullptr;
    HWND focusBefore = nullptr;
    BOOL enabledAfterEnable = TRUE;
    HWND setFocusResult = nullptr;
    HWND focusAfter = nullptr;
    HWND focusParent = nullptr;
    int calls = 0;
} under;

// While the box runs, the owner does what the game's colouring paint does:
// it enables itself and takes the focus. Then a click on it and Space follow.
void CALLBACK OwnerWakes(HWND, UINT, UINT_PTR id, DWORD) {
    if (++under.calls < 3) return;
    KillTimer(nullptr, id);
    under.box = GetActiveWindow();
    under.focusBefore = GetFocus();
    EnableWindow(under.owner, TRUE);
    under.enabledAfterEnable = IsWindowEnabled(under.owner);
    under.setFocusResult = SetFocus(under.owner);
    under.focusAfter = GetFocus();
    under.focusParent = GetParent(under.focusAfter);
    Log().clear();
    headless::Click(20, 20);
    headless::KeyDown(VK_SPACE);
    headless::KeyUp(VK_SPACE);
}

class ModalTest : public UserTest {};

TEST_F(ModalTest, TheOwnerStaysDisabledForTheWholeBoxAndSpaceAnswers) {
    under = {};
    under.owner = MakeWindow(0, 0, 800, 600);
    Pump();
    SetTimer(nullptr, 0, 20, OwnerWakes);
    EXPECT_EQ(MessageBoxA(under.owner, "The file page05.qpg is missing.", "Quillon", MB_OKCANCEL), IDOK);
    EXPECT_NE(under.box, under.owner);
    EXPECT_FALSE(under.enabledAfterEnable);
    EXPECT_EQ(under.setFocusResult, nullptr);
    EXPECT_EQ(under.focusAfter, under.focusBefore);
    EXPECT_EQ(under.focusParent, under.box);
    EXPECT_EQ(IndexOf(under.owner, WM_LBUTTONDOWN), -1) << "the click beside the box reached the owner";
    EXPECT_EQ(IndexOf(under.owner, WM_KEYDOWN), -1);
    // The box gone, the owner is enabled again and has the focus.
    EXPECT_TRUE(IsWindowEnabled(under.owner));
    EXPECT_EQ(GetFocus(), under.owner);
}

TEST_F(ModalTest, SetFocusOnADisabledWindowFails) {
    HWND a = MakeWindow(0, 0, 400, 600);
    HWND child = MakeChild(a, 5, 10, 10, 50, 50);
    Pump();
    SetFocus(a);
    EnableWindow(child, FALSE);
    EXPECT_EQ(SetFocus(child), nullptr);
    EXPECT_EQ(GetFocus(), a);
    EnableWindow(a, FALSE);
    EXPECT_EQ(GetFocus(), nullptr);  // disabling the focus window takes the focus away
    EXPECT_EQ(SetFocus(a), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EnableWindow(a, TRUE);
    EnableWindow(child, TRUE);
    EXPECT_EQ(SetFocus(child), nullptr);  // nothing had the focus
    EXPECT_EQ(GetFocus(), child);
}

}  // namespace
