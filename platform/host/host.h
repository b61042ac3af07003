// The one narrow interface between the platform and whatever shows the
// screen and reads the mouse and keyboard. The platform never calls a
// windowing library itself; a Host does. Sound has a host of its own (audio.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "host/keys.h"
#include "host/rect.h"

namespace host {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;

enum class EventType {
    MouseMove,
    MouseDown,   // button: 0 left, 1 right, 2 middle
    MouseUp,
    KeyDown,     // key; repeat: auto-repeat
    KeyUp,
    Char,        // text: the character typed
    FocusGained, // the host window became the active application
    FocusLost,
    Close,       // the user asked the host window to close
};

struct Event {
    EventType type;
    int x = 0, y = 0;  // pointer position in screen coordinates (0..799, 0..599)
    int button = 0;
    Key key = Key::None;
    char text[8] = {};  // Char; and KeyDown: the character the key types, UTF-8 ("" if none)
    bool repeat = false;
};

// A cursor picture: straight (not premultiplied) 0xAARRGGBB pixels, row by row.
struct CursorImage {
    int width = 0, height = 0;
    int hotX = 0, hotY = 0;
    std::vector<uint32_t> argb;
};

class Host {
public:
    virtual ~Host() = default;

    // Opens the 800 x 600 screen at (0, 0). False if the host cannot show
    // anything. Calling it again once open does nothing and returns true.
    virtual bool Open() = 0;

    // The screen surface changed inside `dirty`; pixels are 0x00RRGGBB,
    // kScreenWidth per row. The host shows it now: the window manager alone
    // paces the frames (user/message.cpp). Flush shows the whole screen.
    virtual void Present(const uint32_t* pixels, const Rect& dirty) = 0;
    virtual void Flush(const uint32_t* pixels) = 0;

    // What showing a frame costs here, on average (scaling to a large display
    // without a graphics card is slow); the window manager spaces the frames
    // of a busy program so that showing them takes at most a quarter of its time.
    virtual std::chrono::steady_clock::duration FrameCost() { return {}; }

    // Takes the next input event, if any, without waiting.
    virtual bool PollEvent(Event& event) = 0;

    // Waits until an event may be there, Wake is called, or timeoutMs passes
    // (-1: no timeout).
    virtual void WaitEvent(int timeoutMs) = 0;

    // Ends a WaitEvent early; callable from any thread.
    virtual void Wake() = 0;

    // The pointer position in screen coordinates.
    virtual void CursorPosition(int& x, int& y) = 0;

    // Shows a cursor picture; null shows the system arrow. `wait` asks for the
    // system's busy shape instead.
    virtual void SetCursor(const CursorImage* image, bool wait) = 0;

    // Brings the window to the front and restores it if minimised.
    virtual void Raise() = 0;

    // Gives the 800 x 600 screen the whole display, as if the display ran
    // at width x height with bitsPerPixel; false when the display (or the
    // user's setting) refuses, and nothing changed. RestoreDisplayMode puts
    // back what was there before; it may be called from a crash signal's
    // handler, as a last effort.
    virtual bool SetDisplayMode(int width, int height, int bitsPerPixel) {
        (void)width, (void)height, (void)bitsPerPixel;
        return false;
    }
    virtual void RestoreDisplayMode() {}

    // The title and icon that a task bar or window list shows for the window.
    virtual void SetTitleAndIcon(const std::string& title, const CursorImage* icon) { (void)title, (void)icon; }

    // What ends the process when the display goes away for good (its server
    // ended, the connection to it was cut, its window was destroyed from
    // outside). The host then stops touching the display and calls `end` on
    // the window's thread, in the middle of whatever host call met the loss,
    // and never goes back to the display: `end` must end the process. Without
    // one (or should it return) the process ends with exit code 1.
    virtual void OnDisplayLost(void (*end)()) { (void)end; }
};

// Opens the first host of the table that is available here and installs it;
// false if none could open, with why in words for the user. The table holds
// only the SDL host: the program always shows a real window. Tests install
// a host of their own instead.
bool Start(std::string& why);

// The installed host; one started from the table if none is installed yet
// (the process ends, saying why, if there is none to start).
Host& Current();

// Puts a host ahead of the table's own, to be tried first (a test's
// stand-in); nothing in the program adds one.
void AddHost(const char* name, bool (*available)(std::string& why), Host* (*create)(std::string& why));

// Installs the host to use (start-up and tests); takes ownership. Hosts live
// until the process ends: a program thread may still use one while the
// process shuts down.
void Install(Host* host);

}  // namespace host
