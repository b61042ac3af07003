// Driving the program from a test: the headless host keeps the screen in
// memory, takes injected input and says when the program is idle. One
// program run per test process.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace headless {

// Installs the headless host and runs WinMain on a thread of its own (the
// program's user-interface thread), in the current directory. Alone, the
// program sees no other copies (test programs run side by side); Together,
// it meets the copies of this user that run in the same folder, as the real
// program does.
enum class Copies { Alone, Together };
void StartProgram(Copies copies = Copies::Alone);

// Installs the headless host alone, for a test whose own thread creates the
// windows and pumps the messages.
void InstallHost();

// Waits until WinMain has returned; its exit code, or -1 after timeoutMs.
int WaitExit(int timeoutMs = 10000);

// Waits until the program waits for input with nothing queued, no window to
// paint, nothing left to present and no answer of the print server awaited
// (it gives one up within its bound); false after timeoutMs.
bool WaitIdle(int timeoutMs = 10000);

// Input, as a user gives it (screen coordinates).
void MouseMove(int x, int y);
void MouseDown(int x, int y);
void MouseUp(int x, int y);
void Click(int x, int y);                  // move, press, release
void KeyDown(unsigned vk, bool repeat = false);
void KeyUp(unsigned vk);
void Type(unsigned vk, char ch);           // key down, the character, key up
void SetActive(bool active);               // the host window gains or loses focus
void RequestClose();                       // the user closes the host window

// What the host shows: the last presented screen, 0x00RRGGBB.
uint32_t Pixel(int x, int y);
std::vector<uint32_t> Screen();
bool SaveScreenshot(const std::string& pngPath);

// How often the program brought its window to the front (SetForegroundWindow).
int RaiseCount();

// Whether the program has the display in its 800 x 600 mode; RefuseDisplayMode
// makes the display refuse that mode from now on.
bool DisplayModeSet();
void RefuseDisplayMode();

// The cursor shown now: its handle as the program set it (null for none).
HCURSOR ShownCursor();
// Whether the host shows the system's busy shape (from the message loop on).
bool WaitCursorShown();

}  // namespace headless
