// The Info hub, the About box, the Printing Options dialog and the farewell
// screen. Each paints its background from pictures and draws its buttons
// from bitmaps; texts and radio buttons show the pictures through.
#include "app/app.h"
#include "screens/dialogs.h"
#include "screens/screens.h"

namespace {

// Answers every dialog gives alike; true when the message was one of them.
bool CommonDialogMessage(UINT uMsg, WPARAM wParam, INT_PTR& nResult) {
    // Radio buttons also ask for their colours with WM_CTLCOLORSTATIC, so the three printing
    // options are covered here too. The brush has to be the dialog procedure's own return value,
    // which is why it goes out through nResult and the callers return it at once.
    if (uMsg == WM_CTLCOLORDLG || uMsg == WM_CTLCOLORSTATIC) {
        nResult = reinterpret_cast<INT_PTR>(SetDialogColours(reinterpret_cast<HDC>(wParam)));
        return true;
    }
    return false;
}

const DRAWITEMSTRUCT* DrawItem(LPARAM lParam) {
    return reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
}

HDC EraseDc(WPARAM wParam) {
    return reinterpret_cast<HDC>(wParam);
}

// The control does not take over the font: it still belongs to its FONT_FAMILY, which must outlive
// the dialog. A null font, from a size that could not be made, gives the control the system font.
void SetControlFont(HWND hwnd, int id, HFONT hFont) {
    SendDlgItemMessageA(hwnd, id, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), FALSE);
}

}  // namespace

HBRUSH SetDialogColours(HDC hdc) {
    // An opaque background mode would fill a box behind each line of text and hide the picture
    // there.
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, RGB(0, 0, 0));
    return hbrNull;
}

INT_PTR CALLBACK InfoDlgProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nResult = 0;
    if (CommonDialogMessage(uMsg, wParam, nResult))
        return nResult;
    switch (uMsg) {
    case WM_INITDIALOG:
        PlaceDialog(hwnd, DLG_INFO);
        // Stays set while About or Printing Options run on top, as neither of them touches it; the
        // closing branch below clears it.
        bInputBlocked = 1;
        return 1;
    case WM_ERASEBKGND:
        return DrawBitmapAt(EraseDc(wParam), "IntroBackGrd", 0, 0);
    case WM_DRAWITEM:
        switch (DrawItem(lParam)->CtlID) {
        case ID_ABOUT:
            return DrawButtonBitmap(DrawItem(lParam), "AboutDown", "AboutUp");
        case ID_PRINTOPTIONS:
            return DrawButtonBitmap(DrawItem(lParam), "PrintOptDown", "PrintOptUp");
        case IDOK:
            return DrawButtonBitmap(DrawItem(lParam), "DoneBtnDown", "DoneBtnUp");
        }
        return 0;
    case WM_COMMAND:
        // A click has notification code 0 in the high word, so wParam equals the bare control id;
        // with any other code it matches no case. Escape arrives as IDCANCEL although the dialog
        // has no such button.
        switch (wParam) {
        case IDOK:
        case IDCANCEL:
            // EndDialog only marks the dialog for closing; the window goes after this procedure
            // returns, so the flag below is still cleared.
            EndDialog(hwnd, static_cast<INT_PTR>(wParam));
            bInputBlocked = 0;
            return 1;
        case ID_ABOUT:
            RunDialog(hwnd, DLG_ABOUT, AboutDlgProc, 0);
            return 1;
        case ID_PRINTOPTIONS:
            RunDialog(hwnd, DLG_PRINTOPTIONS, PrintOptionsDlgProc, 0);
            return 1;
        }
        return 0;
    }
    return 0;
}

INT_PTR CALLBACK AboutDlgProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nResult = 0;
    if (CommonDialogMessage(uMsg, wParam, nResult))
        return nResult;
    switch (uMsg) {
    case WM_INITDIALOG:
        // An index of -1 centres the window without handing out the common font, because the lines
        // of this dialog use three different fonts, set next.
        PlaceDialog(hwnd, -1);
        SetControlFont(hwnd, 2501, ArialBoldFonts.Font(FONT_10PT));
        SetControlFont(hwnd, 2502, ArialFonts.Font(FONT_8PT));
        SetControlFont(hwnd, 2503, ArialFonts.Font(FONT_8PT));
        SetControlFont(hwnd, 2519, ArialFonts.Font(FONT_8PT));
        SetControlFont(hwnd, 2520, ArialFonts.Font(FONT_8PT));
        SetControlFont(hwnd, 2521, ArialFonts.Font(FONT_8PT));
        SetControlFont(hwnd, 2510, ArialFonts.Font(FONT_8PT));
        SetControlFont(hwnd, 2509, ArialBoldFonts.Font(FONT_12PT));
        return 1;
    case WM_ERASEBKGND:
        DrawBitmapAt(EraseDc(wParam), "IntroBackGrd", 0, 0);
        return DrawBitmapAt(EraseDc(wParam), "AboutTextFrame", 18, 20);
    case WM_DRAWITEM:
        return DrawButtonBitmap(DrawItem(lParam), "OKButtonDown", "OKButtonUp");
    case WM_COMMAND:
        if (wParam == IDOK || wParam == IDCANCEL) {
            EndDialog(hwnd, static_cast<INT_PTR>(wParam));
            return 1;
        }
        return 0;
    }
    return 0;
}

INT_PTR CALLBACK PrintOptionsDlgProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nResult = 0;
    if (CommonDialogMessage(uMsg, wParam, nResult))
        return nResult;
    switch (uMsg) {
    case WM_INITDIALOG:
        PlaceDialog(hwnd, DLG_PRINTOPTIONS);
        // A value the dialog does not offer selects no button.
        if (nPrintOption >= PRINT_DEFAULT && nPrintOption <= PRINT_ALT2)
            CheckRadioButton(hwnd, ID_OPT_DEFAULT, ID_OPT_ALT2, ID_OPT_DEFAULT + nPrintOption);
        return 1;
    case WM_ERASEBKGND:
        // Painted from back to front. The last picture carries the labels of the radio buttons, so
        // its place must follow theirs in PrintOptionsControls: the first button, at (39, 53)
        // layout units, sits near pixel (78, 106).
        DrawBitmapAt(EraseDc(wParam), "IntroBackGrd", 0, 0);
        DrawBitmapAt(EraseDc(wParam), "AboutTextFrame", 18, 20);
        return DrawBitmapAt(EraseDc(wParam), "PrintOptions", 54, 82);
    case WM_DRAWITEM:
        if (DrawItem(lParam)->CtlID == IDOK)
            return DrawButtonBitmap(DrawItem(lParam), "OKButtonDown", "OKButtonUp");
        return 0;
    case WM_COMMAND:
        switch (wParam) {
        case ID_OPT_DEFAULT:
        case ID_OPT_ALT1:
        case ID_OPT_ALT2:
            // Plain radio buttons: the dialog moves the selection itself.
            CheckRadioButton(hwnd, ID_OPT_DEFAULT, ID_OPT_ALT2, static_cast<int>(wParam));
            return 1;
        case IDOK:
            // The three ids are consecutive, so the distance from the first is the option: 113 -
            // 112 gives 1, PRINT_ALT1. If no button is checked, as after reading a 7 from the
            // file, nPrintOption keeps its value and is written back as it was.
            for (int id = ID_OPT_DEFAULT; id <= ID_OPT_ALT2; id++) {
                if (SendDlgItemMessageA(hwnd, id, BM_GETCHECK, 0, 0) == BST_CHECKED) {
                    nPrintOption = id - ID_OPT_DEFAULT;
                    break;
                }
            }
            WritePrintOption();
            EndDialog(hwnd, 1);
            return 1;
        case IDCANCEL:
            // Clicks move only the check mark, so nothing has to be undone here: nPrintOption and
            // the file are as before.
            EndDialog(hwnd, 2);
            return 1;
        }
        return 0;
    }
    return 0;
}

INT_PTR CALLBACK FarewellDlgProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    INT_PTR nResult = 0;
    if (CommonDialogMessage(uMsg, wParam, nResult))
        return nResult;
    switch (uMsg) {
    case WM_INITDIALOG:
        PlaceDialog(hwnd, DLG_FAREWELL);
        bInputBlocked = 1;
        return 1;
    case WM_ERASEBKGND:
        return DrawBitmapAt(EraseDc(wParam), "EndingScrn", 0, 0);
    case WM_DRAWITEM:
        // The button is this dialog's only control, so its id needs no check.
        return DrawButtonBitmap(DrawItem(lParam), "QuitBtnDnEnd", "QuitBtnUpEnd");
    case WM_COMMAND:
        // Escape is not an answer here: only the button or Enter ends the game.
        if (wParam == IDOK) {
            EndDialog(hwnd, 1);
            bInputBlocked = 0;
            return 1;
        }
        return 0;
    }
    return 0;
}
