/*
 * Gives window tests a window class whose procedure writes down what reaches it, with helpers to
 * create such windows, run the queue and search the record. A message, sent directly or dispatched
 * by Pump, is appended to the shared log before it is answered, so the log keeps the order of
 * arrival even when handling one message sends another. SetUp empties the shared state before a
 * test; TearDown destroys the windows while the log can still take their last messages, and
 * empties it afterwards.
 */
#include "user_fixture.h"

#include <chrono>
#include <thread>

#include "testing/headless.h"
#include "user/user_internal.h"

namespace usertest {
namespace {

LRESULT CALLBACK RecorderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Log().push_back({hwnd, message, wParam, lParam});
    if (message == WM_DRAWITEM) {
        Draws().push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    if ((message == WM_CTLCOLORSTATIC || message == WM_CTLCOLORBTN) && ctlColorBrush) {
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(ctlColorBrush);
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint empties the update area. Without this pair the window would stay invalid,
        // WM_PAINT would keep coming and Pump would never see a quiet queue.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void RegisterRecorder() {
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecorderProc;
    wc.lpszClassName = "recorder";
    RegisterClassA(&wc);
}

}  // namespace

HBRUSH ctlColorBrush = nullptr;

std::vector<DRAWITEMSTRUCT>& Draws() {
    static std::vector<DRAWITEMSTRUCT> draws;
    return draws;
}

std::vector<Seen>& Log() {
    static std::vector<Seen> log;
    return log;
}

std::vector<Seen> Of(UINT message) {
    std::vector<Seen> out;
    for (const Seen& s : Log())
        if (s.message == message) out.push_back(s);
    return out;
}

int IndexOf(HWND hwnd, UINT message) {
    for (size_t i = 0; i < Log().size(); ++i)
        if (Log()[i].hwnd == hwnd && Log()[i].message == message) return static_cast<int>(i);
    return -1;
}

HWND MakeWindow(int x, int y, int w, int h, DWORD style, HWND owner) {
    RegisterRecorder();
    return CreateWindowExA(0, "recorder", "", style, x, y, w, h, owner, nullptr, nullptr, nullptr);
}

HWND MakeChild(HWND parent, int id, int x, int y, int w, int h, DWORD style) {
    RegisterRecorder();
    // For a child window the menu argument carries the control id, which GetDlgCtrlID reads back.
    return CreateWindowExA(0, "recorder", "", style, x, y, w, h, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)),
                           nullptr, nullptr);
}

void Pump() {
    auto quietSince = std::chrono::steady_clock::now();
    // Each message restarts the 5 ms wait: one taken at 3 ms moves the earliest end to 8 ms. A
    // timer firing more often than that would keep the loop running.
    while (std::chrono::steady_clock::now() - quietSince < std::chrono::milliseconds(5)) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            quietSince = std::chrono::steady_clock::now();
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
}

UINT NextMessage(HWND filter) {
    MSG msg;
    // A waiting WM_NULL has the value 0 too, so it reads like an empty queue.
    return PeekMessageA(&msg, filter, 0, 0, PM_NOREMOVE) ? msg.message : 0;
}

void UserTest::SetUp() {
    headless::InstallHost();
    Log().clear();
    Draws().clear();
    ctlColorBrush = nullptr;
}

// The front window is fetched anew each round, because destroying one also destroys those it owns
// and changes the list. The pump then drains what is still queued, so the next test does not
// receive it.
void UserTest::TearDown() {
    while (!user::TopLevels().empty()) DestroyWindow(user::TopLevels().front());
    if (GetCapture()) ReleaseCapture();
    Pump();
    Log().clear();
}

}  // namespace usertest
