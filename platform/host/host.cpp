#include "host/host.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/headless/headless_host.h"
#include "host/sdl/sdl_host.h"

namespace host {
namespace {

std::atomic<Host*> current{nullptr};
std::mutex choosing;

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

Host* Choose() {
    std::string why;
    if (!HeadlessRequested() && DisplayAvailable(why)) {
        Host* sdl = CreateSdlHost();
        if (sdl->Open()) return sdl;
        delete sdl;
    }
    return new HeadlessHost;
}

}  // namespace

bool HeadlessRequested() {
    const char* value = std::getenv("QUILLON_HOST");
    return value && std::strcmp(value, "headless") == 0;
}

bool DisplayAvailable(std::string& why) {
    // An explicitly chosen SDL video driver (dummy, offscreen...) needs no display.
    if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("SDL_VIDEODRIVER")) return true;
    why = "none found: DISPLAY is not set";
    return false;
}

Host& Current() {
    if (Host* h = current.load(std::memory_order_acquire)) return *h;
    std::lock_guard<std::mutex> guard(choosing);
    if (!current.load()) current.store(Choose(), std::memory_order_release);
    return *current.load();
}

void Install(Host* host) {
    std::lock_guard<std::mutex> guard(choosing);
    current.store(host, std::memory_order_release);  // a host replaced here is left alive on purpose
}

}  // namespace host
