// Composing the colouring screen as its paint does: the frame, the page and
// its title into an 800 x 600 off-screen buffer, then one copy to the screen.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <filesystem>

#include "app/app.h"
#include "page/page.h"
#include "screens/screens.h"

namespace {

// What start-up and the first page would have loaded.
bool LoadColouringScreen() {
    hInst = GetModuleHandleA(nullptr);
    hbmTopBottomBorder = LoadBitmapA(hInst, "TopBottomBorder");
    hbmLeftRightBorder = LoadBitmapA(hInst, "LeftRightBorder");
    hbmTitles = LoadBitmapA(hInst, "Titles");
    InitPalette();
    if (!AllocPageBuffers())
        return false;
    std::filesystem::current_path(std::filesystem::path(QUILLON_SOURCE_DIR) / "resources" / "pages");
    return LoadPage(PageNames[0]) != 0;
}

void BM_ComposeColouringScreen(benchmark::State& state) {
    if (!LoadColouringScreen()) {
        state.SkipWithError("the first page could not be loaded");
        return;
    }
    HDC hdcScreen = GetDC(nullptr);
    for (auto _ : state) {
        OFFSCREEN_BUFFER buffer(hdcScreen, 800, 600);
        DrawBorder(buffer.Dc());
        DrawPage(buffer.Dc());
        DrawTitle(buffer.Dc());
        buffer.CopyTo(hdcScreen, 0, 0);
    }
    ReleaseDC(nullptr, hdcScreen);
}
BENCHMARK(BM_ComposeColouringScreen)->Unit(benchmark::kMillisecond);

void BM_PaintIntro(benchmark::State& state) {
    hInst = GetModuleHandleA(nullptr);
    hbmDotPattern = LoadBitmapA(hInst, "DotPattern");
    hbmDotPatternShadow = LoadBitmapA(hInst, "DotPatternShadow");
    HDC hdcScreen = GetDC(nullptr);
    for (auto _ : state)
        PaintIntro(hdcScreen);
    ReleaseDC(nullptr, hdcScreen);
}
BENCHMARK(BM_PaintIntro)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
