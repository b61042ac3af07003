// Asks an X window to close, as a window manager's close button does
// (WM_DELETE_WINDOW), which xdotool cannot do; with --destroy, destroys it
// from outside instead, as another client may (XDestroyWindow), while its
// owner's connection stays open.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    bool destroy = argc == 3 && std::strcmp(argv[1], "--destroy") == 0;
    if (argc != 2 && !destroy) {
        std::fprintf(stderr, "usage: xclose [--destroy] WINDOW-ID\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xclose: cannot open the display\n");
        return 1;
    }
    Window window = static_cast<Window>(std::strtoul(argv[argc - 1], nullptr, 0));
    Status sent = 1;
    if (destroy) {
        XDestroyWindow(display, window);
    } else {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        sent = XSendEvent(display, window, False, NoEventMask, &event);
    }
    XSync(display, False);  // a bad window id ends the program here, saying so
    XCloseDisplay(display);
    return sent ? 0 : 1;
}
