// Which of SDL's video drivers shows the game, chosen before SDL starts.
#pragma once

#include <string>

namespace host {

// Where SDL would use its Wayland driver (SDL_VIDEODRIVER names it first, or
// there is no X display to try before it), checks that the Wayland display
// can serve: it answers and offers a seat (a keyboard and pointer). SDL 2.26
// crashes inside SDL_Init on a compositor without a seat (its mouse set-up
// writes through the missing seat's null pointer). Where Wayland cannot
// serve and an X display is named (XWayland, on a Wayland desktop), SDL is
// told to use that instead and one line on stderr says so; with no X display
// either, returns false with why. Where neither display answers and no
// driver is named, SDL's own start fails and says so.
bool ChooseVideoDriver(std::string& why);

}  // namespace host
