// Frames for an X11 window, scaled and sent by a thread of their own over a
// connection of their own, so that the program's thread only says what
// changed: a large display costs it no more than a small one.
#pragma once

#include <cstdint>
#include <memory>

#include "host/host.h"

struct SDL_Window;

namespace host {

class X11Presenter {
public:
    // Null where it cannot serve (no X11 window, no shared memory with the
    // X server, a visual that is not 8 bits a colour): the caller draws itself.
    static std::unique_ptr<X11Presenter> Start(SDL_Window* window);
    ~X11Presenter();  // the thread ends with its next frame

    // The screen changed inside `dirty`: what differs from the frame shown
    // goes to the display soon.
    void Present(const uint32_t* screen, const Rect& dirty);
    // All of it again, at the window's size in pixels (a change of size, an Expose).
    void Redraw(int width, int height);

    struct State;

private:
    explicit X11Presenter(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;  // shared with the thread, which may outlive this
};

}  // namespace host
