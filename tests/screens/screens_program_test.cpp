// The intro, the colouring screen's frame and button bar, choosing colours,
// and the dialogs, as a user meets them on the headless host.
#include <mmsystem.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "controls/controls.h"
#include "page/page.h"
#include "paint/paint.h"
#include "testing/record.h"
#include "screens/dialogs.h"
#include "tests/game/support/program_fixture.h"
#include "tests/screens/printer_file.h"
#include "tests/screens/screen_check.h"

namespace {

using namespace screens_test;

std::string SwatchPicture(int nColour) {
    char szName[24];
    std::snprintf(szName, sizeof szName, "swatch%03d", nColour);
    return szName;
}

// Where the tests keep screenshots for a person to look at, if asked to.
void Keep(const char* lpszName) {
    if (const char* lpszDir = std::getenv("QUILLON_SCREENSHOTS"))
        headless::SaveScreenshot(std::string(lpszDir) + "/" + lpszName + ".png");
}

Area Rect(const BUTTONDEF& button) {
    return {button.x, button.y, button.cx, button.cy};
}

Area Centre(const Area& a) {
    return {a.x + a.cx / 2, a.y + a.cy / 2, 1, 1};
}

// As a person clicks: the press has been taken before the release comes.
void ClickAt(const Area& a) {
    const Area c = Centre(a);
    headless::MouseDown(c.x, c.y);
    ASSERT_TRUE(headless::WaitIdle());
    headless::MouseUp(c.x, c.y);
    ASSERT_TRUE(headless::WaitIdle());
}

int ClickSounds() {
    int nClicks = 0;
    for (const mm::SoundEvent& e : mm::SoundEvents())
        if (e.sound && e.sound == lpWaves[38])
            nClicks++;
    return nClicks;
}

// The intro as it should be composed: tiles, shadow band, panel, pictures
// and the OK button.
std::vector<uint32_t> ExpectedIntro() {
    const Picture tile = LoadPicture("DotPattern");
    const Picture shadow = LoadPicture("DotPatternShadow");
    std::vector<uint32_t> screen(800 * 600);
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++)
            screen[y * 800 + x] = tile.At(x % 8, y % 8);
    auto put = [&](const Picture& pic, int x0, int y0) {
        for (int y = 0; y < pic.nHeight; y++)
            for (int x = 0; x < pic.nWidth; x++)
                screen[(y0 + y) * 800 + x0 + x] = pic.At(x, y);
    };
    for (int y = 128; y < 488; y++)
        for (int x = 576; x < 584; x++)
            screen[y * 800 + x] = shadow.At(x % 8, y % 8);
    for (int y = 480; y < 488; y++)
        for (int x = 224; x < 576; x++)
            screen[y * 800 + x] = shadow.At(x % 8, y % 8);
    put(LoadPicture("IntroBackGrd"), 216, 120);
    put(LoadPicture("IntroScr"), 230, 134);
    put(LoadPicture("CopyRight"), 235, 354);
    put(LoadPicture("OKButtonUp"), 344, 420);
    return screen;
}

class Screens : public ProgramFixture {
protected:
    void StartOnColouring() {
        CopyAllPages();
        Start();
        ClickAt(Rect(CmdButtons[0]));
    }
    // Done on the Info dialog: back to the colouring screen.
    void CloseInfo() {
        ClickAt({298, 368, 208, 46});
        EXPECT_EQ(bInputBlocked, 0);
    }
};

TEST_F(Screens, IntroIsComposedAsDesigned) {
    Start();
    Keep("intro");
    const std::vector<uint32_t> screen = headless::Screen();
    const std::vector<uint32_t> expected = ExpectedIntro();
    int nDiffer = 0;
    for (size_t i = 0; i < screen.size(); i++)
        nDiffer += screen[i] != expected[i];
    EXPECT_EQ(nDiffer, 0);

    // The panel's top-right and bottom-left corners show background tiles.
    const Picture tile = LoadPicture("DotPattern");
    EXPECT_TRUE(ShowsPicture(screen, 576, 120, tile));
    EXPECT_TRUE(ShowsPicture(screen, 216, 480, tile));
    EXPECT_NE(headless::Pixel(576, 128), headless::Pixel(576, 120));

    EXPECT_NE(CmdButtons[0].hwnd, nullptr);
}

// OK on the intro leads to the colouring screen: the OK button is gone, the
// frame meets the page exactly and every button shows its picture.
TEST_F(Screens, OkOpensTheColouringScreen) {
    CopyAllPages();
    Start();
    const HWND hwndOk = CmdButtons[0].hwnd;
    ASSERT_NE(hwndOk, nullptr);
    headless::MouseDown(392, 443);
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_TRUE(ShowsPicture(headless::Screen(), 344, 420, LoadPicture("OKButtonDown")));
    headless::MouseUp(392, 443);
    ASSERT_TRUE(headless::WaitIdle());
    Keep("colouring");

    EXPECT_EQ(nScreenMode, MODE_COLOURING);
    EXPECT_EQ(CmdButtons[0].hwnd, nullptr);
    EXPECT_FALSE(IsWindow(hwndOk));

    const std::vector<uint32_t> screen = headless::Screen();
    std::vector<Area> buttons = {{330, 561, 140, 10}};  // the page title
    for (int i = 1; i < NUM_CMD_BUTTONS; i++)
        buttons.push_back(Rect(CmdButtons[i]));
    for (const BUTTONDEF& b : GroupButtons)
        buttons.push_back(Rect(b));
    for (const BUTTONDEF& b : SwatchButtons)
        buttons.push_back(Rect(b));

    const Picture topBottom = LoadPicture("TopBottomBorder");
    const Picture leftRight = LoadPicture("LeftRightBorder");
    EXPECT_TRUE(ShowsPicture(screen, 0, 0, topBottom, 0, 0, 800, 70, buttons));
    EXPECT_TRUE(ShowsPicture(screen, 0, 530, topBottom, 0, 70, 800, 70, buttons));
    EXPECT_TRUE(ShowsPicture(screen, 0, 70, leftRight, 0, 0, 70, 460, buttons));
    EXPECT_TRUE(ShowsPicture(screen, 730, 70, leftRight, 70, 0, 70, 460, buttons));

    auto pagePixel = [&](int x, int y) {
        const RGBQUAD q = bmiPage.bmiColors[lpDib[(PAGE_HEIGHT - 1 - y) * PAGE_WIDTH + x]];
        return uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
    };
    EXPECT_EQ(headless::Pixel(69, 69), topBottom.At(69, 69));
    EXPECT_EQ(headless::Pixel(70, 70), pagePixel(0, 0));
    EXPECT_EQ(headless::Pixel(729, 529), pagePixel(659, 459));
    EXPECT_EQ(headless::Pixel(730, 530), topBottom.At(730, 70));
    EXPECT_NE(CountDifferences(screen, 344, 420, 96, 46, LoadPicture("OKButtonUp"), 0, 0), 0);

    // Colour 29: the second group and the first swatch show their selected look.
    EXPECT_EQ(nColor, 29);
    EXPECT_EQ(nGroupId, 2001);
    EXPECT_EQ(nSwatchId, 2008);
    const char* const aCmdPictures[] = {"QuitBtn", "PrintBtn", "ClearBtn", "InfoBtn", "UpBtn", "DownBtn"};
    for (int i = 1; i < NUM_CMD_BUTTONS; i++)
        EXPECT_TRUE(ShowsPicture(screen, CmdButtons[i].x, CmdButtons[i].y, LoadPicture(aCmdPictures[i - 1])))
            << aCmdPictures[i - 1];
    for (int g = 0; g < NUM_GROUPS; g++)
        EXPECT_TRUE(ShowsPicture(screen, GroupButtons[g].x, GroupButtons[g].y,
                                 LoadPicture("group" + std::to_string(g)), 0, g == 1 ? 45 : 0, 45, 45))
            << "group " << g;
    for (int s = 0; s < NUM_SWATCHES; s++)
        EXPECT_TRUE(ShowsPicture(screen, SwatchButtons[s].x, SwatchButtons[s].y,
                                 LoadPicture(SwatchPicture(29 + s)), 0, s == 0 ? 45 : 0, 45, 45))
            << "swatch " << s;
}

// Each command button held down shows its pressed picture, and its own
// picture again once the pointer lets go of it elsewhere (which runs nothing).
TEST_F(Screens, CommandButtonsShowTheirPressedLookWhileHeld) {
    StartOnColouring();
    const char* const aPictures[] = {"QuitBtn", "PrintBtn", "ClearBtn", "InfoBtn", "UpBtn", "DownBtn"};
    for (int i = 1; i < NUM_CMD_BUTTONS; i++) {
        const BUTTONDEF& b = CmdButtons[i];
        const std::string strName = aPictures[i - 1];
        SCOPED_TRACE(strName);
        const Area c = Centre(Rect(b));
        headless::MouseDown(c.x, c.y);
        ASSERT_TRUE(headless::WaitIdle());
        EXPECT_TRUE(ShowsPicture(headless::Screen(), b.x, b.y, LoadPicture(strName + "Dn")));
        headless::MouseUp(400, 300);
        headless::MouseMove(410, 300);
        ASSERT_TRUE(headless::WaitIdle());
        EXPECT_TRUE(ShowsPicture(headless::Screen(), b.x, b.y, LoadPicture(strName)));
    }
    EXPECT_EQ(nCurPage, 0);
    EXPECT_EQ(bInputBlocked, 0);
}

TEST_F(Screens, ChoosingColoursClicksAndMovesTheSelection) {
    StartOnColouring();
    mm::ClearRecords();
    struct Step {
        bool bGroup;
        int nIndex;
        int nColour;
    };
    const Step steps[] = {
        {true, 0, 1},  {false, 27, 28}, {true, 7, 224}, {false, 2, 199},
        {true, 3, 87}, {true, 3, 87},  // the same group again: clicks and redraws
    };
    int nStep = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(nStep);
        ClickAt(Rect(step.bGroup ? GroupButtons[step.nIndex] : SwatchButtons[step.nIndex]));
        EXPECT_EQ(nColor, step.nColour);
        EXPECT_EQ(ClickSounds(), ++nStep);
    }
    // Move away so the main window takes the focus back from the button.
    headless::MouseMove(400, 300);
    ASSERT_TRUE(headless::WaitIdle());
    Keep("colours");

    // Group 3 with swatch 2: the swatches offer bitmaps 185 + s, and only the
    // chosen group and swatch look selected.
    const std::vector<uint32_t> screen = headless::Screen();
    for (int g = 0; g < NUM_GROUPS; g++)
        EXPECT_TRUE(ShowsPicture(screen, GroupButtons[g].x, GroupButtons[g].y,
                                 LoadPicture("group" + std::to_string(g)), 0, g == 3 ? 45 : 0, 45, 45))
            << "group " << g;
    for (int s = 0; s < NUM_SWATCHES; s++)
        EXPECT_TRUE(ShowsPicture(screen, SwatchButtons[s].x, SwatchButtons[s].y,
                                 LoadPicture(SwatchPicture(85 + s)), 0, s == 2 ? 45 : 0, 45, 45))
            << "swatch " << s;
}

// Only the chosen group and swatch show their lower half, and the swatches
// the chosen group's colours: seen right after each kind of change (the new
// button still holding the focus) and again once the main window has it back.
TEST_F(Screens, AfterEveryKindOfChangeOnlyTheChoiceLooksSelected) {
    StartOnColouring();
    auto expectPicker = [](const char* lpszWhen) {
        SCOPED_TRACE(lpszWhen);
        const std::vector<uint32_t> screen = headless::Screen();
        const int nGroup = nGroupId - 2000, nSwatch = nSwatchId - 2008;
        for (int g = 0; g < NUM_GROUPS; g++)
            EXPECT_TRUE(ShowsPicture(screen, GroupButtons[g].x, GroupButtons[g].y,
                                     LoadPicture("group" + std::to_string(g)), 0, g == nGroup ? 45 : 0, 45, 45))
                << "group " << g << " with group " << nGroup << " chosen";
        for (int s = 0; s < NUM_SWATCHES; s++)
            EXPECT_TRUE(ShowsPicture(screen, SwatchButtons[s].x, SwatchButtons[s].y,
                                     LoadPicture(SwatchPicture(nGroup * 28 + s + 1)), 0, s == nSwatch ? 45 : 0, 45, 45))
                << "swatch " << s << " with swatch " << nSwatch << " chosen";
    };
    auto moveAway = [] {
        headless::MouseMove(400, 300);
        ASSERT_TRUE(headless::WaitIdle());
    };
    struct Change {
        const char* lpszWhat;
        const BUTTONDEF* lpButton;  // null: a page turn by key
        int nColour;
    };
    const Change changes[] = {
        {"a swatch of the same group", &SwatchButtons[5], 34},
        {"another swatch of the same group", &SwatchButtons[27], 56},
        {"another group", &GroupButtons[4], 140},
        {"a group and swatch at once away from the last", &GroupButtons[0], 28},
        {"the swatch beside", &SwatchButtons[26], 27},
        {"a page turn", nullptr, 27},
        {"the group after the turn", &GroupButtons[7], 223},
        {"the Up button", &CmdButtons[5], 223},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.lpszWhat);
        if (change.lpButton) {
            ClickAt(Rect(*change.lpButton));
        } else {
            headless::Type(VK_NEXT, 0);
            ASSERT_TRUE(headless::WaitIdle());
        }
        EXPECT_EQ(nColor, change.nColour);
        expectPicker("right after it");
        moveAway();
        expectPicker("with the focus back on the main window");
    }
    EXPECT_EQ(nCurPage, 0) << "turned down and up again";
}

// A swatch being pressed holds the keyboard focus before it is chosen: it
// shows its lower half. Released elsewhere it is not chosen, and once the
// main window has the focus back it shows its upper half again.
TEST_F(Screens, FocusShowsTheSelectedLook) {
    StartOnColouring();
    const BUTTONDEF& swatch = SwatchButtons[12];
    const Picture pic = LoadPicture(SwatchPicture(29 + 12));
    headless::MouseDown(swatch.x + 20, swatch.y + 20);
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_TRUE(ShowsPicture(headless::Screen(), swatch.x, swatch.y, pic, 0, 45, 45, 45));
    EXPECT_EQ(nColor, 29);

    headless::MouseUp(400, 300);
    headless::MouseMove(410, 300);
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(nColor, 29);
    EXPECT_EQ(nSwatchId, 2008);
    EXPECT_TRUE(ShowsPicture(headless::Screen(), swatch.x, swatch.y, pic, 0, 0, 45, 45));
}

// The Info dialog: 360 x 360 at (220, 120) on the wooden panel with three
// 208 x 46 picture buttons; the main window takes no input meanwhile.
TEST_F(Screens, InfoShowsItsButtonsAndLocksTheMainWindow) {
    StartOnColouring();
    const std::vector<uint32_t> before = headless::Screen();
    std::vector<BYTE> pageBefore(lpDib, lpDib + PAGE_BYTES);
    ClickAt(Rect(CmdButtons[4]));
    Keep("info");
    EXPECT_EQ(bInputBlocked, 1);

    const std::vector<uint32_t> screen = headless::Screen();
    const std::vector<Area> buttons = {{298, 190, 208, 46}, {298, 256, 208, 46}, {298, 368, 208, 46}};
    EXPECT_TRUE(ShowsPicture(screen, 220, 120, LoadPicture("IntroBackGrd"), 0, 0, 360, 360, buttons));
    EXPECT_TRUE(ShowsPicture(screen, 298, 190, LoadPicture("AboutUp")));
    EXPECT_TRUE(ShowsPicture(screen, 298, 256, LoadPicture("PrintOptUp")));
    EXPECT_TRUE(ShowsPicture(screen, 298, 368, LoadPicture("DoneBtnUp")));
    // Outside the dialog the colouring screen stays as it was.
    const Area dialog = {220, 120, 360, 360};
    for (int y = 0; y < 600; y += 7) {
        for (int x = 0; x < 800; x += 7) {
            if (!dialog.Contains(x, y)) {
                ASSERT_EQ(screen[y * 800 + x], before[y * 800 + x]) << x << "," << y;
            }
        }
    }

    // A swatch, the page and a letter on the main window do nothing.
    ClickAt(Rect(SwatchButtons[9]));
    headless::Click(100, 100);
    headless::Type('Q', 'q');
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(nColor, 29);
    EXPECT_EQ(nSwatchId, 2008);
    EXPECT_EQ(std::vector<BYTE>(lpDib, lpDib + PAGE_BYTES), pageBefore);
    EXPECT_EQ(headless::Screen(), screen);

    // Escape closes it like Done and lets the main window work again.
    headless::Type(VK_ESCAPE, 27);
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(bInputBlocked, 0);
    EXPECT_EQ(headless::Screen(), before);
    ClickAt(Rect(SwatchButtons[9]));
    EXPECT_EQ(nColor, 29 + 9);
}

// The About box: its lines in black straight on the light panel, even where
// their rectangles overlap.
TEST_F(Screens, AboutShowsItsLinesOnThePanel) {
    StartOnColouring();
    ClickAt(Rect(CmdButtons[4]));
    ClickAt({298, 190, 208, 46});
    Keep("about");

    // The panel as the dialog paints it, before its controls.
    Picture panel = LoadPicture("IntroBackGrd");
    const Picture frame = LoadPicture("AboutTextFrame");
    for (int y = 0; y < frame.nHeight; y++)
        for (int x = 0; x < frame.nWidth; x++)
            panel.pixels[(20 + y) * 360 + 18 + x] = frame.At(x, y);

    const std::vector<uint32_t> screen = headless::Screen();
    const Area icon = {220 + 164, 120 + 44, 32, 32};
    const Area text = {220, 120 + 96, 360, 172};  // from the title to the web address
    const Area ok = {220 + 128, 120 + 300, 96, 46};
    EXPECT_TRUE(ShowsPicture(screen, 220, 120, panel, 0, 0, 360, 360, {icon, text, ok}));
    EXPECT_TRUE(ShowsPicture(screen, ok.x, ok.y, LoadPicture("OKButtonUp")));
    EXPECT_GT(CountDifferences(screen, icon.x, icon.y, icon.cx, icon.cy, panel, 164, 44), 0);

    auto brightness = [](uint32_t c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF); };
    // Each line's own rows, in pixels from the dialog's top: title, version,
    // rights, three credits, address, web address.
    const int aLineTops[] = {96, 116, 154, 174, 186, 198, 222, 250};
    for (int yTop : aLineTops) {
        int nInk = 0;
        for (int y = yTop; y < yTop + 18; y++) {
            for (int x = 0; x < 360; x++) {
                const uint32_t shown = screen[(120 + y) * 800 + 220 + x];
                const uint32_t behind = panel.At(x, y);
                // Only text darker than the panel: no box behind any line.
                ASSERT_LE(brightness(shown), brightness(behind)) << x << "," << y;
                nInk += brightness(shown) + 150 < brightness(behind);
            }
        }
        EXPECT_GT(nInk, 20) << "line at " << yTop;
    }

    headless::Type(VK_RETURN, '\r');
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_TRUE(ShowsPicture(headless::Screen(), 298, 368, LoadPicture("DoneBtnUp")));
    EXPECT_EQ(bInputBlocked, 1);
    CloseInfo();
}

// The Printing Options dialog over a missing "printer.dta": OK on the intro
// made it as the default, which the dialog shows selected.
TEST_F(Screens, PrintingOptionsChoosesAndKeepsTheMethod) {
    StartOnColouring();
    EXPECT_EQ(ReadFile(), (Bytes{0, 0, 0, 0}));
    ClickAt(Rect(CmdButtons[4]));
    ClickAt({298, 256, 208, 46});
    Keep("printoptions");

    Picture panel = LoadPicture("IntroBackGrd");
    auto put = [&](const Picture& pic, int x0, int y0) {
        for (int y = 0; y < pic.nHeight; y++)
            for (int x = 0; x < pic.nWidth; x++)
                panel.pixels[(y0 + y) * 360 + x0 + x] = pic.At(x, y);
    };
    put(LoadPicture("AboutTextFrame"), 18, 20);
    put(LoadPicture("PrintOptions"), 54, 82);
    const Area radios[] = {{298, 226, 210, 24}, {298, 260, 210, 24}, {298, 294, 210, 24}};
    const Area ok = {348, 420, 96, 46};
    std::vector<uint32_t> screen = headless::Screen();
    EXPECT_TRUE(ShowsPicture(screen, 220, 120, panel, 0, 0, 360, 360, {radios[0], radios[1], radios[2], ok}));
    EXPECT_TRUE(ShowsPicture(screen, ok.x, ok.y, LoadPicture("OKButtonUp")));

    auto look = [](const std::vector<uint32_t>& s, const Area& a) {
        std::vector<uint32_t> pixels;
        for (int y = a.y; y < a.y + a.cy; y++)
            for (int x = a.x; x < a.x + a.cx; x++)
                pixels.push_back(s[y * 800 + x]);
        return pixels;
    };
    const std::vector<uint32_t> opened = screen;

    // Choosing the second moves the selection; Escape forgets it.
    ClickAt(radios[1]);
    screen = headless::Screen();
    EXPECT_NE(look(screen, radios[0]), look(opened, radios[0]));
    EXPECT_NE(look(screen, radios[1]), look(opened, radios[1]));
    EXPECT_EQ(look(screen, radios[2]), look(opened, radios[2]));
    headless::Type(VK_ESCAPE, 27);
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(nPrintOption, PRINT_DEFAULT);
    EXPECT_EQ(ReadFile(), (Bytes{0, 0, 0, 0}));

    // Reopened it shows the default again; the third with Enter is saved.
    ClickAt({298, 256, 208, 46});
    EXPECT_EQ(look(headless::Screen(), radios[0]), look(opened, radios[0]));
    ClickAt(radios[2]);
    headless::Type(VK_RETURN, '\r');
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(nPrintOption, PRINT_ALT2);
    EXPECT_EQ(ReadFile(), (Bytes{2, 0, 0, 0}));
    EXPECT_TRUE(ShowsPicture(headless::Screen(), 298, 368, LoadPicture("DoneBtnUp")));
    CloseInfo();
}

// The farewell screen covers the whole screen; Escape leaves it up, Enter
// ends the game.
TEST_F(Screens, FarewellEndsOnlyOnItsButtonOrEnter) {
    StartOnColouring();
    headless::RequestClose();
    ASSERT_TRUE(headless::WaitIdle());
    Keep("farewell");
    const std::vector<uint32_t> screen = headless::Screen();
    const Area button = {354, 544, 96, 46};
    EXPECT_TRUE(ShowsPicture(screen, 0, 0, LoadPicture("EndingScrn"), 0, 0, 800, 600, {button}));
    EXPECT_TRUE(ShowsPicture(screen, 354, 544, LoadPicture("QuitBtnUpEnd")));
    EXPECT_EQ(bInputBlocked, 1);

    headless::Type(VK_ESCAPE, 27);
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(headless::WaitExit(0), -1);
    EXPECT_EQ(headless::Screen(), screen);

    headless::Type(VK_RETURN, '\r');
    EXPECT_EQ(headless::WaitExit(), 0);
}

TEST_F(Screens, FarewellButtonEndsTheGame) {
    Start();
    headless::RequestClose();
    ASSERT_TRUE(headless::WaitIdle());
    headless::MouseDown(400, 566);
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_TRUE(ShowsPicture(headless::Screen(), 354, 544, LoadPicture("QuitBtnDnEnd")));
    headless::MouseUp(400, 566);
    EXPECT_EQ(headless::WaitExit(), 0);
}

}  // namespace
