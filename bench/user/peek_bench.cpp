// PeekMessageA on an empty queue, time per call: the fill and the clear call
// it once per pixel.
#include <windows.h>

#include <benchmark/benchmark.h>

#include "testing/headless.h"

namespace {

void PeekEmptyQueue(benchmark::State& state) {
    headless::InstallHost();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "bench";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "bench", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    SetTimer(hwnd, 1, 50, nullptr);  // as the program has
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    for (auto _ : state) {
        BOOL got = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
        if (got) DispatchMessageA(&msg);  // the timer, now and then
        benchmark::DoNotOptimize(got);
    }
    DestroyWindow(hwnd);
}
BENCHMARK(PeekEmptyQueue);

}  // namespace

BENCHMARK_MAIN();
