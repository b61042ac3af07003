#include "host/sdl/video_driver.h"

#include <SDL.h>
#include <strings.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {
namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Whether SDL_VIDEODRIVER (a comma-separated list SDL tries in order) names
// Wayland first.
bool WaylandFirst(const char* drivers) {
    return strncasecmp(drivers, "wayland", 7) == 0 && (drivers[7] == '\0' || drivers[7] == ',');
}

void Global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0) *static_cast<bool*>(data) = true;
}

void GlobalRemove(void*, wl_registry*, uint32_t) {}

enum class Wayland { Serves, NoSeat, NoAnswer };

// The Wayland display SDL would connect to (WAYLAND_DISPLAY, or its default).
Wayland ProbeWayland() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return Wayland::NoAnswer;
    bool seat = false;
    static const wl_registry_listener listener = {Global, GlobalRemove};
    wl_registry* registry = wl_display_get_registry(display);
    bool answered = registry && wl_registry_add_listener(registry, &listener, &seat) == 0 &&
                    wl_display_roundtrip(display) >= 0;
    if (registry) wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered) return Wayland::NoAnswer;
    return seat ? Wayland::Serves : Wayland::NoSeat;
}

}  // namespace

bool ChooseVideoDriver(std::string& why) {
    const char* drivers = std::getenv("SDL_VIDEODRIVER");
    bool named = drivers && *drivers;
    // Without a list SDL tries X11 before Wayland.
    if (named ? !WaylandFirst(drivers) : IsSet("DISPLAY")) return true;
    Wayland wayland = ProbeWayland();
    if (wayland == Wayland::Serves) return true;
    if (!named && wayland == Wayland::NoAnswer) return true;  // no display at all: SDL's own failure says so
    const char* problem = wayland == Wayland::NoSeat ? "the Wayland display offers no keyboard or mouse"
                                                     : "the Wayland display does not answer";
    if (!IsSet("DISPLAY")) {
        why = std::string(problem) + ", and DISPLAY names no X display";
        return false;
    }
    // Over the environment's choice.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    std::fprintf(stderr, "Quillon: %s; showing the game through XWayland (%s) instead.\n", problem,
                 std::getenv("DISPLAY"));
    return true;
}

}  // namespace host
