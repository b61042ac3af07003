// The button bar of the colouring screen and the colour picker: command
// buttons, colour-group buttons and swatches, all owner-drawn from bitmaps,
// and the intro's OK button.
#pragma once

#include <windows.h>

// One child button of the main window.
struct BUTTONDEF {
    HWND hwnd;  // null until created
    int nId;    // control id, also the command it sends
    int x;
    int y;
    int cx;
    int cy;
};

constexpr int NUM_CMD_BUTTONS = 7;  // the intro OK button, then six commands
constexpr int NUM_GROUPS = 8;
constexpr int NUM_SWATCHES = 28;
constexpr int NUM_CMD_BITMAPS = 6;
constexpr int NUM_COLORS = NUM_GROUPS * NUM_SWATCHES;

extern BUTTONDEF CmdButtons[NUM_CMD_BUTTONS];
extern BUTTONDEF GroupButtons[NUM_GROUPS];
extern BUTTONDEF SwatchButtons[NUM_SWATCHES];

// Released and pressed looks of Quit, Print, Clear, Info, Up, Down (id - 1001).
extern HBITMAP hbmCmdUp[NUM_CMD_BITMAPS];
extern HBITMAP hbmCmdDn[NUM_CMD_BITMAPS];
// Group and swatch bitmaps: normal look in the upper half, selected below.
extern HBITMAP hbmGroup[NUM_GROUPS];
extern HBITMAP hbmSwatch[NUM_COLORS];  // index colour - 1

// The selection: nColor (app/app.h) = nGroupBase + (nSwatchId - 2008) + 1.
extern int nGroupId;
extern int nGroupBase;
extern int nSwatchId;

LRESULT CreateButtons(HWND hwnd);
void CreateGroupButtons(HWND hwnd);
void CreateSwatchButtons(HWND hwnd);
LRESULT CreateOkButton(HWND hwnd);
void DestroyOkButton();
LRESULT DrawButton(const DRAWITEMSTRUCT* lpdis);
LRESULT OnGroupCommand(int id);
LRESULT OnSwatchCommand(int id);

// Busy wait; no message is processed meanwhile.
void Delay(DWORD dwMilliseconds);
