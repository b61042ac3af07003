// The page redraw of the fill animation: one unscaled StretchDIBits of the
// 660 x 460 8-bit page to a screen DC, against a plain copy of the same bytes.
#include <windows.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "gdi/gdi_internal.h"

namespace {

// Times drawing an 8-bit palette page to the screen DC and copying the same number of 32-bit
// pixels in memory. Each benchmark runs under the library's loop; the reporter then sorts the
// finished runs into two shared means, from which main prints a closing ratio.
constexpr int kWidth = 660, kHeight = 460;

struct Page {
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    std::vector<uint8_t> bits = std::vector<uint8_t>(size_t(kWidth) * kHeight);
    Page() {
        info.header = {sizeof(BITMAPINFOHEADER), kWidth, kHeight, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
        for (int i = 0; i < 256; ++i) info.colours[i] = {BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
        // 31 and 226 share no factor, so the indices run through all of 0 to 225: i = 8 gives 248
        // % 226 = 22.
        for (size_t i = 0; i < bits.size(); ++i) bits[i] = uint8_t(i * 31 % 226);
    }
};

// Mean time per iteration over the repetitions of each benchmark, for the closing summary.
struct Mean {
    double total = 0;
    int runs = 0;
    double Value() const { return runs ? total / runs : 0; }
};
Mean stretchMicros, copyMicros;

void BM_StretchDIBitsPage(benchmark::State& state) {
    Page page;
    HDC dc = gdi::CreateScreenDC(0, 0, {{0, 0, 800, 600}});
    for (auto _ : state) {
        StretchDIBits(dc, 70, 70, kWidth, kHeight, 0, 0, kWidth, kHeight, page.bits.data(),
                      reinterpret_cast<const BITMAPINFO*>(&page.info), DIB_RGB_COLORS, SRCCOPY);
        // Reads the first pixel of the drawn area, row 70, column 70 of an 800-pixel-wide screen.
        benchmark::DoNotOptimize(gdi::ScreenPixels()[70 * 800 + 70]);
        host::Rect dirty;
        // Inside the loop, so its cost counts towards the measured time.
        gdi::TakeDirty(dirty);
    }
    gdi::DeleteScreenDC(dc);
    state.SetLabel("660 x 460, 8-bit, no scaling, to the screen");
}

void BM_MemcpyPageOf32BitPixels(benchmark::State& state) {
    std::vector<uint32_t> from(size_t(kWidth) * kHeight, 1), to(size_t(kWidth) * kHeight);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_StretchDIBitsPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyPageOf32BitPixels)->Unit(benchmark::kMicrosecond);

class Summary : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Skips aggregate rows such as mean and deviation, which would count the repetitions
            // again.
            if (run.run_type != Run::RT_Iteration) continue;
            Mean& mean = run.benchmark_name().find("StretchDIBits") != std::string::npos ? stretchMicros : copyMicros;
            // The time comes in the benchmark's own unit, so both registrations must stay in
            // microseconds for the printed "us" to hold.
            mean.total += run.GetAdjustedRealTime();
            ++mean.runs;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Summary reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A command-line filter can leave either benchmark out; the ratio needs both.
    if (stretchMicros.runs && copyMicros.runs) {
        std::printf("StretchDIBits of the page: %.1f us; memcpy of 660 x 460 x 4 bytes: %.1f us; ratio %.2f\n",
                    stretchMicros.Value(), copyMicros.Value(), stretchMicros.Value() / copyMicros.Value());
    }
    benchmark::Shutdown();
    return 0;
}
