/*
 * Tells whether an SDL window is an X11 one and writes or deletes its _NET_WM_STATE property
 * through SDL's own connection.
 */
#include "host/sdl/x11_state.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace host {
namespace {

bool X11Info(SDL_Window* window, SDL_SysWMinfo& info) {
    // SDL checks this version before filling the struct, so it must be set first.
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

bool IsX11Window(SDL_Window* window) {
    SDL_SysWMinfo info;
    return X11Info(window, info);
}

void SetFullScreenState(SDL_Window* window, bool fullScreen) {
    SDL_SysWMinfo info;
    if (!X11Info(window, info)) return;
    Display* display = info.info.x11.display;
    Window xwindow = info.info.x11.window;
    Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    if (fullScreen) {
        Atom full = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
        // Replacing leaves this atom as the whole list; other states in the property are dropped.
        XChangeProperty(display, xwindow, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&full),
                        1);
    } else {
        XDeleteProperty(display, xwindow, state);
    }
    XFlush(display);
}

}  // namespace host
