// The program's dialogs: Info, Printing Options, About and the farewell
// screen. Each is described by a table, built into an in-memory template
// when it opens and run modally.
#pragma once

#include <windows.h>

// A dialog in layout units of two screen pixels.
struct DIALOG_DESC {
    DWORD dwStyle;
    WORD x;
    WORD y;
    WORD cx;
    WORD cy;
    const char16_t* lpszMenu;   // empty: no menu
    const char16_t* lpszClass;  // empty: the standard dialog class
    const char16_t* lpszTitle;
    WORD wPointSize;            // point size and face: only with DS_SETFONT
    const char16_t* lpszFace;
};

// One control of a dialog, in layout units relative to the dialog.
struct CONTROL_DESC {
    LONG x;
    LONG y;
    LONG cx;
    LONG cy;
    DWORD dwId;
    DWORD dwStyle;              // WS_CHILD is added when the template is built
    const char16_t* lpszClass;  // null ends a list
    const char16_t* lpszText;   // never null
};

constexpr int DLG_INFO = 0;
constexpr int DLG_PRINTOPTIONS = 1;
constexpr int DLG_ABOUT = 2;
constexpr int DLG_FAREWELL = 3;
constexpr int NUM_DIALOGS = 4;

// Control ids of the Info and Printing Options dialogs.
constexpr int ID_ABOUT = 110;
constexpr int ID_PRINTOPTIONS = 111;
constexpr int ID_OPT_DEFAULT = 112;
constexpr int ID_OPT_ALT1 = 113;
constexpr int ID_OPT_ALT2 = 114;

// The size of the block a template is built in.
constexpr size_t DIALOG_TEMPLATE_BYTES = 4096;

extern const DIALOG_DESC DialogDescs[NUM_DIALOGS];
extern const CONTROL_DESC* ControlLists[NUM_DIALOGS];
void InitControlLists();

// A new template block (GlobalFree it), or null if the block cannot be had
// or the description would not fit in it.
HGLOBAL BuildDialogTemplate(int nIndex);
INT_PTR RunDialog(HWND hwndParent, int nIndex, DLGPROC lpProc, LPARAM lParam);
// Centres a dialog on the screen; with an index of 0 or more, also gives the
// controls of that dialog's list the dialog font.
void PlaceDialog(HWND hwnd, int nIndex);

INT_PTR CALLBACK InfoDlgProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AboutDlgProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PrintOptionsDlgProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FarewellDlgProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Lets dialogs and their static texts draw on the pictures behind them.
HBRUSH SetDialogColours(HDC hdc);

// How a page is printed; any other value read from "printer.dta" is kept
// and printed like PRINT_ALT1.
constexpr int PRINT_DEFAULT = 0;
constexpr int PRINT_ALT1 = 1;
constexpr int PRINT_ALT2 = 2;

extern int nPrintOption;
void ReadPrintOption();
void WritePrintOption();
