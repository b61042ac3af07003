// The host of tests and CI: the screen in memory, input injected by a test,
// and a way to tell when the program has nothing left to do.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "host/host.h"

namespace host {

class HeadlessHost : public Host {
public:
    HeadlessHost();

    bool Open() override { return true; }
    void Present(const uint32_t* pixels, const Rect& dirty) override;
    void Flush(const uint32_t* pixels) override;
    bool PollEvent(Event& event) override;
    void WaitEvent(int timeoutMs) override;
    void Wake() override;
    void CursorPosition(int& x, int& y) override;
    // The window manager knows the shown cursor; the host, only whether it is the busy shape.
    void SetCursor(const CursorImage*, bool wait) override { waitCursor_ = wait; }
    void Raise() override;
    bool SetDisplayMode(int width, int height, int bitsPerPixel) override;
    void RestoreDisplayMode() override;

    // ---- the test's side ----
    void Inject(const Event& event);
    // True once the program waits in its message loop with nothing pending,
    // no print server's answer awaited included (or has ended); false after
    // timeoutMs.
    bool WaitIdle(int timeoutMs);
    void SetEnded(int exitCode);
    bool WaitEnded(int timeoutMs, int& exitCode);
    // From now on the program's thread stops for good at its next call into
    // the host; returns once it has (or has ended), or after timeoutMs.
    void Freeze(int timeoutMs);
    std::vector<uint32_t> Screen();
    uint32_t Pixel(int x, int y);
    int RaiseCount();
    // Whether the 800 x 600 mode is set; a test may make the display refuse it.
    bool DisplayModeSet();
    void RefuseDisplayMode(bool refuse);
    // Whether the cursor the host was last given is the system's busy shape.
    bool WaitCursorShown() const { return waitCursor_.load(); }

private:
    void StopIfFrozen(std::unique_lock<std::mutex>& lock);

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Event> events_;
    bool woken_ = false;
    bool waiting_ = false;
    bool ended_ = false;
    bool frozen_ = false;
    bool stopped_ = false;
    int exitCode_ = 0;
    int cursorX_ = 0, cursorY_ = 0;
    int raises_ = 0;
    std::atomic<bool> modeSet_{false};  // also restored from a crash signal's handler
    bool refuseMode_ = false;
    std::atomic<bool> waitCursor_{false};
    std::vector<uint32_t> screen_;
};

}  // namespace host

namespace headless {
// The one headless host of the process, installed on first use.
host::HeadlessHost& Host();
// Makes host (a kind of headless host; taken over) the one; before any other use.
void UseHost(host::HeadlessHost* host);
// Gives this process a runtime folder of its own (once), in the current directory.
void KeepToOwnFolder();
}  // namespace headless
