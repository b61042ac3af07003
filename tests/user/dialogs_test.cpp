// Modal dialogs from in-memory templates, and message boxes.
#include <string>

#include "gdi/gdi_internal.h"
#include "testing/headless.h"
#include "user_fixture.h"

using namespace usertest;

namespace {

// Runs modal dialogs and message boxes to their end on the headless host and checks what they
// return and what state they leave. A modal call does not come back until something answers it, so
// the answer is arranged first: a dialog procedure, a timer callback or a key sent beforehand
// injects input that the modal loop then reads. Template builds the dialogs in memory, and the
// procedures and AnswerBox note what they see in script, nested and boxRun. The tests reset those
// globals before a run that uses them and check them after the call returns.
class DialogsTest : public UserTest {};

// Pixels lie row by row, so (25, 15) is at 15 * kScreenWidth + 25. The mask drops the top byte,
// leaving the colour alone to compare. There is no range check: the point must be on the screen.
uint32_t ScreenAt(int x, int y) { return gdi::ScreenPixels()[y * host::kScreenWidth + x] & 0xFFFFFF; }

// Writes a DLGTEMPLATE and its DLGITEMTEMPLATEs as the documentation lays them out.
class Template {
public:
    // The header comes to 12 words, so the first item starts on a DWORD boundary without padding.
    // count is written once and not corrected later, so it must equal the number of Item calls
    // that follow.
    Template(DWORD style, int count, short x, short y, short cx, short cy) {
        Dword(style);
        Dword(0);
        Word(static_cast<WORD>(count));
        Word(x);
        Word(y);
        Word(cx);
        Word(cy);
        Word(0);  // no menu
        Word(0);  // the standard class
        Word(0);  // no title
    }
    // classOrdinal 0: the class is given by name.
    void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD classOrdinal, const char16_t* className,
              const char16_t* text) {
        // The words written so far tell the alignment. The first item of InfoLikeTemplate takes 23
        // words after the 12 of the header; 35 is odd, so one word of padding goes before the
        // second item.
        if (words_.size() % 2) Word(0);  // DWORD alignment
        Dword(style | WS_CHILD);
        Dword(0);
        Word(x);
        Word(y);
        Word(cx);
        Word(cy);
        Word(id);
        if (classOrdinal) {
            // 0xFFFF announces an ordinal in the next word instead of a string. className is not
            // read in this case and may be null.
            Word(0xFFFF);
            Word(classOrdinal);
        } else {
            String(className);
        }
        String(text);
        Word(0);  // no creation data
    }
    // Points into the vector, so it holds only until the next Item call or the end of the
    // Template. Callers keep the Template in a local variable across the whole modal call.
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void Word(int v) { words_.push_back(static_cast<WORD>(v)); }
    void Dword(DWORD v) {
        // The low word goes first, as a little-endian DWORD lies in memory: WS_POPUP, 0x80000000,
        // becomes 0x0000 and then 0x8000.
        Word(v & 0xFFFF);
        Word(v >> 16);
    }
    void String(const char16_t* s) {
        for (; *s; ++s) Word(*s);
        // The terminator is written for an empty string too, so u"" takes one zero word. A null
        // pointer is not allowed.
        Word(0);
    }
    std::vector<WORD> words_;
};

// One control names its class by string and two by ordinal, so both forms of Item are used. The
// procedures look controls up by the ids IDOK, 2501 and 112, and the first item must stay the IDOK
// button, since the focus checks and the answer to Enter depend on it.
Template InfoLikeTemplate() {
    Template t(WS_POPUP, 3, 10, 5, 180, 180);
    t.Item(WS_VISIBLE | BS_OWNERDRAW, 39, 124, 104, 23, IDOK, 0, u"BUTTON", u"&Done");
    t.Item(WS_VISIBLE | SS_CENTER, 0, 48, 180, 9, 2501, 0x0082, nullptr, u"Hello");
    t.Item(WS_VISIBLE | BS_RADIOBUTTON, 39, 53, 105, 12, 112, 0x0080, nullptr, u"");
    return t;
}

// What ScriptedProc saw, copied while the dialog was alive: the rectangles can no longer be asked
// for once the call has returned. The test sets owner before the run, the procedure the rest.
struct Script {
    HWND owner = nullptr;
    HWND dialog = nullptr;
    HWND done = nullptr;
    WPARAM initFocus = 0;
    LPARAM initParam = 0;
    bool sawErase = false;
    bool ownerDisabledMeanwhile = false;
    bool focusOnFirst = false;
    uint32_t untouchedPixel = 0;
    int cancels = 0;
    RECT dialogRect{}, doneRect{}, staticRect{}, radioRect{};
} script;

// A chain in which one step starts the next: WM_INITDIALOG sets a timer, the timer sends Escape,
// Escape arrives as IDCANCEL and sends Enter, and Enter arrives as IDOK and ends the dialog. If a
// link is lost, the modal call does not return.
INT_PTR CALLBACK ScriptedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        script.dialog = hwnd;
        script.done = GetDlgItem(hwnd, IDOK);
        script.initFocus = wParam;
        script.initParam = lParam;
        GetWindowRect(hwnd, &script.dialogRect);
        GetWindowRect(GetDlgItem(hwnd, IDOK), &script.doneRect);
        GetWindowRect(GetDlgItem(hwnd, 2501), &script.staticRect);
        GetWindowRect(GetDlgItem(hwnd, 112), &script.radioRect);
        SetTimer(hwnd, 1, 20, nullptr);  // comes once the dialog has painted
        // TRUE lets the dialog manager give the focus to the control in wParam, which focusOnFirst
        // checks later.
        return TRUE;
    case WM_CTLCOLORDLG:
        // For this message the return value is the brush itself, not a yes or no.
        return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
    case WM_ERASEBKGND:
        script.sawErase = true;
        return FALSE;  // the default erase, with the brush above: nothing filled
    case WM_TIMER:
        // The timer would tick again otherwise, and a second Escape would spoil the count of
        // cancels.
        KillTimer(hwnd, 1);
        script.ownerDisabledMeanwhile = !IsWindowEnabled(script.owner);
        script.focusOnFirst = GetFocus() == reinterpret_cast<HWND>(script.initFocus);
        // The point (5, 5) inside the dialog is clear of the controls, the highest of which starts
        // 96 pixels down, so it shows what lay under the dialog.
        script.untouchedPixel = ScreenAt(script.dialogRect.left + 5, script.dialogRect.top + 5);
        headless::KeyDown(VK_ESCAPE);
        return TRUE;
    case WM_COMMAND:
        // The whole wParam is compared, so a command with a notification code in its high word
        // would not match.
        if (wParam == IDCANCEL) {  // no control has this id
            ++script.cancels;
            headless::KeyDown(VK_RETURN);
        } else if (wParam == IDOK) {
            EndDialog(hwnd, 42);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

TEST_F(DialogsTest, TemplateDialogPlacesControlsInPixelsAndAnswersEnterAndEscape) {
    // The pixel numbers below rest on this: x units times 8 / 4 and y units times 16 / 8.
    EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(8, 16));
    script = {};
    script.owner = MakeWindow(0, 0, 800, 600);
    Pump();
    HDC dc = GetDC(script.owner);
    RECT all{0, 0, 800, 600};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Filled after Pump, so that the painting due from the window's creation does not cover the
    // red.
    FillRect(dc, &all, red);
    ReleaseDC(script.owner, dc);

    Template t = InfoLikeTemplate();
    INT_PTR result = DialogBoxIndirectParamA(nullptr, t.Get(), script.owner, ScriptedProc, 1234);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(script.initParam, 1234);
    EXPECT_EQ(reinterpret_cast<HWND>(script.initFocus), script.done) << "the first control";
    // One dialog unit is two pixels across and down with 8 x 16 base units;
    // a popup sits relative to its owner's client area.
    EXPECT_EQ(script.dialogRect.left, 20);
    EXPECT_EQ(script.dialogRect.top, 10);
    // 180 units are 360 pixels, so the right edge is 20 + 360 and the bottom 10 + 360. WS_POPUP
    // alone has no frame to add.
    EXPECT_EQ(script.dialogRect.right, 380);
    EXPECT_EQ(script.dialogRect.bottom, 370);
    // The button's 39 and 124 units become 78 and 248 pixels, counted from the dialog's corner at
    // (20, 10).
    EXPECT_EQ(script.doneRect.left, 20 + 78);
    EXPECT_EQ(script.doneRect.top, 10 + 248);
    EXPECT_EQ(script.doneRect.right - script.doneRect.left, 208);
    EXPECT_EQ(script.doneRect.bottom - script.doneRect.top, 46);
    EXPECT_EQ(script.staticRect.top, 10 + 96);
    EXPECT_EQ(script.staticRect.bottom - script.staticRect.top, 18);
    EXPECT_EQ(script.radioRect.left, 20 + 78);
    EXPECT_EQ(script.radioRect.top, 10 + 106);
    EXPECT_EQ(script.radioRect.right - script.radioRect.left, 210);

    EXPECT_TRUE(script.sawErase);
    // Screen pixels keep red in the high byte of the three, while the COLORREF of the same red is
    // 0x0000FF.
    EXPECT_EQ(script.untouchedPixel, 0xFF0000u) << "NULL_BRUSH: the dialog fills nothing";
    EXPECT_TRUE(script.ownerDisabledMeanwhile);
    EXPECT_TRUE(script.focusOnFirst);
    EXPECT_EQ(script.cancels, 1);
    EXPECT_FALSE(IsWindow(script.dialog));
    EXPECT_TRUE(IsWindowEnabled(script.owner));
    EXPECT_EQ(GetActiveWindow(), script.owner);
    EXPECT_EQ(GetFocus(), script.owner);
    DeleteObject(red);
}

// The close request is made before the modal loop starts reading. Only an IDCANCEL command ends
// the dialog, so the result 7 proves that the request came as one.
INT_PTR CALLBACK CloseRequestProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        headless::RequestClose();
        return TRUE;
    case WM_COMMAND:
        if (wParam == IDCANCEL) EndDialog(hwnd, 7);
        return TRUE;
    default:
        return FALSE;
    }
}

TEST_F(DialogsTest, ACloseRequestReachesTheModalDialogInFrontAsEscape) {
    HWND owner = MakeWindow(0, 0, 800, 600);
    Pump();
    Template t = InfoLikeTemplate();
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, t.Get(), owner, CloseRequestProc, 0), 7);
    // Delivers anything still queued, so that a WM_CLOSE posted to the owner would have destroyed
    // it before the check.
    Pump();
    EXPECT_TRUE(IsWindow(owner)) << "the owner got no WM_CLOSE";
}

// The chain is owner, outer dialog, inner dialog. The Inside flags are taken while the inner one
// still runs, the After flags as soon as its call has returned and before the outer one ends.
struct Nested {
    HWND owner = nullptr, outer = nullptr;
    bool outerDisabledInside = false, ownerStillDisabledInside = false;
    bool outerEnabledAfter = false, outerActiveAfter = false;
    INT_PTR innerResult = 0;
    bool checked[3] = {};
} nested;

INT_PTR CALLBACK InnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        // The range is the single button 112, so the call just checks it, and the next line reads
        // the state back.
        CheckRadioButton(hwnd, 112, 112, 112);
        nested.checked[0] = IsDlgButtonChecked(hwnd, 112) == BST_CHECKED;
        headless::KeyDown(VK_ESCAPE);
        return TRUE;
    case WM_COMMAND:
        if (wParam == IDCANCEL) {
            // Read before EndDialog, because ending the inner dialog enables the outer one again.
            nested.outerDisabledInside = !IsWindowEnabled(nested.outer);
            nested.ownerStillDisabledInside = !IsWindowEnabled(nested.owner);
            EndDialog(hwnd, 77);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

// Kept well above WM_USER, where the dialog manager has messages of its own, such as DM_GETDEFID.
constexpr UINT kOpenInner = WM_USER + 50;

INT_PTR CALLBACK OuterProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        nested.outer = hwnd;
        // Posted, not opened here, so that the outer dialog has finished its initialisation and
        // runs its own loop when the inner one appears.
        PostMessageA(hwnd, kOpenInner, 0, 0);
        return TRUE;
    case kOpenInner: {
        Template t = InfoLikeTemplate();
        nested.innerResult = DialogBoxIndirectParamA(nullptr, t.Get(), hwnd, InnerProc, 0);
        nested.outerEnabledAfter = IsWindowEnabled(hwnd) != FALSE;
        nested.outerActiveAfter = GetActiveWindow() == hwnd;
        // The inner dialog is gone, so this Enter is for the outer one. It comes back as IDOK and
        // makes the outer call return 1.
        headless::KeyDown(VK_RETURN);
        return TRUE;
    }
    case WM_COMMAND:
        if (wParam == IDOK) EndDialog(hwnd, 1);
        return TRUE;
    default:
        return FALSE;
    }
}

TEST_F(DialogsTest, ANestedDialogDisablesTheOuterOneUntilItEnds) {
    nested = {};
    nested.owner = MakeWindow(0, 0, 800, 600);
    Pump();
    Template t = InfoLikeTemplate();
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, t.Get(), nested.owner, OuterProc, 0), 1);
    EXPECT_EQ(nested.innerResult, 77);
    EXPECT_TRUE(nested.outerDisabledInside);
    EXPECT_TRUE(nested.ownerStillDisabledInside);
    EXPECT_TRUE(nested.checked[0]);
    EXPECT_TRUE(nested.outerEnabledAfter);
    EXPECT_TRUE(nested.outerActiveAfter);
    EXPECT_TRUE(IsWindowEnabled(nested.owner));
    EXPECT_EQ(GetActiveWindow(), nested.owner);
}

// ---- message boxes ----

struct BoxRun {
    int calls = 0;
    std::vector<unsigned> keys;
    bool clickCancel = false;
    // The window whose disabled state AnswerBox samples. It need not be the owner of the box: the
    // task modal test puts another window here.
    HWND owner = nullptr;
    bool ownerDisabled = false;
    HWND box = nullptr;
    std::vector<uint32_t> screen;  // as the box showed it
} boxRun;

// Answers on its fourth tick, so that the box has been up for a while.
void CALLBACK AnswerBox(HWND, UINT, UINT_PTR id, DWORD) {
    // With a period of 30 ms the first three ticks do nothing and the fourth comes after about 120
    // ms, which leaves the owner's 10 ms timer time to tick.
    if (++boxRun.calls < 4) return;
    // A timer without a window is known only by the id SetTimer made up, which arrives here. It is
    // killed before answering, so that it answers once.
    KillTimer(nullptr, id);
    boxRun.ownerDisabled = !IsWindowEnabled(boxRun.owner);
    boxRun.box = GetActiveWindow();
    // Copied now because the box is off the screen by the time MessageBoxA returns.
    boxRun.screen.assign(gdi::ScreenPixels(), gdi::ScreenPixels() + host::kScreenWidth * host::kScreenHeight);
    if (boxRun.clickCancel) {
        RECT rc;
        GetWindowRect(GetDlgItem(boxRun.box, IDCANCEL), &rc);
        headless::Click((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    }
    for (unsigned vk : boxRun.keys) headless::KeyDown(vk);
}

struct BoxCase {
    UINT type;
    std::vector<unsigned> keys;
    bool clickCancel;
    int answer;
};

TEST_F(DialogsTest, MessageBoxesAnswerKeysAndClicksAndKeepTheQueueMoving) {
    // A box with OK alone answers Escape with IDOK, as that is its only way out. In the MB_YESNO
    // row both keys are sent in order, so IDYES shows that Escape left the box open for Enter.
    const BoxCase cases[] = {
        {MB_OKCANCEL, {VK_RETURN}, false, IDOK},
        {MB_OKCANCEL, {VK_ESCAPE}, false, IDCANCEL},
        {MB_OK | MB_ICONEXCLAMATION, {VK_ESCAPE}, false, IDOK},
        {MB_RETRYCANCEL, {VK_RETURN}, false, IDRETRY},
        {MB_YESNO, {VK_ESCAPE, VK_RETURN}, false, IDYES},  // no Cancel: Escape does nothing
        {MB_OKCANCEL | MB_ICONERROR, {}, true, IDCANCEL},
    };
    HWND owner = MakeWindow(0, 0, 800, 600);
    Pump();
    for (const BoxCase& c : cases) {
        boxRun = {};
        boxRun.keys = c.keys;
        boxRun.clickCancel = c.clickCancel;
        boxRun.owner = owner;
        // Cleared for each case, so that the WM_TIMER count below belongs to this box alone.
        Log().clear();
        SetTimer(owner, 9, 10, nullptr);
        SetTimer(nullptr, 0, 30, AnswerBox);
        int answer = MessageBoxA(owner, "There is not enough memory to play this game.", "Error", c.type);
        KillTimer(owner, 9);
        EXPECT_EQ(answer, c.answer) << c.type;
        EXPECT_TRUE(boxRun.ownerDisabled);
        EXPECT_NE(boxRun.box, owner);
        EXPECT_FALSE(IsWindow(boxRun.box));
        EXPECT_GE(Of(WM_TIMER).size(), 3u) << "the owner's timer goes on ticking under the box";
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_EQ(GetFocus(), owner);
    }
}

// A word longer than a line, as a long path is, goes on over the next lines:
// two paths that differ only at their ends look different.
TEST_F(DialogsTest, AMessageBoxShowsALongPathWhole) {
    std::vector<std::vector<uint32_t>> shown;
    for (const char* end : {"/quillon", "/quilted"}) {
        // The hundred letters make one word too long for a line. Both ends have eight characters,
        // so the two texts are laid out alike and differ only in the last letters of the path.
        const std::string text = "Quillon cannot use its folder for the pages: /home/" + std::string(100, 'x') + end +
                                 " is a link to nowhere.";
        boxRun = {};
        boxRun.keys = {VK_RETURN};
        SetTimer(nullptr, 0, 30, AnswerBox);
        EXPECT_EQ(MessageBoxA(nullptr, text.c_str(), "Quillon", MB_OK | MB_ICONEXCLAMATION), IDOK);
        shown.push_back(boxRun.screen);
    }
    // Were the long word cut off at the edge, both boxes would look the same.
    EXPECT_NE(shown[0], shown[1]);
}

TEST_F(DialogsTest, TaskModalBoxDisablesEveryWindowAndABoxNeedsNoWindow) {
    // Enter is sent before the box exists and waits for it, so no timer is needed here.
    headless::KeyDown(VK_RETURN);
    EXPECT_EQ(MessageBoxA(nullptr, "Before any window.", nullptr, MB_OK), IDOK);

    HWND a = MakeWindow(0, 0, 800, 600);
    HWND b = MakeWindow(10, 10, 100, 100);
    Pump();
    boxRun = {};
    boxRun.keys = {VK_RETURN};
    boxRun.owner = a;
    SetTimer(nullptr, 0, 30, AnswerBox);  // notes whether a is disabled
    // The box belongs to b while boxRun watches a, so ownerDisabled can only come from
    // MB_TASKMODAL.
    EXPECT_EQ(MessageBoxA(b, "at line 20 in file Gmem: \"lpDib\": OK to continue.", "ASSERTION FAILURE",
                          MB_OKCANCEL | MB_ICONERROR | MB_TASKMODAL),
              IDOK);
    EXPECT_TRUE(boxRun.ownerDisabled) << "a window that does not own the box is disabled too";
    EXPECT_TRUE(IsWindowEnabled(a));
    EXPECT_TRUE(IsWindowEnabled(b));
}

}  // namespace
