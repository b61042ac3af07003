// The dialog procedures: the input lock, how each dialog ends, and the
// printing method chosen in the Printing Options dialog.
#include <gtest/gtest.h>

#include "app/app.h"
#include "screens/dialogs.h"
#include "tests/game/support/temp_dir.h"
#include "tests/screens/dialog_stubs.h"
#include "tests/screens/printer_file.h"

namespace {

using screens_test::Bytes;
using screens_test::ReadFile;
using screens_test::WriteFile;

// No window stands behind this handle. It is only passed along and compared, for example as the
// parent of the dialogs opened from Info.
const HWND hwndDialog = reinterpret_cast<HWND>(INT_PTR(0x99));

// Calls the procedure directly, without a message loop, so its result comes straight back. lParam
// is fixed at 0: procedures get no creation parameter and no control handle.
INT_PTR Send(DLGPROC lpProc, UINT uMsg, WPARAM wParam = 0) {
    return lpProc(hwndDialog, uMsg, wParam, 0);
}

// A bare id as wParam leaves the high word 0, which is BN_CLICKED, so this stands for a button
// click as well as for Enter or Escape.
INT_PTR Command(DLGPROC lpProc, WPARAM wParam) {
    return Send(lpProc, WM_COMMAND, wParam);
}

class DialogProc : public ::testing::Test {
protected:
    void SetUp() override {
        stubs::Reset();
        InitControlLists();
        // The lock is a global of the program and outlives a test, so one that stopped halfway
        // would otherwise pass it on to the next.
        bInputBlocked = 0;
        stubs::rcWindow = {0, 0, 360, 360};
    }
};

TEST_F(DialogProc, InfoHoldsTheInputLockUntilItEnds) {
    for (WPARAM wEnd : {WPARAM(IDOK), WPARAM(IDCANCEL)}) {
        // The recorded ends add up, and each round expects exactly one, so the second round has to
        // start from an empty list.
        stubs::endDialogs.clear();
        EXPECT_EQ(Send(InfoDlgProc, WM_INITDIALOG), 1);
        EXPECT_EQ(bInputBlocked, 1);

        // About and Printing Options open on top and leave the lock alone.
        std::vector<DLGPROC> opened;
        // The lambda holds a reference to this round's list, so it must not run after the round;
        // the next round installs its own.
        stubs::onDialog = [&](const DLGTEMPLATE*, HWND hwndParent, DLGPROC lpProc, LPARAM) {
            EXPECT_EQ(hwndParent, hwndDialog);
            opened.push_back(lpProc);
            return INT_PTR(IDOK);
        };
        EXPECT_EQ(Command(InfoDlgProc, ID_ABOUT), 1);
        EXPECT_EQ(Command(InfoDlgProc, ID_PRINTOPTIONS), 1);
        EXPECT_EQ(opened, (std::vector<DLGPROC>{AboutDlgProc, PrintOptionsDlgProc}));
        EXPECT_EQ(bInputBlocked, 1);
        EXPECT_TRUE(stubs::endDialogs.empty());

        // Done, Enter and Escape all end it and release the lock.
        EXPECT_EQ(Command(InfoDlgProc, wEnd), 1);
        EXPECT_EQ(stubs::endDialogs, (std::vector<INT_PTR>{INT_PTR(wEnd)}));
        EXPECT_EQ(bInputBlocked, 0);
    }
}

TEST_F(DialogProc, FarewellEndsOnlyThroughItsButton) {
    stubs::rcWindow = {0, 0, 800, 600};
    EXPECT_EQ(Send(FarewellDlgProc, WM_INITDIALOG), 1);
    EXPECT_EQ(bInputBlocked, 1);
    // Here 0 means the command was not handled: nothing ended the dialog, so the lock must still
    // be held.
    EXPECT_EQ(Command(FarewellDlgProc, IDCANCEL), 0);
    EXPECT_TRUE(stubs::endDialogs.empty());
    EXPECT_EQ(bInputBlocked, 1);
    EXPECT_EQ(Command(FarewellDlgProc, IDOK), 1);
    EXPECT_EQ(stubs::endDialogs, (std::vector<INT_PTR>{1}));
    EXPECT_EQ(bInputBlocked, 0);
}

// Texts and radio buttons show the pictures through, in black.
TEST_F(DialogProc, EveryDialogDrawsTransparentBlackText) {
    for (DLGPROC lpProc : {InfoDlgProc, AboutDlgProc, PrintOptionsDlgProc, FarewellDlgProc}) {
        for (UINT uMsg : {UINT(WM_CTLCOLORDLG), UINT(WM_CTLCOLORSTATIC)}) {
            stubs::Reset();
            // Windows paints the background with the brush returned here, so the procedure's
            // result is checked as a handle and not as a plain TRUE.
            EXPECT_EQ(Send(lpProc, uMsg), reinterpret_cast<INT_PTR>(hbrNull));
            EXPECT_EQ(stubs::nBkMode, TRANSPARENT);
            EXPECT_EQ(stubs::crText, RGB(0, 0, 0));
        }
    }
}

TEST_F(DialogProc, AboutEndsWithOkOrEscapeAndSetsItsFonts) {
    EXPECT_EQ(Send(AboutDlgProc, WM_INITDIALOG), 1);
    struct Look {
        int nId;
        // Negative heights ask for character height rather than cell height. At 96 dots per inch,
        // 8 points give 8 * 96 / 72 = 10.67, so -11; 10 give -13 and 12 give -16.
        int nHeight;  // 8, 10 and 12 points
        const char* lpszFace;
    };
    std::vector<int> ids;
    for (const stubs::ItemMessage& m : stubs::itemMessages) {
        EXPECT_EQ(m.uMsg, UINT(WM_SETFONT));
        EXPECT_EQ(m.lParam, FALSE);
        ids.push_back(m.nId);
        // The title in bold 10 points, the web address in bold 12, the rest in 8.
        const Look look = m.nId == 2501 ? Look{m.nId, -13, "arial bold"}
                          : m.nId == 2509 ? Look{m.nId, -16, "arial bold"}
                                          : Look{m.nId, -11, "arial"};
        // WM_SETFONT carries only a handle, so the font's properties are looked up among the
        // recorded fonts. The scan runs to the end: if a handle value occurs twice, the latest
        // font counts.
        const stubs::FontMade* pFont = nullptr;
        for (const stubs::FontMade& f : stubs::Fonts())
            if (reinterpret_cast<WPARAM>(f.hFont) == m.wParam)
                pFont = &f;
        // Must be an ASSERT, because the lines below dereference the pointer.
        ASSERT_NE(pFont, nullptr) << "control " << m.nId;
        EXPECT_EQ(pFont->nHeight, look.nHeight) << "control " << m.nId;
        EXPECT_EQ(pFont->nWeight, FW_DONTCARE) << "control " << m.nId;  // bold by its face alone
        EXPECT_EQ(pFont->strFace, look.lpszFace) << "control " << m.nId;
    }
    // Every text line, but not the icon and the OK button.
    EXPECT_EQ(ids, (std::vector<int>{2501, 2502, 2503, 2519, 2520, 2521, 2510, 2509}));
    EXPECT_EQ(Command(AboutDlgProc, IDCANCEL), 1);
    EXPECT_EQ(Command(AboutDlgProc, IDOK), 1);
    EXPECT_EQ(stubs::endDialogs, (std::vector<INT_PTR>{IDCANCEL, IDOK}));
}

// The Printing Options dialog over a "printer.dta" as the intro's OK has read it.
class PrintOptionsDialog : public DialogProc {
protected:
    // A null pFile writes nothing, so ReadPrintOption meets whatever is in the directory. It has
    // to run before WM_INITDIALOG, which checks the button for the value just read.
    void Open(const Bytes* pFile) {
        if (pFile)
            WriteFile(*pFile);
        ReadPrintOption();
        EXPECT_EQ(Send(PrintOptionsDlgProc, WM_INITDIALOG), 1);
    }
    // The map is ordered by id, so the result is ascending whatever the order of clicks. Buttons
    // recorded as unchecked are left out.
    static std::vector<int> Checked() {
        std::vector<int> ids;
        for (const auto& [id, bChecked] : stubs::checked)
            if (bChecked)
                ids.push_back(id);
        return ids;
    }

    // The file is named without a path, so the tests depend on the current directory this member
    // provides.
    TempDir dir;
};

TEST_F(PrintOptionsDialog, OpensWithTheOptionOfTheFile) {
    struct Case {
        bool bFile;
        Bytes file;
        std::vector<int> checked;
    };
    // One byte 0x02 is enough to select ID_OPT_ALT2, while 5 matches no button and leaves all of
    // them unchecked.
    const Case cases[] = {
        {false, {}, {ID_OPT_DEFAULT}},
        {true, {0x02}, {ID_OPT_ALT2}},
        {true, {0x01, 0x00, 0x00, 0x00}, {ID_OPT_ALT1}},
        {true, {0x05, 0x00, 0x00, 0x00}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.file));
        // Without this the missing-file case could find a file from an earlier round.
        std::remove("printer.dta");
        stubs::checked.clear();
        Open(c.bFile ? &c.file : nullptr);
        EXPECT_EQ(Checked(), c.checked);
    }
    // The missing file was created as the default.
    std::remove("printer.dta");
    Open(nullptr);
    EXPECT_EQ(ReadFile(), (Bytes{0, 0, 0, 0}));
}

TEST_F(PrintOptionsDialog, OkSavesTheChoiceInTheFirstFourBytes) {
    const Bytes file = {0x01, 0x00, 0x00, 0x00, 0xAA, 0xBB};
    Open(&file);
    EXPECT_EQ(Command(PrintOptionsDlgProc, ID_OPT_ALT2), 1);
    EXPECT_EQ(Checked(), (std::vector<int>{ID_OPT_ALT2}));
    // The click moves only the radio button; the global still holds the 1 read from the file.
    EXPECT_EQ(nPrintOption, PRINT_ALT1);  // not before OK
    EXPECT_EQ(Command(PrintOptionsDlgProc, IDOK), 1);
    EXPECT_EQ(nPrintOption, PRINT_ALT2);
    EXPECT_EQ(ReadFile(), (Bytes{0x02, 0x00, 0x00, 0x00, 0xAA, 0xBB}));
    EXPECT_EQ(stubs::endDialogs, (std::vector<INT_PTR>{1}));
}

TEST_F(PrintOptionsDialog, EscapeForgetsTheChoice) {
    const Bytes file = {0x00, 0x00, 0x00, 0x00};
    Open(&file);
    Command(PrintOptionsDlgProc, ID_OPT_ALT1);
    EXPECT_EQ(Command(PrintOptionsDlgProc, IDCANCEL), 1);
    EXPECT_EQ(nPrintOption, PRINT_DEFAULT);
    // The vectors are compared whole, so a changed length would fail as well as a changed byte.
    EXPECT_EQ(ReadFile(), file);
    EXPECT_EQ(stubs::endDialogs, (std::vector<INT_PTR>{2}));
}

// A value the dialog does not offer survives OK when no button was chosen.
TEST_F(PrintOptionsDialog, OkWithoutAChoiceKeepsAnUnknownValue) {
    const Bytes file = {0x05, 0x00, 0x00, 0x00};
    Open(&file);
    // With 5 loaded no button is checked, so OK has no choice to take over and both the global and
    // the file must still hold 5.
    EXPECT_EQ(Command(PrintOptionsDlgProc, IDOK), 1);
    EXPECT_EQ(nPrintOption, 5);
    EXPECT_EQ(ReadFile(), file);
}

}  // namespace
