// Windows that record their messages, on the headless host, pumped by the
// test's own thread.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace usertest {

struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message a window of the "recorder" class received, in order.
std::vector<Seen>& Log();

// Every WM_DRAWITEM a recorder window received, copied.
std::vector<DRAWITEMSTRUCT>& Draws();

// What recorder windows answer to WM_CTLCOLOR* (null: the default answer).
extern HBRUSH ctlColorBrush;

// Messages of one kind in the log.
std::vector<Seen> Of(UINT message);

// Index of the first logged message of that kind for hwnd, or -1.
int IndexOf(HWND hwnd, UINT message);

// A top-level window of the recording class; its WM_PAINT validates.
HWND MakeWindow(int x, int y, int w, int h, DWORD style = WS_POPUP | WS_VISIBLE, HWND owner = nullptr);
HWND MakeChild(HWND parent, int id, int x, int y, int w, int h, DWORD style = WS_CHILD | WS_VISIBLE);

// Runs the queue the way a message loop does until nothing happened for a few milliseconds.
void Pump();

// What the next message a loop would take is, without taking it (0 if none).
UINT NextMessage(HWND filter = nullptr);

class UserTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;  // destroys every top-level window left
};

}  // namespace usertest
