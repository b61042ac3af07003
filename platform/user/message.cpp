// The message queue of the user-interface thread: posted messages, input
// made from host events, WM_PAINT and WM_TIMER made on demand, WM_QUIT; the
// retrieval calls, dispatch, timers, and handing the screen to the host.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "gdi/gdi_internal.h"
#include "user/keys.h"
#include "user/session.h"
#include "user/peers.h"
#include "user/user_internal.h"

namespace user {
namespace {

using Clock = std::chrono::steady_clock;

// Host events are fetched at most this often while a loop peeks for messages,
// and the screen is handed over at most at the display's pace: the one place
// frames are paced.
constexpr auto kPollInterval = std::chrono::milliseconds(1);
constexpr auto kPresentInterval = std::chrono::milliseconds(16);
constexpr int kFrameShare = 4;  // at most a quarter of a busy program's time goes to showing frames
constexpr UINT kMinimumTimerInterval = 10;  // USER_TIMER_MINIMUM

struct InputMessage {
    MSG msg;
    bool setCursor;  // WM_SETCURSOR goes to the window first
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT interval;
    TIMERPROC proc;
    Clock::time_point due;
};

// Posted messages may come from any thread.
std::mutex postedLock;
std::deque<MSG> posted;
std::atomic<size_t> postedCount{0};

// Host events wait here and become input messages one at a time, as the
// program asks for messages: a mouse event goes to the capture window as it
// is when the event's turn comes.
std::deque<host::Event> hostEvents;
std::deque<InputMessage> input;
bool quitPending = false;
int quitCode = 0;
std::vector<Timer> timers;
Clock::time_point nextTimerDue = Clock::time_point::max();
UINT_PTR nextThreadTimerId = 0x7F00;
Clock::time_point lastPoll;
Clock::time_point lastPresent;
bool presentedSinceFlush = false;
WPARAM mouseButtons = 0;
int lastMouseX = -1, lastMouseY = -1;
std::atomic<std::thread::id> uiThread;  // read by PostMessageA on any thread
bool hostOpen = false;

void RecomputeNextTimer() {
    nextTimerDue = Clock::time_point::max();
    for (const Timer& t : timers) nextTimerDue = std::min(nextTimerDue, t.due);
}

bool InRange(UINT message, UINT first, UINT last) {
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

bool WindowMatches(HWND filter, HWND hwnd) {
    if (!filter) return true;
    if (filter == kThreadMessagesOnly) return hwnd == nullptr;
    return hwnd && IsDescendant(filter, hwnd);
}

void QueueInput(HWND target, UINT message, WPARAM wParam, LPARAM lParam, bool setCursor) {
    InputMessage in{};
    in.msg.hwnd = target;
    in.msg.message = message;
    in.msg.wParam = wParam;
    in.msg.lParam = lParam;
    in.msg.time = GetTickCount();
    in.msg.pt = {lastMouseX, lastMouseY};
    in.setCursor = setCursor;
    input.push_back(in);
}

void ConvertMouse(const host::Event& e) {
    int x = std::clamp(e.x, 0, host::kScreenWidth - 1);
    int y = std::clamp(e.y, 0, host::kScreenHeight - 1);
    UINT message = WM_MOUSEMOVE;
    WPARAM bit = e.button == 1 ? MK_RBUTTON : e.button == 2 ? MK_MBUTTON : MK_LBUTTON;
    if (e.type == host::EventType::MouseMove) {
        if (x == lastMouseX && y == lastMouseY) return;
    } else {
        UINT base = e.button == 1 ? WM_RBUTTONDOWN : e.button == 2 ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
        bool down = e.type == host::EventType::MouseDown;
        message = down ? base : base + 1;
        mouseButtons = down ? (mouseButtons | bit) : (mouseButtons & ~bit);
    }
    lastMouseX = x;
    lastMouseY = y;

    HWND capture = GetCapture();
    HWND target = capture ? capture : WindowFromScreenPoint(x, y);
    if (!target || !IsInputEnabled(target)) return;  // a disabled window takes no input
    if (e.type == host::EventType::MouseDown) {  // a click activates its window
        HWND top = TopLevelOf(target);
        if (top != GetActiveWindow()) Activate(top);
    }
    POINT pt{x, y};
    ScreenToClient(target, &pt);
    LPARAM lParam = MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
    QueueInput(target, message, mouseButtons, lParam, capture == nullptr);
}

// Which keys are down, as the keys were last converted into messages.
bool keysDown[256];

// A key or character the program cannot be told of (no virtual key, nothing
// in the code page) is dropped here.
void ConvertKey(const host::Event& e) {
    unsigned vk = VirtualKey(e.key);
    unsigned ch = Cp1252FromUtf8(e.text);
    if (e.type == host::EventType::Char ? ch == 0 : vk == 0) return;
    if (e.type != host::EventType::Char) keysDown[vk] = e.type == host::EventType::KeyDown;
    HWND target = GetFocus();
    if (!target || !IsInputEnabled(target)) return;
    switch (e.type) {
    case host::EventType::KeyDown: {
        // Our hosts have no hardware scan codes: the scan-code byte carries the
        // character the key types, for TranslateMessage.
        LPARAM lParam = 1 | static_cast<LPARAM>(ch << 16) | (e.repeat ? (1 << 30) : 0);
        QueueInput(target, WM_KEYDOWN, vk, lParam, false);
        break;
    }
    case host::EventType::KeyUp:
        QueueInput(target, WM_KEYUP, vk, static_cast<LPARAM>(1 | (1u << 30) | (1u << 31)), false);
        break;
    default:
        QueueInput(target, WM_CHAR, ch, 1, false);
        break;
    }
}

void Convert(const host::Event& e) {
    switch (e.type) {
    case host::EventType::MouseMove:
    case host::EventType::MouseDown:
    case host::EventType::MouseUp:
        ConvertMouse(e);
        break;
    case host::EventType::KeyDown:
    case host::EventType::KeyUp:
    case host::EventType::Char:
        ConvertKey(e);
        break;
    case host::EventType::FocusGained:
    case host::EventType::FocusLost:
        SetHostFocused(e.type == host::EventType::FocusGained);
        break;
    case host::EventType::Close: {
        // A modal dialog in front takes it, as Escape; otherwise it is the main
        // window's.
        HWND front = GetActiveWindow();
        HWND target = front && IsDialog(front) && IsWindowEnabled(front) ? front : MainWindow();
        if (target) PostMessageA(target, WM_CLOSE, 0, 0);
        break;
    }
    }
}

void PollHost(Clock::time_point now) {
    EndSessionIfAsked();
    lastPoll = now;
    ApplyCursorToHost();
    host::Event e;
    while (host::Current().PollEvent(e)) hostEvents.push_back(e);
}

// Turns the next host event into messages (or sent notifications); false if there was none.
bool ConvertNextEvent() {
    if (hostEvents.empty()) return false;
    host::Event e = hostEvents.front();
    hostEvents.pop_front();
    // Of several moves in a row only the newest position matters.
    while (e.type == host::EventType::MouseMove && !hostEvents.empty() &&
           hostEvents.front().type == host::EventType::MouseMove) {
        e = hostEvents.front();
        hostEvents.pop_front();
    }
    Convert(e);
    return true;
}

void FlushScreen() {
    PresentScreen();
    if (presentedSinceFlush) host::Current().Flush(gdi::ScreenPixels());
    presentedSinceFlush = false;
}

bool FetchPosted(MSG& out, HWND filter, UINT first, UINT last, bool remove) {
    if (postedCount.load(std::memory_order_acquire) == 0) return false;
    std::lock_guard<std::mutex> guard(postedLock);
    for (auto it = posted.begin(); it != posted.end(); ++it) {
        if (!InRange(it->message, first, last) || !WindowMatches(filter, it->hwnd)) continue;
        out = *it;
        if (remove) {
            posted.erase(it);
            postedCount.store(posted.size(), std::memory_order_release);
        }
        return true;
    }
    return false;
}

bool FetchInput(MSG& out, HWND filter, UINT first, UINT last, bool remove) {
    for (auto it = input.begin(); it != input.end(); ++it) {
        if (!InRange(it->msg.message, first, last) || !WindowMatches(filter, it->msg.hwnd)) continue;
        out = it->msg;
        if (remove) {
            bool setCursor = it->setCursor;
            input.erase(it);
            if (setCursor && IsInputEnabled(out.hwnd))
                Send(out.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(out.hwnd), MAKELPARAM(HTCLIENT, out.message));
        }
        return true;
    }
    return false;
}

bool FetchTimer(MSG& out, HWND filter, UINT first, UINT last, bool remove, Clock::time_point now) {
    if (now < nextTimerDue || !InRange(WM_TIMER, first, last)) return false;
    Timer* best = nullptr;
    for (Timer& t : timers)
        if (t.due <= now && WindowMatches(filter, t.hwnd) && (!best || t.due < best->due)) best = &t;
    if (!best) return false;
    out = {};
    out.hwnd = best->hwnd;
    out.message = WM_TIMER;
    out.wParam = best->id;
    out.lParam = reinterpret_cast<LPARAM>(best->proc);
    out.time = GetTickCount();
    out.pt = {lastMouseX, lastMouseY};
    if (remove) {
        best->due = now + std::chrono::milliseconds(best->interval);  // missed ticks are not made up
        RecomputeNextTimer();
    }
    return true;
}

bool FindPaint(HWND filter, HWND& found);

bool FetchMessage(MSG& out, HWND filter, UINT first, UINT last, bool remove, Clock::time_point now) {
    if (FetchPosted(out, filter, first, last, remove)) return true;
    if (quitPending && (!filter || filter == kThreadMessagesOnly)) {
        out = {};
        out.message = WM_QUIT;
        out.wParam = static_cast<WPARAM>(quitCode);
        out.time = GetTickCount();
        if (remove) quitPending = false;
        return true;
    }
    if (filter == kThreadMessagesOnly) return false;
    if (FetchInput(out, filter, first, last, remove)) return true;
    while (ConvertNextEvent()) {
        if (FetchPosted(out, filter, first, last, remove)) return true;  // a close request
        if (FetchInput(out, filter, first, last, remove)) return true;
    }
    if (InRange(WM_PAINT, first, last)) {
        HWND paint = nullptr;
        if (FindPaint(filter, paint)) {
            out = {};
            out.hwnd = paint;
            out.message = WM_PAINT;
            out.time = GetTickCount();
            out.pt = {lastMouseX, lastMouseY};
            return true;
        }
    }
    return FetchTimer(out, filter, first, last, remove, now);
}

// A top-level window's Z order does not matter for painting: its area on the
// screen is its own. Parents come before their children.
bool paintPending = false;

bool FindPaintIn(HWND hwnd, HWND filter, HWND& found) {
    WindowPtr w = Get(hwnd);
    if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE)) return false;
    // A window whose paint handler runs a modal loop (a message box about a
    // missing page) is painted again once that handler has returned.
    if (w->hasUpdate && !w->painting && WindowMatches(filter, hwnd)) {
        found = hwnd;
        return true;
    }
    for (HWND child : w->children)
        if (FindPaintIn(child, filter, found)) return true;
    return false;
}

bool FindPaint(HWND filter, HWND& found) {
    if (!paintPending) return false;
    for (auto it = TopLevels().rbegin(); it != TopLevels().rend(); ++it)
        if (FindPaintIn(*it, filter, found)) return true;
    if (!filter) paintPending = false;  // nothing to paint until the next invalidation
    return false;
}

int MillisecondsUntilNextTimer(Clock::time_point now) {
    if (timers.empty()) return -1;
    if (nextTimerDue <= now) return 0;
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextTimerDue - now).count();
    return static_cast<int>(std::min<long long>(wait, 1 << 30));
}

bool IsValidFilter(HWND filter) { return !filter || filter == kThreadMessagesOnly || Get(filter); }

}  // namespace

void EnsureUiThread() {
    if (hostOpen) return;
    hostOpen = true;
    uiThread.store(std::this_thread::get_id());
    host::Current().Open();
    lastPoll = lastPresent = Clock::now();
}

void NotePaintPending() { paintPending = true; }

void PresentScreen() {
    host::Rect dirty;
    lastPresent = Clock::now();
    if (!gdi::TakeDirty(dirty)) return;
    host::Current().Present(gdi::ScreenPixels(), dirty);
    presentedSinceFlush = true;
}

void RemoveMessagesOf(HWND hwnd) {
    {
        std::lock_guard<std::mutex> guard(postedLock);
        std::erase_if(posted, [&](const MSG& m) { return m.hwnd == hwnd; });
        postedCount.store(posted.size(), std::memory_order_release);
    }
    std::erase_if(input, [&](const InputMessage& m) { return m.msg.hwnd == hwnd; });
    std::erase_if(timers, [&](const Timer& t) { return t.hwnd == hwnd; });
    RecomputeNextTimer();
}

}  // namespace user

using namespace user;

BOOL WINAPI PeekMessageA(LPMSG msg, HWND filter, UINT first, UINT last, UINT flags) {
    if (!msg || !IsValidFilter(filter)) return FALSE;
    EnsureUiThread();
    RunPeerRequests();
    Clock::time_point now = Clock::now();
    if (now - lastPoll >= kPollInterval) {
        PollHost(now);
        if (now - lastPresent >= std::max<Clock::duration>(kPresentInterval, kFrameShare * host::Current().FrameCost()))
            PresentScreen();
    }
    return FetchMessage(*msg, filter, first, last, (flags & PM_REMOVE) != 0, now) ? TRUE : FALSE;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND filter, UINT first, UINT last) {
    if (!msg || !IsValidFilter(filter)) return -1;
    EnsureUiThread();
    while (true) {
        RunPeerRequests();
        Clock::time_point now = Clock::now();
        PollHost(now);
        if (FetchMessage(*msg, filter, first, last, true, now)) return msg->message == WM_QUIT ? FALSE : TRUE;
        FlushScreen();
        ApplyCursorToHost();
        host::Current().WaitEvent(MillisecondsUntilNextTimer(Clock::now()));
    }
}

BOOL WINAPI PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd && !Get(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    {
        std::lock_guard<std::mutex> guard(postedLock);
        posted.push_back(m);
        postedCount.store(posted.size(), std::memory_order_release);
    }
    if (std::this_thread::get_id() != uiThread.load()) host::Current().Wake();
    return TRUE;
}

LRESULT WINAPI SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return Send(hwnd, message, wParam, lParam);
}

void WINAPI PostQuitMessage(int exitCode) {
    quitPending = true;
    quitCode = exitCode;
}

SHORT WINAPI GetKeyState(int virtualKey) {
    return keysDown[virtualKey & 0xFF] ? static_cast<SHORT>(0x8000) : 0;
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN) return FALSE;
    unsigned ch = (static_cast<DWORD>(msg->lParam) >> 16) & 0xFF;
    if (!ch) {
        switch (msg->wParam) {
        case VK_RETURN: ch = '\r'; break;
        case VK_ESCAPE: ch = 0x1B; break;
        case VK_BACK: ch = 0x08; break;
        case VK_TAB: ch = '\t'; break;
        case VK_SPACE: ch = ' '; break;
        default: return FALSE;
        }
    }
    PostMessageA(msg->hwnd, WM_CHAR, ch, msg->lParam);
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only a timer procedure that is really set up is called.
        for (const Timer& t : timers) {
            if (t.hwnd == msg->hwnd && t.id == msg->wParam && reinterpret_cast<LPARAM>(t.proc) == msg->lParam) {
                TIMERPROC proc = t.proc;
                proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
                return 0;
            }
        }
        return 0;
    }
    if (msg->message == WM_PAINT) {
        WindowPtr w = Get(msg->hwnd);
        if (!w || w->painting) return 0;
        w->painting = true;
        LRESULT result = Send(msg->hwnd, WM_PAINT, msg->wParam, msg->lParam);
        w->painting = false;
        if (w->hasUpdate) NotePaintPending();  // invalidated while it painted
        return result;
    }
    return Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (hwnd && !Get(hwnd)) return 0;
    if (!hwnd) {
        bool exists = false;
        for (const Timer& t : timers) exists |= (!t.hwnd && t.id == id);
        if (!exists) id = nextThreadTimerId++;
    }
    elapse = std::max(elapse, kMinimumTimerInterval);
    Clock::time_point due = Clock::now() + std::chrono::milliseconds(elapse);
    bool replaced = false;
    for (Timer& t : timers) {
        if (t.hwnd == hwnd && t.id == id) {
            t.interval = elapse;
            t.proc = proc;
            t.due = due;
            replaced = true;
        }
    }
    if (!replaced) timers.push_back({hwnd, id, elapse, proc, due});
    RecomputeNextTimer();
    return hwnd ? (id ? id : 1) : id;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
    size_t removed = std::erase_if(timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    RecomputeNextTimer();
    return removed ? TRUE : FALSE;
}
