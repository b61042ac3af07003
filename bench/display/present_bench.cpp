// The SDL host's cost of a presented frame on the display in DISPLAY, full
// screen and scaled to its size: a whole frame (every pixel of the screen
// changed) and a typical fill frame (the page redrawn, of which a diamond's
// edge changed, as the fill and the clear grow one at 60 frames a second).
// Each is timed on the program's thread, and as the process's CPU time in
// all (the presenting thread's scaling and sending included; the X server's
// own work is not), with a frame's time between frames.
// Run it under X servers of the sizes to compare (bench/display/sizes.sh);
// a figure printer, not a test.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "host/sdl/sdl_host.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPageLeft = 70, kPageTop = 70, kPageWidth = 660, kPageHeight = 460;
constexpr int kGrowth = 96;  // x + y per frame: 6 a millisecond, a frame every 16 ms

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The CPU time of all the process's threads so far.
double CpuMs() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

void FramePause() { std::this_thread::sleep_for(std::chrono::milliseconds(16)); }

}  // namespace

int main() {
    host::Host* display = host::CreateSdlHost();
    if (!display->Open() || !display->SetDisplayMode(host::kScreenWidth, host::kScreenHeight, 32)) {
        std::fprintf(stderr, "no full-screen display: %s\n", host::SdlOpenError().c_str());
        return 1;
    }
    SDL_DisplayMode mode;
    SDL_GetDesktopDisplayMode(0, &mode);
    std::vector<uint32_t> pixels(static_cast<size_t>(host::kScreenWidth) * host::kScreenHeight);

    double wholeTotal = 0, wholeCpu = 0;
    constexpr int kFrames = 100;
    for (int frame = -10; frame < kFrames; ++frame) {  // the first frames warm up
        std::fill(pixels.begin(), pixels.end(), 0x00102030u + static_cast<uint32_t>(frame & 0xFF));
        if (frame == 0) wholeCpu = -CpuMs();
        auto start = Clock::now();
        display->Flush(pixels.data());
        if (frame >= 0) wholeTotal += Ms(Clock::now() - start);
        FramePause();
    }
    wholeCpu += CpuMs();

    double fillTotal = 0, fillCpu = 0;
    int fillFrames = 0;
    const host::Rect page{kPageLeft, kPageTop, kPageLeft + kPageWidth, kPageTop + kPageHeight};
    const int cx = kPageWidth / 2, cy = kPageHeight / 2, last = cx + cy;
    for (int round = 0; round < 10; ++round) {
        uint32_t colour = round % 2 ? 0x00EFEFEFu : 0x00D03020u;
        for (int reach = kGrowth; reach < last + kGrowth; reach += kGrowth) {
            for (int y = 0; y < kPageHeight; ++y)
                for (int x = 0; x < kPageWidth; ++x)
                    if (std::abs(x - cx) + std::abs(y - cy) < reach)
                        pixels[static_cast<size_t>(kPageTop + y) * host::kScreenWidth + kPageLeft + x] = colour;
            double cpu = CpuMs();
            auto start = Clock::now();
            display->Present(pixels.data(), page);
            fillTotal += Ms(Clock::now() - start);
            FramePause();
            fillCpu += CpuMs() - cpu;
            ++fillFrames;
        }
    }
    std::printf("display %d x %d: a whole frame %.2f ms on the program's thread, %.2f ms of CPU in all; "
                "a fill frame %.2f ms, %.2f ms in all (on average)\n",
                mode.w, mode.h, wholeTotal / kFrames, wholeCpu / kFrames, fillTotal / fillFrames, fillCpu / fillFrames);
    return 0;
}
