// The keyboard map: which key flashes which button, for how long, and which
// command it posts, in each screen mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "controls/controls.h"
#include "support/win32_stubs.h"

namespace {

// What a key did, in order: "down <id>", "wait <ms>", "up <id>", "post <id>".
std::vector<std::string> steps;

HWND ButtonWindow(int nId) { return (HWND)(INT_PTR)(0x1000 + nId); }

}  // namespace

BUTTONDEF CmdButtons[NUM_CMD_BUTTONS] = {
    {ButtonWindow(ID_OK), ID_OK, 0, 0, 0, 0},       {ButtonWindow(ID_QUIT), ID_QUIT, 0, 0, 0, 0},
    {ButtonWindow(ID_PRINT), ID_PRINT, 0, 0, 0, 0}, {ButtonWindow(ID_CLEAR), ID_CLEAR, 0, 0, 0, 0},
    {ButtonWindow(ID_INFO), ID_INFO, 0, 0, 0, 0},   {ButtonWindow(ID_UP), ID_UP, 0, 0, 0, 0},
    {ButtonWindow(ID_DOWN), ID_DOWN, 0, 0, 0, 0},
};

void Delay(DWORD dwMilliseconds) { steps.push_back("wait " + std::to_string(dwMilliseconds)); }

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM) {
    if (Msg == BM_SETSTATE)
        steps.push_back(std::string(wParam ? "down " : "up ") + std::to_string((INT_PTR)hWnd - 0x1000));
    return 0;
}

namespace {

std::vector<std::string> Flash(int nId) {
    std::vector<std::string> s = {"down " + std::to_string(nId), "wait 125", "up " + std::to_string(nId)};
    if (nId == ID_QUIT) s.push_back("wait 125");  // Quit holds a moment longer
    s.push_back("post " + std::to_string(nId));
    return s;
}

// Runs one key on the main window; what it did.
std::vector<std::string> Press(bool bChar, WPARAM code, int nMode) {
    stubs::Reset();
    steps.clear();
    nScreenMode = nMode;
    if (bChar)
        OnChar(hwndMain, WM_CHAR, code, 0);
    else
        OnKeyDown(hwndMain, WM_KEYDOWN, code, 0);
    for (const MSG& msg : stubs::queue) {
        EXPECT_EQ(msg.hwnd, hwndMain);
        EXPECT_EQ(msg.message, UINT(WM_COMMAND));
        EXPECT_EQ(msg.lParam, 0);
        steps.push_back("post " + std::to_string(msg.wParam));
    }
    return steps;
}

TEST(KeyMap, EachKeyFlashesItsButtonThenPostsItsCommand) {
    struct Case {
        bool bChar;  // a character (WM_CHAR), else a key (WM_KEYDOWN)
        WPARAM code;
        int nId;     // in its screen mode; 0 for nothing
    };
    const Case cases[] = {
        {true, 'Q', ID_QUIT},  {true, 'q', ID_QUIT},   {true, 'P', ID_PRINT},   {true, 'p', ID_PRINT},
        {true, 'C', ID_CLEAR}, {true, 'c', ID_CLEAR},  {true, 'I', ID_INFO},    {true, 'i', ID_INFO},
        {false, VK_PRIOR, ID_UP}, {false, VK_UP, ID_UP}, {false, VK_NEXT, ID_DOWN}, {false, VK_DOWN, ID_DOWN},
        {false, VK_RETURN, ID_OK}, {false, VK_SPACE, ID_OK},
        {true, 'x', 0},        {true, 'u', 0},         {true, 'd', 0},          {true, '\r', 0},
        {false, VK_LEFT, 0},   {false, VK_RIGHT, 0},   {false, VK_ESCAPE, 0},   {false, 'Q', 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.bChar ? "character " : "key ") << c.code);
        const bool bIntroKey = c.nId == ID_OK;
        // In its own mode: the flash and the command; in the other, nothing.
        const int nOwnMode = bIntroKey ? MODE_INTRO_SHOWN : MODE_COLOURING;
        const int nOtherMode = bIntroKey ? MODE_COLOURING : MODE_INTRO_SHOWN;
        EXPECT_EQ(Press(c.bChar, c.code, nOwnMode), c.nId ? Flash(c.nId) : std::vector<std::string>{});
        EXPECT_EQ(Press(c.bChar, c.code, nOtherMode), std::vector<std::string>{});
    }
    // Every mode but colouring takes the intro keys.
    EXPECT_EQ(Press(false, VK_RETURN, MODE_INTRO_UNPAINTED), Flash(ID_OK));
    EXPECT_EQ(Press(false, VK_SPACE, MODE_INTRO_ACCEPTED), Flash(ID_OK));
}

}  // namespace
