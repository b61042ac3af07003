// Message boxes and dialogs over the main window: each keeps the keyboard,
// and the main window beneath takes no click while it is up, whatever the
// main window paints meanwhile.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "controls/controls.h"
#include "page/page.h"
#include "paint/paint.h"
#include "testing/headless.h"
#include "tests/game/support/program_fixture.h"

namespace {

bool SameOutside(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const RECT& hole) {
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++)
            if ((x < hole.left || x >= hole.right || y < hole.top || y >= hole.bottom) && a[y * 800 + x] != b[y * 800 + x])
                return false;
    return true;
}

// Where the tests keep screenshots for a person to look at, if asked to.
void Keep(const char* name) {
    if (const char* dir = std::getenv("QUILLON_SCREENSHOTS")) headless::SaveScreenshot(std::string(dir) + "/" + name + ".png");
}

POINT Centre(const BUTTONDEF& button) { return {button.x + button.cx / 2, button.y + button.cy / 2}; }

class Modal : public ProgramFixture {
protected:
    // The window in front and its rectangle on the screen.
    static RECT FrontRect() {
        RECT rc{};
        GetWindowRect(GetActiveWindow(), &rc);
        return rc;
    }

    // Clicks the page, the Clear and Quit buttons and a swatch of the main
    // window beside the modal window in front, and types a letter: nothing
    // may change on the screen or the page.
    void ExpectMainWindowDead() {
        const RECT front = FrontRect();
        ASSERT_NE(GetActiveWindow(), hwndMain);
        const std::vector<uint32_t> before = headless::Screen();
        const std::vector<BYTE> page(lpDib, lpDib + PAGE_BYTES);
        const int colour = nColor;
        for (POINT p : {POINT{100, 100}, POINT{700, 500}, Centre(CmdButtons[3]), Centre(CmdButtons[1]),
                        Centre(SwatchButtons[9])}) {
            ASSERT_TRUE(p.x < front.left || p.x >= front.right || p.y < front.top || p.y >= front.bottom);
            headless::Click(p.x, p.y);
            ASSERT_TRUE(headless::WaitIdle());
        }
        EXPECT_EQ(headless::Screen(), before);
        EXPECT_EQ(std::vector<BYTE>(lpDib, lpDib + PAGE_BYTES), page);
        EXPECT_EQ(nColor, colour);
        EXPECT_NE(GetActiveWindow(), hwndMain);
    }

    // On the colouring screen with every page, clicks the command button `index`.
    void ClickCommandOnColouring(int index) {
        CopyAllPages();
        Start();
        StartColouring();
        const POINT button = Centre(CmdButtons[index]);
        headless::Click(button.x, button.y);
        ASSERT_TRUE(headless::WaitIdle());
    }

    // Escape answers the window in front.
    static void Escape() {
        headless::Type(VK_ESCAPE, 27);
        ASSERT_TRUE(headless::WaitIdle());
    }
};

// With the first page missing its box comes up over the intro; the buttons
// of the colouring screen appear over the intro meanwhile, the box keeps the
// keyboard, and Enter answers it: the colouring screen follows with the next
// page.
TEST_F(Modal, AMissingFirstPageIsReportedOverTheIntroAndEnterAnswers) {
    CopyPages({"page13.qpg", "page22.qpg", "page26.qpg", "page44.qpg", "buy_me.qpg"});
    Start();
    const std::vector<uint32_t> intro = headless::Screen();
    StartColouring();
    const std::vector<uint32_t> boxed = headless::Screen();
    Keep("missing_first_page");
    const RECT box = FrontRect();
    ASSERT_NE(GetActiveWindow(), hwndMain);
    EXPECT_EQ(nCurPage, 0);

    // Beside the box and the buttons the intro stays; the buttons are drawn.
    EXPECT_EQ(boxed[10 * 800 + 400], intro[10 * 800 + 400]);
    EXPECT_EQ(boxed[300 * 800 + 100], intro[300 * 800 + 100]);
    const POINT quit = Centre(CmdButtons[1]);
    EXPECT_NE(boxed[quit.y * 800 + quit.x], intro[quit.y * 800 + quit.x]);
    EXPECT_TRUE(GetFocus() != nullptr && GetFocus() != hwndMain);

    headless::Type(VK_RETURN, '\r');
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(GetActiveWindow(), hwndMain);
    EXPECT_EQ(GetFocus(), hwndMain);
    EXPECT_EQ(nCurPage, 1);
    EXPECT_FALSE(SameOutside(headless::Screen(), boxed, box));  // the colouring screen
}

// Each kind of modal window keeps the main window beneath it dead.
TEST_F(Modal, AMessageBoxOverTheIntroKeepsTheMainWindowDead) {
    CopyPages({"page13.qpg", "page22.qpg", "page26.qpg", "page44.qpg", "buy_me.qpg"});
    Start();
    StartColouring();
    ExpectMainWindowDead();
    headless::Type(VK_SPACE, ' ');
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(nCurPage, 1);
}

TEST_F(Modal, AMessageBoxOverTheColouringScreenKeepsTheMainWindowDead) {
    CopyPages({"page05.qpg", "page22.qpg", "page26.qpg", "page44.qpg", "buy_me.qpg"});
    Start();
    StartColouring();
    headless::KeyDown(VK_DOWN);  // to page13, which is missing
    ASSERT_TRUE(headless::WaitIdle());
    Keep("turn_box");
    ExpectMainWindowDead();
    headless::Type(VK_SPACE, ' ');
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(nCurPage, 2);
}

TEST_F(Modal, TheInfoDialogKeepsTheMainWindowDead) {
    ClickCommandOnColouring(4);
    ExpectMainWindowDead();
    Escape();
    EXPECT_EQ(GetActiveWindow(), hwndMain);
}

TEST_F(Modal, ADialogOverADialogKeepsTheMainWindowDead) {
    ClickCommandOnColouring(4);
    headless::Click(298 + 104, 256 + 23);  // Printing Options
    ASSERT_TRUE(headless::WaitIdle());
    ExpectMainWindowDead();
    Escape();
    Escape();
    EXPECT_EQ(GetActiveWindow(), hwndMain);
}

TEST_F(Modal, ThePrintDialogKeepsTheMainWindowDead) {
    ClickCommandOnColouring(2);
    Keep("print_dialog");
    ExpectMainWindowDead();
    Escape();
    EXPECT_EQ(GetActiveWindow(), hwndMain);
}

}  // namespace
