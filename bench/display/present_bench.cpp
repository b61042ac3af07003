// The SDL host's cost of one presented frame on the display in DISPLAY: the
// whole 800 x 600 screen uploaded, scaled to the display (full screen) and
// shown. Run it under X servers of the sizes to compare (a figure printer,
// not a test).
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "host/sdl/sdl_host.h"

int main() {
    host::Host* display = host::CreateSdlHost();
    if (!display->Open() || !display->SetDisplayMode(host::kScreenWidth, host::kScreenHeight, 32)) {
        std::fprintf(stderr, "no full-screen display: %s\n", host::SdlOpenError().c_str());
        return 1;
    }
    SDL_DisplayMode mode;
    SDL_GetDesktopDisplayMode(0, &mode);
    std::vector<uint32_t> pixels(static_cast<size_t>(host::kScreenWidth) * host::kScreenHeight);
    double best = 1e9, total = 0;
    constexpr int kFrames = 300;
    for (int frame = -30; frame < kFrames; ++frame) {  // the first frames warm up
        std::fill(pixels.begin(), pixels.end(), 0x00102030u + static_cast<uint32_t>(frame & 0xFF));
        auto start = std::chrono::steady_clock::now();
        display->Flush(pixels.data());
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (frame < 0) continue;
        best = std::min(best, ms);
        total += ms;
    }
    std::printf("display %d x %d (renderer %s): a whole frame %.2f ms on average, %.2f ms at best\n", mode.w, mode.h,
                SDL_GetHint(SDL_HINT_RENDER_DRIVER) ? SDL_GetHint(SDL_HINT_RENDER_DRIVER) : "default", total / kFrames,
                best);
    return 0;
}
