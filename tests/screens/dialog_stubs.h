// Recording stand-ins for the window calls of the dialog templates and
// dialog procedures, so that their unit tests need no window system.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace stubs {

struct MessageBoxCall {
    HWND hwnd;
    std::string strText;
    std::string strCaption;
    UINT uType;
};

struct ItemMessage {
    int nId;
    UINT uMsg;
    WPARAM wParam;
    LPARAM lParam;
};

struct FontMade {
    HFONT hFont;
    int nHeight;
    int nWeight;
    std::string strFace;
};

extern LONG lBaseUnits;                 // what GetDialogBaseUnits reports
extern std::vector<MessageBoxCall> messageBoxes;
// Runs as the modal loop of DialogBoxIndirectParamA; its result is returned.
extern std::function<INT_PTR(const DLGTEMPLATE*, HWND, DLGPROC, LPARAM)> onDialog;
extern int nDialogs;
extern RECT rcWindow;                   // what GetWindowRect reports
extern std::vector<RECT> moves;         // MoveWindow: left, top, width, height
extern std::vector<ItemMessage> itemMessages;
extern std::map<int, bool> checked;     // radio buttons by id
extern std::vector<INT_PTR> endDialogs;
extern std::vector<std::string> bitmapsDrawn;
extern int nBkMode;                     // the last SetBkMode and SetTextColor
extern COLORREF crText;
std::vector<FontMade>& Fonts();         // every CreateFontA, from static construction on
extern int nFontsDeleted;

void Reset();

}  // namespace stubs
