// Creating and drawing the button bar, and choosing colours with it.
#include "controls/controls.h"

#include "app/app.h"
#include "paint/paint.h"
#include "screens/screens.h"

// The tables fix the place and command id of each button, and the creation functions fill in the
// window handles and load the bitmaps. A colour is picked in two steps, a group and then a swatch
// within it: the command handlers record the choice in nGroupId, nGroupBase and nSwatchId, derive
// nColor, and have the affected buttons redrawn. DrawButton reads the same variables to choose the
// image, so they have to be updated before any redraw is asked for. Entry 0, the OK button, is
// created and destroyed apart from the rest.
BUTTONDEF CmdButtons[NUM_CMD_BUTTONS] = {
    {nullptr, ID_OK, 344, 420, 96, 46},
    {nullptr, ID_QUIT, 12, 12, 96, 45},
    {nullptr, ID_PRINT, 318, 12, 79, 45},
    {nullptr, ID_CLEAR, 403, 12, 79, 45},
    {nullptr, ID_INFO, 692, 12, 96, 45},
    {nullptr, ID_UP, 267, 543, 53, 45},
    {nullptr, ID_DOWN, 480, 543, 53, 45},
};

// Ids must rise by one in table order, because an id minus ID_GROUP0 serves as the index into this
// table and into hbmGroup. The swatch table follows the same rule with ID_SWATCH0.
BUTTONDEF GroupButtons[NUM_GROUPS] = {
    {nullptr, 2000, 114, 12, 45, 45}, {nullptr, 2001, 165, 12, 45, 45},
    {nullptr, 2002, 216, 12, 45, 45}, {nullptr, 2003, 267, 12, 45, 45},
    {nullptr, 2004, 488, 12, 45, 45}, {nullptr, 2005, 539, 12, 45, 45},
    {nullptr, 2006, 590, 12, 45, 45}, {nullptr, 2007, 641, 12, 45, 45},
};

// Down the left edge, along the bottom around the Up button, the title strip
// and the Down button, then up the right edge.
BUTTONDEF SwatchButtons[NUM_SWATCHES] = {
    {nullptr, 2008, 12, 84, 45, 45},   {nullptr, 2009, 12, 135, 45, 45},
    {nullptr, 2010, 12, 186, 45, 45},  {nullptr, 2011, 12, 237, 45, 45},
    {nullptr, 2012, 12, 288, 45, 45},  {nullptr, 2013, 12, 339, 45, 45},
    {nullptr, 2014, 12, 390, 45, 45},  {nullptr, 2015, 12, 441, 45, 45},
    {nullptr, 2016, 12, 492, 45, 45},  {nullptr, 2017, 12, 543, 45, 45},
    {nullptr, 2018, 62, 543, 45, 45},  {nullptr, 2019, 114, 543, 45, 45},
    {nullptr, 2020, 165, 543, 45, 45}, {nullptr, 2021, 216, 543, 45, 45},
    {nullptr, 2022, 539, 543, 45, 45}, {nullptr, 2023, 590, 543, 45, 45},
    {nullptr, 2024, 641, 543, 45, 45}, {nullptr, 2025, 692, 543, 45, 45},
    {nullptr, 2026, 743, 543, 45, 45}, {nullptr, 2027, 743, 492, 45, 45},
    {nullptr, 2028, 743, 441, 45, 45}, {nullptr, 2029, 743, 390, 45, 45},
    {nullptr, 2030, 743, 339, 45, 45}, {nullptr, 2031, 743, 288, 45, 45},
    {nullptr, 2032, 743, 237, 45, 45}, {nullptr, 2033, 743, 186, 45, 45},
    {nullptr, 2034, 743, 135, 45, 45}, {nullptr, 2035, 743, 84, 45, 45},
};

// Indexed by id minus ID_QUIT, so these have no slot for the OK button and sit one place lower
// than CmdButtons.
HBITMAP hbmCmdUp[NUM_CMD_BITMAPS] = {};
HBITMAP hbmCmdDn[NUM_CMD_BITMAPS] = {};
HBITMAP hbmGroup[NUM_GROUPS] = {};
// One bitmap for each colour of all the groups, not just for the swatches on show; nGroupBase
// selects the current stretch.
HBITMAP hbmSwatch[NUM_COLORS] = {};

int nGroupId = ID_GROUP0 + 1;
// Index of the group's first colour. It must agree with nGroupId: the second group has index 1,
// and 1 * 28 = 28.
int nGroupBase = 28;
int nSwatchId = ID_SWATCH0;

namespace {

// Bitmaps loaded by number: group 0 uses resource 91, group 7 uses 98. Swatches count up from the
// next constant in the same way.
constexpr int kGroupBitmap0 = 91;
constexpr int kSwatchBitmap0 = 101;
constexpr int kClickSound = 38;

// Released, pressed, in the order of hbmCmdUp / hbmCmdDn.
constexpr const char* kCmdBitmapNames[NUM_CMD_BITMAPS][2] = {
    {"QuitBtn", "QuitBtnDn"}, {"PrintBtn", "PrintBtnDn"}, {"ClearBtn", "ClearBtnDn"},
    {"InfoBtn", "InfoBtnDn"}, {"UpBtn", "UpBtnDn"},       {"DownBtn", "DownBtnDn"},
};

void CreateButton(HWND hwnd, BUTTONDEF& button) {
    // For a child window the menu argument carries the control id, which comes back as CtlID in
    // DrawButton. The handle is kept in the table so that the button can be redrawn or destroyed
    // later.
    button.hwnd = CreateWindowExA(0, "button", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, button.x,
                                  button.y, button.cx, button.cy, hwnd,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(button.nId)), hInst,
                                  nullptr);
}

// Owner-draw repaint of a button, the way a press and release would do it.
void RedrawButton(HWND hwndButton) {
    SendMessageA(hwndButton, BM_SETSTATE, TRUE, 0);
    SendMessageA(hwndButton, BM_SETSTATE, FALSE, 0);
}

void SetColorFromSelection() {
    // Colours count from 1 while bitmaps count from 0: base 28 with the first swatch gives colour
    // 29, drawn from hbmSwatch[28].
    nColor = nGroupBase + (nSwatchId - ID_SWATCH0) + 1;
}

}  // namespace

LRESULT CreateButtons(HWND hwnd) {
    // Starts at 1 to leave out the OK button, which CreateOkButton makes.
    for (int i = 1; i < NUM_CMD_BUTTONS; i++)
        CreateButton(hwnd, CmdButtons[i]);
    for (int i = 0; i < NUM_CMD_BITMAPS; i++) {
        hbmCmdUp[i] = LoadBitmapA(hInst, kCmdBitmapNames[i][0]);
        hbmCmdDn[i] = LoadBitmapA(hInst, kCmdBitmapNames[i][1]);
    }
    CreateGroupButtons(hwnd);
    CreateSwatchButtons(hwnd);

    RECT rc;
    GetClientRect(hwnd, &rc);
    InvalidateRect(hwnd, &rc, FALSE);
    return 0;
}

void CreateGroupButtons(HWND hwnd) {
    for (BUTTONDEF& button : GroupButtons)
        CreateButton(hwnd, button);
    for (int g = 0; g < NUM_GROUPS; g++)
        hbmGroup[g] = LoadBitmapA(hInst, MAKEINTRESOURCEA(kGroupBitmap0 + g));
}

void CreateSwatchButtons(HWND hwnd) {
    for (BUTTONDEF& button : SwatchButtons)
        CreateButton(hwnd, button);
    // Loading all of them now means a change of group needs only a redraw of the same swatch
    // windows.
    for (int i = 0; i < NUM_COLORS; i++)
        hbmSwatch[i] = LoadBitmapA(hInst, MAKEINTRESOURCEA(kSwatchBitmap0 + i));
}

LRESULT CreateOkButton(HWND hwnd) {
    CreateButton(hwnd, CmdButtons[0]);
    return 0;
}

void DestroyOkButton() {
    if (CmdButtons[0].hwnd) {
        DestroyWindow(CmdButtons[0].hwnd);
        // Clearing the handle makes a second call do nothing.
        CmdButtons[0].hwnd = nullptr;
    }
}

LRESULT DrawButton(const DRAWITEMSTRUCT* lpdis) {
    const int id = static_cast<int>(lpdis->CtlID);
    if (id == ID_OK) {
        // Loaded at every draw: it is needed only on the intro.
        DrawButtonBitmap(lpdis, "OKButtonDown", "OKButtonUp");
        return TRUE;
    }

    const int cx = lpdis->rcItem.right - lpdis->rcItem.left;
    const int cy = lpdis->rcItem.bottom - lpdis->rcItem.top;
    const bool bFocus = (lpdis->itemState & ODS_FOCUS) != 0;
    HBITMAP hbm = nullptr;
    int ySrc = 0;  // the selected look is the lower half of a group or swatch bitmap
    if (id >= ID_QUIT && id <= ID_DOWN) {
        // Relies on the ids from ID_QUIT to ID_DOWN being consecutive and in the order of
        // kCmdBitmapNames.
        hbm = (lpdis->itemState & ODS_SELECTED) ? hbmCmdDn[id - ID_QUIT] : hbmCmdUp[id - ID_QUIT];
    } else if (id >= ID_GROUP0 && id < ID_GROUP0 + NUM_GROUPS) {
        hbm = hbmGroup[id - ID_GROUP0];
        // The focused button takes the selected look too, even if it is not the recorded choice.
        // With a height of 45, copying then starts at row 45 of the bitmap.
        if (id == nGroupId || bFocus)
            ySrc = cy;
    } else if (id >= ID_SWATCH0 && id < ID_SWATCH0 + NUM_SWATCHES) {
        // With the third group, base 56, the fourth swatch shows hbmSwatch[59].
        hbm = hbmSwatch[nGroupBase + id - ID_SWATCH0];
        if (id == nSwatchId || bFocus)
            ySrc = cy;
    }
    // An unknown id or a bitmap that is not loaded draws nothing, yet is still reported as
    // handled.
    if (!hbm)
        return TRUE;

    HDC hdcSrc = CreateCompatibleDC(lpdis->hDC);
    if (!hdcSrc)
        return TRUE;
    HGDIOBJ hbmOld = SelectObject(hdcSrc, hbm);
    BitBlt(lpdis->hDC, lpdis->rcItem.left, lpdis->rcItem.top, cx, cy, hdcSrc, 0, ySrc, SRCCOPY);
    // The bitmap is taken out of the DC before the DC is deleted, as GDI expects. It stays loaded
    // in its array for the next draw.
    SelectObject(hdcSrc, hbmOld);
    DeleteDC(hdcSrc);
    return TRUE;
}

LRESULT OnGroupCommand(int id) {
    // Read before nGroupId is overwritten, since the button losing the selection must be redrawn
    // without its selected look.
    const int nPrevious = nGroupId - ID_GROUP0;
    PlayWave(kClickSound);
    nGroupId = id;
    nGroupBase = (id - ID_GROUP0) * NUM_SWATCHES;
    // The swatch position carries over to the new group: fourth swatch, third group gives 56 + 3 +
    // 1 = 60.
    SetColorFromSelection();
    RedrawButton(GroupButtons[nPrevious].hwnd);
    // The swatches now offer the new group's colours.
    for (BUTTONDEF& button : SwatchButtons)
        RedrawButton(button.hwnd);
    return 0;
}

LRESULT OnSwatchCommand(int id) {
    const int nPrevious = nSwatchId - ID_SWATCH0;
    PlayWave(kClickSound);
    nSwatchId = id;
    SetColorFromSelection();
    // The group is unchanged, so the other swatches keep their images and only the one losing the
    // selection is redrawn here.
    RedrawButton(SwatchButtons[nPrevious].hwnd);
    return 0;
}

// Waits in a busy loop, so the calling thread handles no messages meanwhile; 0 returns at once.
// For the wrap, a start of 0xFFFFFFF0 and a count of 0x10 give 32 ms elapsed.
void Delay(DWORD dwMilliseconds) {
    // Elapsed time by subtraction, so a wrap of the tick count cannot stall it.
    const DWORD dwStart = GetTickCount();
    while (GetTickCount() - dwStart < dwMilliseconds) {
    }
}
