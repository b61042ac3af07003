// Whole-program timings on the headless host: start-up to the first paint,
// a fill of a blank page and a clear against their floor of tick changes,
// and the fill of a small region through the real click path. With --shown
// every frame also goes full screen to the display in DISPLAY, scaled to its
// size, as the real program shows it.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "page/page.h"
#include "paint/paint.h"
#include "testing/headless.h"
#include "support/page_files.h"
#include "support/temp_dir.h"
#include "display/shown_host.h"

using namespace pagefiles;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Read across threads while the program runs: only ever compared.
template <typename T>
T Peek(const T& v) {
    return std::atomic_ref<const T>(v).load(std::memory_order_relaxed);
}

// The time of n changes of the tick count, from a change on; the best of
// three, as a busy machine only ever makes it longer.
double TickChangesMs(int n) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        DWORD t = GetTickCount();
        while (GetTickCount() == t) {
        }
        Clock::time_point start = Clock::now();
        for (int i = 0; i < n; ++i) {
            t = GetTickCount();
            while (GetTickCount() == t) {
            }
        }
        best = std::min(best, Ms(Clock::now() - start));
    }
    return best;
}

// Injects the action, then times the animation from its start to its end;
// NaN when it did not start within 5 s (a click the program did not take).
ShownHost* shown = nullptr;

// With --shown: the frames presented while the animation of `ms` ran.
void PrintFrames(const char* what, int frames, long long area, double ms) {
    if (!shown) return;
    printf("  %s: %d frames presented, %.0f a second, %.0f screen pixels each on average\n", what, frames,
           frames * 1000.0 / ms, frames ? static_cast<double>(area) / frames : 0.0);
}

template <typename Action>
double TimeAnimation(Action action, const char* what = nullptr) {
    action();
    Clock::time_point given = Clock::now();
    while (!Peek(bAnimating)) {
        if (Clock::now() - given > std::chrono::seconds(5)) return std::nan("");
    }
    Clock::time_point start = Clock::now();
    int frames = shown ? shown->Frames() : 0;
    long long area = shown ? shown->Area() : 0;
    while (Peek(bAnimating)) {
    }
    double ms = Ms(Clock::now() - start);
    if (what && shown) PrintFrames(what, shown->Frames() - frames, shown->Area() - area, ms);
    headless::WaitIdle();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--shown") headless::UseHost(shown = new ShownHost);
    TempDir dir;
    WriteFile("page05.qpg", BuiltInColoursPage(false));
    WriteFile("page13.qpg", BuiltInColoursPage(true));

    Clock::time_point start = Clock::now();
    headless::StartProgram();
    while (Peek(nScreenMode) == MODE_INTRO_UNPAINTED) {
    }
    double firstPaintMs = Ms(Clock::now() - start);
    headless::WaitIdle();
    double idleMs = Ms(Clock::now() - start);

    headless::Type(VK_RETURN, '\r');
    headless::WaitIdle();
    double fillMs = TimeAnimation([] { headless::Click(70 + 330, 70 + 230); }, "fill");
    double clearMs = TimeAnimation([] { headless::Type('C', 'c'); }, "clear");
    headless::KeyDown(VK_DOWN);
    headless::WaitIdle();
    double smallFillMs = TimeAnimation([] { headless::Click(70 + 120, 70 + 120); });
    double ticks121 = TickChangesMs(121);
    double ticks94 = TickChangesMs(94);

    headless::RequestClose();
    headless::WaitIdle();
    headless::Type(VK_RETURN, '\r');
    headless::WaitExit();

    printf("start-up to the first paint: %.1f ms (to idle on the intro: %.1f ms)\n", firstPaintMs, idleMs);
    printf("fill of a blank page: %.1f ms for 121 tick changes of %.1f ms: ratio %.3f\n", fillMs, ticks121,
           fillMs / ticks121);
    printf("clear: %.1f ms for 94 tick changes of %.1f ms: ratio %.3f\n", clearMs, ticks94, clearMs / ticks94);
    printf("fill of a 2,500-pixel region: %.2f ms\n", smallFillMs);
    if (shown) printf("frames handed to the display in all: %.1f ms\n", shown->DisplayMs());
    return 0;
}
