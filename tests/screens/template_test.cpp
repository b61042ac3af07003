// The bytes of the in-memory dialog templates.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "screens/dialogs.h"
#include "screens/screens.h"
#include "tests/screens/dialog_stubs.h"

namespace {

// One control as read back from the template. nStart and nEnd are byte offsets from the start of
// the template, so tests can check both the alignment of an item and how much of the block it
// uses. nEnd lies just behind the creation data word and leaves out the padding before the next
// item.
struct ParsedItem {
    size_t nStart;
    size_t nEnd;
    DWORD dwStyle;
    short x, y, cx, cy;
    WORD wId;
    std::u16string strClass;
    std::u16string strText;
};

// The header fields and the items of one template, all held as copies. wItems is the count stated
// in the header, and Parse reads exactly that many entries into items. nHeaderEnd is the offset
// before any padding: 18 bytes of fixed fields and three empty strings of 2 bytes give 24.
struct ParsedTemplate {
    DWORD dwStyle;
    WORD wItems;
    short x, y, cx, cy;
    size_t nHeaderEnd;
    std::vector<ParsedItem> items;
};

// Reads a template the way the dialog manager does.
class Reader {
public:
    // The bytes are borrowed and come without a length, so reading ends only where the counts and
    // terminators in the template say. The block must stay locked as long as the Reader is used.
    explicit Reader(const BYTE* lpBytes) : lpBytes(lpBytes) {}
    // Offset of the next byte to read. Parse also moves it itself, to skip the padding in front of
    // an item.
    size_t nPos = 0;
    WORD Word() {
        WORD w;
        // Copied instead of read through a cast pointer, so the address needs no particular
        // alignment.
        std::memcpy(&w, lpBytes + nPos, sizeof w);
        nPos += sizeof w;
        return w;
    }
    DWORD Dword() {
        DWORD dw;
        std::memcpy(&dw, lpBytes + nPos, sizeof dw);
        nPos += sizeof dw;
        return dw;
    }
    short Short() { return static_cast<short>(Word()); }
    std::u16string String() {
        std::u16string str;
        // The terminating zero is consumed as well, which leaves nPos at the field behind the
        // string; an empty string still takes 2 bytes.
        while (WORD w = Word())
            str.push_back(static_cast<char16_t>(w));
        return str;
    }

private:
    const BYTE* lpBytes;
};

// Reads the fields strictly in the order they are stored, since each read moves the position for
// the next. A wrong value is recorded by EXPECT and the reading goes on, so the caller still gets
// a result to compare.
ParsedTemplate Parse(const void* lpTemplate) {
    Reader in(static_cast<const BYTE*>(lpTemplate));
    ParsedTemplate t;
    t.dwStyle = in.Dword();
    EXPECT_EQ(in.Dword(), 0u);
    t.wItems = in.Word();
    t.x = in.Short();
    t.y = in.Short();
    t.cx = in.Short();
    t.cy = in.Short();
    EXPECT_EQ(in.String(), u"");  // menu
    EXPECT_EQ(in.String(), u"");  // class
    EXPECT_EQ(in.String(), u"");  // title
    t.nHeaderEnd = in.nPos;
    for (WORD i = 0; i < t.wItems; i++) {
        // Rounds up to a multiple of 4: 70 becomes 72, while 24 stays 24. Without this the second
        // item would be read from the padding.
        in.nPos = (in.nPos + 3) & ~size_t(3);
        ParsedItem item;
        item.nStart = in.nPos;
        item.dwStyle = in.Dword();
        EXPECT_EQ(in.Dword(), 0u);
        item.x = in.Short();
        item.y = in.Short();
        item.cx = in.Short();
        item.cy = in.Short();
        item.wId = in.Word();
        item.strClass = in.String();
        item.strText = in.String();
        EXPECT_EQ(in.Word(), 0u);  // no creation data
        // Taken before the next round adds padding, so that the end can be compared with the block
        // size.
        item.nEnd = in.nPos;
        t.items.push_back(item);
    }
    return t;
}

// Builds a template and reads it back; the block is freed again.
ParsedTemplate Build(int nIndex) {
    HGLOBAL hTemplate = BuildDialogTemplate(nIndex);
    // ASSERT_NE needs a function returning void, so the failure is only recorded here and an empty
    // template goes back to the caller.
    EXPECT_NE(hTemplate, nullptr);
    if (!hTemplate)
        return {};
    // Parse copies every number and string, so the result stays valid after the block is unlocked
    // and freed.
    const ParsedTemplate t = Parse(GlobalLock(hTemplate));
    GlobalUnlock(hTemplate);
    GlobalFree(hTemplate);
    return t;
}

class DialogTemplate : public ::testing::Test {
protected:
    // The tests compare absolute counts of dialogs, message boxes and moves, so the records must
    // start afresh. The control lists must be ready before a test builds a template or walks a
    // list.
    void SetUp() override {
        stubs::Reset();
        InitControlLists();
    }
};

TEST_F(DialogTemplate, InfoItemsStartOnDwordBoundaries) {
    const ParsedTemplate t = Build(DLG_INFO);
    EXPECT_EQ(t.nHeaderEnd, 24u);
    ASSERT_EQ(t.items.size(), 3u);
    EXPECT_EQ(t.items[0].nStart, 24u);
    EXPECT_EQ(t.items[0].strText, u"&Done");
    // 18 bytes of fixed fields, 14 for a class name of six letters, 12 for "&Done" and 2 for the
    // creation data make 46, and 24 + 46 = 70. The next item therefore starts after 2 bytes of
    // padding.
    EXPECT_EQ(t.items[0].nEnd, 70u);
    EXPECT_EQ(t.items[1].nStart, 72u);
}

// Every template against its description: header, item order, rectangles
// converted by the base units, WS_CHILD added, names written out.
TEST_F(DialogTemplate, EveryDialogFollowsItsDescription) {
    // The low word is the horizontal unit, the high word the vertical one. The second and third
    // pairs make the divisions below leave remainders.
    const LONG aBaseUnits[] = {MAKELONG(8, 16), MAKELONG(6, 13), MAKELONG(10, 20)};
    for (LONG lBase : aBaseUnits) {
        // Has to be set before Build, because the template is expected in these units.
        stubs::lBaseUnits = lBase;
        const int cxBase = LOWORD(lBase);
        const int cyBase = HIWORD(lBase);
        for (int nIndex = 0; nIndex < NUM_DIALOGS; nIndex++) {
            SCOPED_TRACE(testing::Message() << "dialog " << nIndex << ", base " << cxBase << " x " << cyBase);
            const ParsedTemplate t = Build(nIndex);
            const DIALOG_DESC& desc = DialogDescs[nIndex];
            EXPECT_EQ(t.dwStyle, DWORD(WS_POPUP));
            EXPECT_EQ(t.x, 0);
            EXPECT_EQ(t.y, 0);
            // Integer division drops the remainder: a width of 400 gives 400 at base 8, 533 at
            // base 6 and 320 at base 10.
            EXPECT_EQ(t.cx, desc.cx * 8 / cxBase);
            EXPECT_EQ(t.cy, desc.cy * 16 / cyBase);

            size_t nItem = 0;
            // An entry with a null class name ends the list, so it has no item in the template.
            for (const CONTROL_DESC* lpCtl = ControlLists[nIndex]; lpCtl->lpszClass; lpCtl++, nItem++) {
                // Stops the test before the index below could run past the items.
                ASSERT_LT(nItem, t.items.size());
                const ParsedItem& item = t.items[nItem];
                EXPECT_EQ(item.nStart % 4, 0u);
                EXPECT_EQ(item.dwStyle, lpCtl->dwStyle | WS_CHILD);
                EXPECT_EQ(item.x, lpCtl->x * 8 / cxBase);
                EXPECT_EQ(item.y, lpCtl->y * 16 / cyBase);
                EXPECT_EQ(item.cx, lpCtl->cx * 8 / cxBase);
                EXPECT_EQ(item.cy, lpCtl->cy * 16 / cyBase);
                EXPECT_EQ(item.wId, lpCtl->dwId);
                EXPECT_EQ(item.strClass, lpCtl->lpszClass);
                EXPECT_EQ(item.strText, lpCtl->lpszText);
            }
            // The loop finds missing items; this finds surplus ones.
            EXPECT_EQ(nItem, t.items.size());
        }
    }
}

// With the usual 8 x 16 base units the layout units reach the template
// unchanged, so that each unit becomes two pixels on the screen.
TEST_F(DialogTemplate, UsualBaseUnitsKeepLayoutUnits) {
    struct Case {
        int nIndex;
        short cx, cy;
    };
    // No base units are set in this test: it relies on those in force after SetUp.
    for (const Case& c : {Case{DLG_INFO, 180, 180}, Case{DLG_PRINTOPTIONS, 180, 180},
                          Case{DLG_ABOUT, 180, 180}, Case{DLG_FAREWELL, 400, 300}}) {
        const ParsedTemplate t = Build(c.nIndex);
        EXPECT_EQ(t.cx, c.cx);
        EXPECT_EQ(t.cy, c.cy);
    }
    const ParsedTemplate info = Build(DLG_INFO);
    for (const ParsedItem& button : info.items) {
        EXPECT_EQ(button.cx, 104);
        EXPECT_EQ(button.cy, 23);
    }
    const ParsedTemplate farewell = Build(DLG_FAREWELL);
    ASSERT_EQ(farewell.items.size(), 1u);
    EXPECT_EQ(farewell.items[0].x, 177);
    EXPECT_EQ(farewell.items[0].y, 272);
    EXPECT_EQ(farewell.items[0].cx, 48);
    EXPECT_EQ(farewell.items[0].cy, 23);
}

// One control whose text ends the template exactly at the block's end is
// built; one character more and the description is refused, not written
// past the end.
TEST_F(DialogTemplate, RefusesWhatWouldNotFit) {
    // 24 bytes of header, 18 of item, "STATIC", the text and 2 bytes of
    // creation data.
    const size_t nFitting = (DIALOG_TEMPLATE_BYTES - 24 - 18 - 14 - 2) / 2 - 1;
    // With this length 24 + 18 + 14 + 2 * (nFitting + 1) + 2 is exactly DIALOG_TEMPLATE_BYTES; the
    // 1 is the zero that ends the text.
    std::u16string strText(nFitting, u'x');
    std::vector<CONTROL_DESC> controls = {
        {0, 0, 180, 9, 2600, WS_VISIBLE | SS_CENTER, u"STATIC", strText.c_str()},
        {0, 0, 0, 0, 0, 0, nullptr, u""},
    };
    // The list is global while controls lives only in this test, so the old pointer has to be put
    // back.
    const CONTROL_DESC* lpSaved = ControlLists[DLG_ABOUT];
    ControlLists[DLG_ABOUT] = controls.data();
    const ParsedTemplate t = Build(DLG_ABOUT);
    ASSERT_EQ(t.items.size(), 1u);
    EXPECT_EQ(t.items[0].nEnd, DIALOG_TEMPLATE_BYTES);
    EXPECT_EQ(t.items[0].strText, strText);

    strText.push_back(u'x');
    // push_back may have moved the characters, so the old pointer can no longer be used.
    controls[0].lpszText = strText.c_str();
    EXPECT_EQ(BuildDialogTemplate(DLG_ABOUT), nullptr);

    // Opening such a dialog tells the grown-up and shows nothing.
    const HWND hwndParent = reinterpret_cast<HWND>(INT_PTR(0x77));
    // The list still holds the text that is too long, so the build inside RunDialog fails as well.
    EXPECT_EQ(RunDialog(hwndParent, DLG_ABOUT, AboutDlgProc, 0), 0);
    ControlLists[DLG_ABOUT] = lpSaved;
    EXPECT_EQ(stubs::nDialogs, 0);
    ASSERT_EQ(stubs::messageBoxes.size(), 1u);
    EXPECT_EQ(stubs::messageBoxes[0].hwnd, hwndParent);
    EXPECT_EQ(stubs::messageBoxes[0].strText, "Insufficient memory.");
    EXPECT_EQ(stubs::messageBoxes[0].strCaption, "Quillon");
    EXPECT_EQ(stubs::messageBoxes[0].uType, UINT(MB_OK));
}

TEST_F(DialogTemplate, RunDialogRunsTheBuiltTemplate) {
    const HWND hwndParent = reinterpret_cast<HWND>(INT_PTR(0x77));
    // Takes the place of the modal dialog. The template is parsed in here, while the dialog is
    // running, because nothing promises that it outlives RunDialog.
    stubs::onDialog = [&](const DLGTEMPLATE* lpTemplate, HWND hwnd, DLGPROC lpProc, LPARAM lParam) {
        EXPECT_EQ(hwnd, hwndParent);
        EXPECT_EQ(lpProc, &FarewellDlgProc);
        EXPECT_EQ(lParam, 0);
        const ParsedTemplate t = Parse(lpTemplate);
        EXPECT_EQ(t.cx, 400);
        EXPECT_EQ(t.wItems, 1);
        return INT_PTR(1);
    };
    // The 1 comes from the callback above, so RunDialog must hand on the dialog's own result.
    EXPECT_EQ(RunDialog(hwndParent, DLG_FAREWELL, FarewellDlgProc, 0), 1);
    EXPECT_EQ(stubs::nDialogs, 1);
    EXPECT_TRUE(stubs::messageBoxes.empty());
}

// Centred on the fixed 800 x 600 screen, keeping the size; the dialog font
// goes to the controls of the list, in list order, without a redraw.
TEST_F(DialogTemplate, PlaceDialogCentresAndSetsTheFont) {
    const HWND hwnd = reinterpret_cast<HWND>(INT_PTR(0x88));
    // 360 x 360 at an odd position: (800 - 360) / 2 = 220 and (600 - 360) / 2 = 120, whatever the
    // old corner was.
    stubs::rcWindow = {5, 7, 365, 367};
    PlaceDialog(hwnd, DLG_PRINTOPTIONS);
    stubs::rcWindow = {0, 0, 800, 600};
    PlaceDialog(hwnd, DLG_FAREWELL);
    stubs::rcWindow = {0, 0, 361, 361};
    // An index of -1 names no control list: the window is still moved, but no control gets a font.
    // The odd size shows the rounding, 439 / 2 = 219 and 239 / 2 = 119.
    PlaceDialog(hwnd, -1);
    ASSERT_EQ(stubs::moves.size(), 3u);
    EXPECT_EQ(stubs::moves[0].left, 220);
    EXPECT_EQ(stubs::moves[0].top, 120);
    // In a recorded move, right and bottom hold the width and height, not the far edges.
    EXPECT_EQ(stubs::moves[0].right, 360);
    EXPECT_EQ(stubs::moves[0].bottom, 360);
    EXPECT_EQ(stubs::moves[1].left, 0);
    EXPECT_EQ(stubs::moves[1].top, 0);
    EXPECT_EQ(stubs::moves[2].left, 219);
    EXPECT_EQ(stubs::moves[2].top, 119);

    const WPARAM wFont = reinterpret_cast<WPARAM>(ArialBoldFonts.Font(FONT_10PT));
    ASSERT_EQ(stubs::itemMessages.size(), 5u);  // four controls, then the farewell button
    const int aIds[] = {ID_OPT_DEFAULT, ID_OPT_ALT1, ID_OPT_ALT2, IDOK, IDOK};
    for (size_t i = 0; i < 5; i++) {
        EXPECT_EQ(stubs::itemMessages[i].nId, aIds[i]);
        EXPECT_EQ(stubs::itemMessages[i].uMsg, UINT(WM_SETFONT));
        EXPECT_EQ(stubs::itemMessages[i].wParam, wFont);
        EXPECT_EQ(stubs::itemMessages[i].lParam, FALSE);
    }
}

// The font sets hold every size, made from the face name alone.
TEST(FontFamily, MakesEverySizeOfItsFace) {
    // Listed in the order of the size index. A negative height asks for the character height,
    // without the internal leading.
    const int aHeights[NUM_FONT_SIZES] = {-11, -13, -15, -16, -24, -32, -48};
    for (const FONT_FAMILY* pFamily : {&ArialFonts, &ArialBoldFonts}) {
        for (int i = 0; i < NUM_FONT_SIZES; i++) {
            const HFONT hFont = pFamily->Font(i);
            // The record holds the fonts of both families, so each is looked up by its handle, and
            // a handle missing from it must fail the test.
            bool bFound = false;
            for (const stubs::FontMade& font : stubs::Fonts()) {
                if (font.hFont != hFont)
                    continue;
                bFound = true;
                EXPECT_EQ(font.nHeight, aHeights[i]);
                EXPECT_EQ(font.nWeight, FW_DONTCARE);
                EXPECT_EQ(font.strFace, pFamily == &ArialFonts ? "arial" : "arial bold");
            }
            EXPECT_TRUE(bFound) << i;
        }
    }
    // Only the difference counts, as fonts may have been deleted before this test.
    const int nDeleted = stubs::nFontsDeleted;
    {
        // Leaving the block runs the destructor, which must delete one font for each size.
        FONT_FAMILY family("arial");
    }
    EXPECT_EQ(stubs::nFontsDeleted - nDeleted, NUM_FONT_SIZES);
}

}  // namespace
