// The headless host driving a tiny program of its own: idleness with a
// running timer, injected input, the shown screen and cursor, screenshots,
// the close request.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <algorithm>

#include "testing/headless.h"

namespace {

// A small window program, TinyProc and WinMain below, is started by each test through the headless
// host. The tests inject input, wait until the program is idle, and then check its screen, its
// cursor or its exit code. These variables carry what the window procedure saw over to the tests,
// and are atomic because the program goes on running while a test reads them.
std::atomic<int> ticks{0};
// Nothing here sets it back to false, so after one click each later paint in the process is red.
std::atomic<bool> clicked{false};
std::atomic<unsigned> lastChar{0};
std::atomic<HCURSOR> editCursor{nullptr};

LRESULT CALLBACK TinyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        HBRUSH brush = CreateSolidBrush(clicked ? RGB(255, 0, 0) : RGB(0, 0, 255));
        RECT all{0, 0, 800, 600};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        clicked = true;
        // Only marks the window for repainting; the red appears with the WM_PAINT that follows,
        // which reads the flag set above.
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_CHAR:
        lastChar = static_cast<unsigned>(wParam);
        return 0;
    case WM_SETCURSOR:
        SetCursor(editCursor);
        // TRUE ends the handling of the message, so no default cursor replaces this one.
        return TRUE;
    case WM_TIMER:
        ++ticks;
        return 0;
    case WM_DESTROY:
        // The 7 travels as the wParam of WM_QUIT, which ends the loop in WinMain and becomes its
        // return value.
        PostQuitMessage(7);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    // Loaded before the window exists, so TinyProc has it from its first WM_SETCURSOR.
    editCursor = LoadCursorA(instance, "EditCursor");
    WNDCLASSA wc{};
    wc.lpfnWndProc = TinyProc;
    wc.hInstance = instance;
    wc.lpszClassName = "TINY";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "TINY", "Tiny", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, instance, nullptr);
    SetTimer(hwnd, 1, 50, nullptr);
    ShowWindow(hwnd, show);
    MSG msg;
    // GetMessageA gives 0 for WM_QUIT and -1 for an error; both end the loop.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}

namespace {

TEST(Headless, IdleDespiteATimerAndAfterEachInput) {
    headless::StartProgram();
    ASSERT_TRUE(headless::WaitIdle());
    // Pixel values read as 0xRRGGBB, the reverse of a COLORREF, so this is the blue of the first
    // paint.
    EXPECT_EQ(headless::Pixel(10, 10), 0x0000FFu);
    // Room for about four ticks of 50 ms, of which one is enough.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_GT(ticks.load(), 0);
    EXPECT_TRUE(headless::WaitIdle(1000)) << "a 50 ms timer does not keep the program busy";

    headless::Click(100, 100);
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_TRUE(clicked.load());
    // The last pixel of the 800 by 600 screen, the corner opposite the one read before.
    EXPECT_EQ(headless::Pixel(799, 599), 0xFF0000u) << "the repaint has been presented";
    EXPECT_NE(headless::ShownCursor(), nullptr);
    EXPECT_EQ(headless::ShownCursor(), editCursor.load());

    headless::Type('A', 'a');
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(lastChar.load(), static_cast<unsigned>('a'));
    // With no time to wait, -1 says that the program is still running.
    EXPECT_EQ(headless::WaitExit(0), -1);
}

TEST(Headless, ScreenshotIsAPngOfTheScreen) {
    headless::StartProgram();
    ASSERT_TRUE(headless::WaitIdle());
    std::string path = (std::filesystem::temp_directory_path() / ("quillon-shot-" + std::to_string(getpid()) + ".png")).string();
    ASSERT_TRUE(headless::SaveScreenshot(path));
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Removed before the checks, so a failing one leaves no file behind.
    std::filesystem::remove(path);
    // The 8 signature bytes and the 25 of the IHDR chunk, which keeps the fixed offsets below in
    // range.
    ASSERT_GT(png.size(), 33u);
    const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, png.begin()));
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    // PNG numbers have their high byte first: 00 00 03 20 is 3 * 256 + 32 = 800. The width is at
    // 16, after signature, chunk length and chunk type.
    auto big32 = [&](size_t at) { return png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]; };
    EXPECT_EQ(big32(16), 800);
    EXPECT_EQ(big32(20), 600);
    // Stored deflate blocks hold the rows as they are: a filter byte, then RGB.
    EXPECT_GT(png.size(), 600u * (1 + 800 * 3));
    // Filter byte 0, then two blue pixels; compressed rows would not show these bytes plainly.
    const unsigned char blueRowStart[] = {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF};
    EXPECT_NE(std::search(png.begin(), png.end(), std::begin(blueRowStart), std::end(blueRowStart)), png.end());
}

TEST(Headless, CloseRequestEndsTheProgramWithItsExitCode) {
    headless::StartProgram();
    ASSERT_TRUE(headless::WaitIdle());
    headless::RequestClose();
    EXPECT_EQ(headless::WaitExit(), 7);
    EXPECT_TRUE(headless::WaitIdle(100)) << "an ended program counts as idle";
}

}  // namespace
