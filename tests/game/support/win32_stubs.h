// Recording stand-ins for the window-side calls of the page and colouring
// code, so that their unit tests run without a window system: message
// boxes, device contexts, the message queue, cursor and focus.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace stubs {

struct MessageBoxCall {
    std::string text;
    std::string caption;
    UINT type;
};

extern std::vector<MessageBoxCall> messageBoxes;
extern int messageBoxAnswer;             // what MessageBoxA returns (IDOK)
extern std::deque<MSG> queue;            // posted messages, oldest first
extern std::function<void(const MSG&)> onDispatch;
extern int pumpPeeks;                    // PeekMessageA calls for any message
extern int stretchDIBitsCalls;
extern std::vector<HCURSOR> cursorsSet;
extern std::vector<BOOL> enableCalls;    // EnableWindow arguments, in order
extern POINT cursorPos;
extern std::vector<UINT> stringsLoaded;  // ResString ids
extern int shutdowns;
extern std::vector<std::string> assertions;  // AssertBox expressions, in order
extern std::function<void()> onMessageBox;  // runs inside MessageBoxA, as its modal loop would
struct BlitCall {
    int x, y, cx, cy, xSrc, ySrc;
};
extern std::vector<BlitCall> blits;

void Reset();

}  // namespace stubs
