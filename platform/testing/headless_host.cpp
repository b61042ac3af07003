/*
 * Joins two sides through one mutex and one condition variable: the program's side presents pixels
 * and takes events, while the test's side injects input, reads the screen and waits for a state.
 * The waits share the condition variable, so a notification wakes them all and each rechecks its
 * own condition. Host() adopts the host given to UseHost, or makes one, on its first call and
 * installs it together with the headless audio.
 */
#include "testing/headless_host.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "gdi/print_errand.h"
#include "testing/headless_audio.h"

namespace host {

HeadlessHost::HeadlessHost() : screen_(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0) {}

// Needs the lock held: the wait releases it, so the test can still read the screen while this
// thread stays parked.
void HeadlessHost::StopIfFrozen(std::unique_lock<std::mutex>& lock) {
    if (!frozen_) return;
    stopped_ = true;
    changed_.notify_all();
    changed_.wait(lock, [] { return false; });  // never returns: the process is ending
}

void HeadlessHost::Present(const uint32_t* pixels, const Rect& dirty) {
    std::unique_lock<std::mutex> guard(lock_);
    StopIfFrozen(guard);
    // Clips to the screen: columns -10 to 50 become 0 to 50, the right edge excluded. The source
    // has the screen's own row length, so one offset serves both buffers.
    int left = std::max(dirty.left, 0), right = std::min(dirty.right, kScreenWidth);
    int top = std::max(dirty.top, 0), bottom = std::min(dirty.bottom, kScreenHeight);
    // A negative width would become a huge size_t in the copy; an empty height merely skips the
    // loop.
    if (left >= right) return;
    for (int y = top; y < bottom; ++y) {
        size_t at = static_cast<size_t>(y) * kScreenWidth + left;
        std::memcpy(&screen_[at], pixels + at, static_cast<size_t>(right - left) * sizeof(uint32_t));
    }
}

void HeadlessHost::Flush(const uint32_t* pixels) {
    std::unique_lock<std::mutex> guard(lock_);
    StopIfFrozen(guard);
    std::memcpy(screen_.data(), pixels, screen_.size() * sizeof(uint32_t));
}

bool HeadlessHost::PollEvent(Event& event) {
    std::unique_lock<std::mutex> guard(lock_);
    StopIfFrozen(guard);
    if (events_.empty()) return false;
    event = events_.front();
    events_.pop_front();
    return true;
}

void HeadlessHost::WaitEvent(int timeoutMs) {
    std::unique_lock<std::mutex> guard(lock_);
    StopIfFrozen(guard);
    // Announced before sleeping, because WaitIdle may already be waiting for it.
    waiting_ = true;
    changed_.notify_all();
    // A Wake made before this call is remembered in woken_, so the wait then returns at once.
    auto ready = [&] { return frozen_ || woken_ || !events_.empty(); };
    if (timeoutMs < 0) changed_.wait(guard, ready);
    else changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), ready);
    waiting_ = false;
    // Several wakes before this point count as one.
    woken_ = false;
    // A freeze may be what ended the wait.
    StopIfFrozen(guard);
}

void HeadlessHost::Wake() {
    std::lock_guard<std::mutex> guard(lock_);
    woken_ = true;
    changed_.notify_all();
}

void HeadlessHost::CursorPosition(int& x, int& y) {
    std::lock_guard<std::mutex> guard(lock_);
    x = cursorX_;
    y = cursorY_;
}

void HeadlessHost::Inject(const Event& event) {
    std::lock_guard<std::mutex> guard(lock_);
    if (event.type == EventType::MouseMove || event.type == EventType::MouseDown || event.type == EventType::MouseUp) {
        // Only the cursor is clamped: a press at x = -5 puts it at 0, while the queued event keeps
        // -5.
        cursorX_ = std::clamp(event.x, 0, kScreenWidth - 1);
        cursorY_ = std::clamp(event.y, 0, kScreenHeight - 1);
    }
    events_.push_back(event);
    changed_.notify_all();
}

bool HeadlessHost::WaitIdle(int timeoutMs) {
    std::unique_lock<std::mutex> guard(lock_);
    // An answer of the print server that the program waits for is something
    // left to do, as it was when the program waited in the call itself.
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
        // waiting_ stays true after a notification until the program's thread has the lock again,
        // so woken_ and the queue must be checked too.
        return ended_ || (waiting_ && !woken_ && events_.empty() && gdi::errandsAwaited.load() == 0);
    });
}

void HeadlessHost::SetEnded(int exitCode) {
    std::lock_guard<std::mutex> guard(lock_);
    ended_ = true;
    exitCode_ = exitCode;
    changed_.notify_all();
}

bool HeadlessHost::WaitEnded(int timeoutMs, int& exitCode) {
    std::unique_lock<std::mutex> guard(lock_);
    // On a timeout exitCode is left untouched.
    if (!changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return ended_; })) return false;
    exitCode = exitCode_;
    return true;
}

void HeadlessHost::Freeze(int timeoutMs) {
    std::unique_lock<std::mutex> guard(lock_);
    frozen_ = true;
    // Wakes a program thread asleep in WaitEvent, so that it stops there without needing another
    // call.
    changed_.notify_all();
    changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return stopped_ || ended_; });
}

std::vector<uint32_t> HeadlessHost::Screen() {
    std::lock_guard<std::mutex> guard(lock_);
    return screen_;
}

uint32_t HeadlessHost::Pixel(int x, int y) {
    std::lock_guard<std::mutex> guard(lock_);
    // Outside the screen the answer is 0, the same as a black pixel.
    if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return 0;
    return screen_[static_cast<size_t>(y) * kScreenWidth + x];
}

}  // namespace host

namespace host {

void HeadlessHost::Raise() {
    std::lock_guard<std::mutex> guard(lock_);
    ++raises_;
}

bool HeadlessHost::SetDisplayMode(int width, int height, int bitsPerPixel) {
    std::lock_guard<std::mutex> guard(lock_);
    if (refuseMode_ || width != kScreenWidth || height != kScreenHeight || bitsPerPixel != 32) return false;
    modeSet_.store(true);
    return true;
}

void HeadlessHost::RestoreDisplayMode() { modeSet_.store(false); }  // no lock: a crash handler may call it

int HeadlessHost::RaiseCount() {
    std::lock_guard<std::mutex> guard(lock_);
    return raises_;
}

bool HeadlessHost::DisplayModeSet() { return modeSet_.load(); }

// Affects later requests only; a mode already set stays set.
void HeadlessHost::RefuseDisplayMode(bool refuse) {
    std::lock_guard<std::mutex> guard(lock_);
    refuseMode_ = refuse;
}

}  // namespace host

namespace headless {

namespace {
host::HeadlessHost* chosen = nullptr;
}  // namespace

void UseHost(host::HeadlessHost* host) { chosen = host; }

host::HeadlessHost& Host() {
    static host::HeadlessHost* running = [] {
        auto* h = chosen ? chosen : new host::HeadlessHost;  // lives until the process ends
        host::Install(h);
        PreferHeadlessAudio();
        return h;
    }();
    return *running;
}

}  // namespace headless
