// The window's state as an X11 window manager reads it when the window is
// first mapped.
#pragma once

struct SDL_Window;

namespace host {

// Whether the window is an X11 window.
bool IsX11Window(SDL_Window* window);

// Writes (or removes) the full-screen state in the window's _NET_WM_STATE,
// as a window that is not mapped tells the window manager what it wants:
// a window manager makes it full screen as it maps it, and there is nothing
// to wait for. Only for a window that is not mapped.
void SetFullScreenState(SDL_Window* window, bool fullScreen);

}  // namespace host
