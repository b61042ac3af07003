// Signals that end the session become WM_ENDSESSION. The handler only
// writes a byte to a pipe; a watcher thread turns the byte into a flag and
// wakes the user-interface thread, which does the work. A lost display sends
// WM_ENDSESSION straight away: the host cannot go back to where it met the loss.
#include "user/session.h"

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "user/user_internal.h"

namespace user {
namespace {

int signalPipe[2] = {-1, -1};
std::atomic<bool> endAsked{false};
bool ending = false;  // the window's handler may itself pump messages

void OnSignal(int) {
    int saved = errno;
    char byte = 1;
    ssize_t ignored = write(signalPipe[1], &byte, 1);  // a full pipe already holds a request
    (void)ignored;
    errno = saved;
}

void Watch() {
    char byte;
    for (;;) {
        ssize_t n = read(signalPipe[0], &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        endAsked.store(true, std::memory_order_release);
        host::Current().Wake();
    }
}

void EndSession() {
    ending = true;
    if (HWND main = MainWindow()) {
        Send(main, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP);
        Send(main, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP);
    }
    ExitProcess(0);
}

}  // namespace

void EndSessionOnSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        signal(SIGXFSZ, SIG_IGN);
        if (pipe2(signalPipe, O_CLOEXEC) != 0) return;
        fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
        std::thread(Watch).detach();
        struct sigaction sa = {};
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &sa, nullptr);
    });
}

void EndSessionIfAsked() {
    if (!endAsked.load(std::memory_order_acquire) || ending) return;
    EndSession();
}

// Also while an end is already under way further up: that one cannot be
// gone back to, and the window's handler saves only what is still there.
void EndSessionOnLostDisplay() { host::Current().OnDisplayLost(EndSession); }

}  // namespace user
