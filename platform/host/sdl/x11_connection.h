// The window's X11 connection: waiting on it, and its end. The display goes
// away for good when its server ends, when the connection is cut (xkill, a
// compositor restarting its X server) or when another client destroys the
// window; Xlib's own answer to each is to end the process at once (exit
// code 1).
#pragma once

struct SDL_Window;
struct _XDisplay;

namespace host {

// From now on a fatal I/O error on the window's connection, or an X error
// that names the window as gone (when another client destroys it, SDL's
// handling of the unmap that comes first makes such a request at once),
// calls lost(context, why), and the connection is not used again. Only the
// window's thread uses the connection (see WaitX11), so that is where the
// handlers run. Xlib is in the middle of a call of SDL's then, and neither may
// be gone back into: when the I/O error handler returns, Xlib's exit handler
// ends the process with exit code 1 (XSetIOErrorExitHandler could make it
// return instead, but then SDL's call goes on over a failed connection,
// where every read returns at once and no event ever comes: SDL_ShowWindow
// spins for ever waiting for its MapNotify); an X error handler may return,
// but SDL's call goes on with a window that is gone (SDL_HideWindow may wait
// for ever for an UnmapNotify that came already). So lost ends the process
// itself, from inside the handler, as Xlib's own handlers do, and without
// calling SDL's video functions again; should it return, the process ends
// with exit code 1. For an X11 window only.
void WatchX11Connection(SDL_Window* window, void (*lost)(void* context, const char* why), void* context);

// The presenting thread's own connection (x11_presenter.h), or null: its
// X errors (a window gone under it) are passed over, and a fatal I/O error
// on it stops that thread where it is, for the window's connection to
// notice the loss and end the program in order.
void IgnoreX11Connection(_XDisplay* connection);

// Sends the requests still buffered, then waits until the connection has
// something to read, wakeFd is readable, or timeoutMs passes (-1: no limit);
// once the connection is lost, waits for wakeFd or the time alone. SDL's own
// wait is not used: another thread wakes it by writing to a second
// connection of SDL's, and only the window's thread may touch the display.
void WaitX11(int wakeFd, int timeoutMs);

}  // namespace host
