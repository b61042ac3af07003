#include "host/sdl/x11_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace host {
namespace {

// The one watched window, and the connection only its thread uses; set
// before the handlers are installed.
Display* display = nullptr;  // null again once the connection is lost
Window window = 0;
void (*onLost)(void*, const char*) = nullptr;
void* lostContext = nullptr;
XErrorHandler earlierErrorHandler = nullptr;
std::atomic<Display*> ignored{nullptr};  // the presenting thread's connection

[[noreturn]] void Lost(const char* why) {
    display = nullptr;
    onLost(lostContext, why);
    std::exit(1);
}

int OnIOError(Display* failed) {
    if (failed == display) Lost("the connection to it was lost");
    if (failed == ignored.load()) {
        for (;;) pause();  // the presenting thread: the window's connection ends the program
    }
    return 0;  // another connection: Xlib ends the process, as it always did
}

int OnError(Display* from, XErrorEvent* error) {
    if (from == ignored.load()) return 0;
    if (from == display && error->resourceid == window &&
        (error->error_code == BadWindow || error->error_code == BadDrawable))
        Lost("its window was destroyed");
    return earlierErrorHandler(from, error);  // SDL's (it puts a switched mode back), then Xlib's
}

}  // namespace

void WatchX11Connection(SDL_Window* sdlWindow, void (*lost)(void*, const char*), void* context) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11) return;
    window = info.info.x11.window;
    onLost = lost;
    lostContext = context;
    display = info.info.x11.display;
    XSetIOErrorHandler(OnIOError);
    earlierErrorHandler = XSetErrorHandler(OnError);
}

void IgnoreX11Connection(Display* connection) { ignored.store(connection); }

void WaitX11(int wakeFd, int timeoutMs) {
    Display* connection = display;
    if (connection && XPending(connection) > 0) return;  // XPending sends what is buffered
    pollfd fds[2] = {{wakeFd, POLLIN, 0}, {connection ? ConnectionNumber(connection) : -1, POLLIN, 0}};
    poll(fds, 2, timeoutMs);
}

}  // namespace host
