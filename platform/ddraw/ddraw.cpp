// DirectDraw as far as the display mode goes: an exclusive, full-screen
// cooperative level for a window, the 800 x 600 x 32 mode over the host, and
// the previous mode back on RestoreDisplayMode, on the last Release, and on a
// crash signal while the mode is set. The screen is always 800 x 600 at 32
// bits, so that is the one mode there is.
#include <ddraw.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "host/host.h"

namespace {

// Set while some DirectDraw object has the display mode changed.
std::atomic<bool> modeSet{false};

constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTERM};
struct sigaction previous[sizeof kCrashSignals / sizeof kCrashSignals[0]];

void RestoreMode() {
    if (modeSet.exchange(false)) host::Current().RestoreDisplayMode();
}

// The display first, then whatever would have happened anyway: the handler
// that was there before (a sanitizer's, say) or the default action.
void OnCrash(int sig, siginfo_t* info, void*) {
    int saved = errno;
    RestoreMode();
    for (size_t i = 0; i < sizeof kCrashSignals / sizeof kCrashSignals[0]; ++i) {
        if (kCrashSignals[i] != sig) continue;
        sigaction(sig, &previous[i], nullptr);
        // A fault repeats by itself when the instruction runs again; a signal
        // that was sent is sent once more.
        if (info->si_code <= 0 || sig == SIGABRT || sig == SIGTERM) raise(sig);
    }
    errno = saved;
}

// Once per process. A SIGTERM handler someone else installed (an orderly
// quit, which restores the mode through the program's own shutdown) stays.
void WatchCrashes() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A stack of its own for this thread's handler, so that even a stack
        // overflow gets the display back (unless someone gave it one already).
        static char handlerStack[64 * 1024];
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
            stack_t ours{};
            ours.ss_sp = handlerStack;
            ours.ss_size = sizeof handlerStack;
            sigaltstack(&ours, nullptr);
        }
        struct sigaction action{};
        action.sa_sigaction = OnCrash;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < sizeof kCrashSignals / sizeof kCrashSignals[0]; ++i) {
            sigaction(kCrashSignals[i], nullptr, &previous[i]);
            bool handled = (previous[i].sa_flags & SA_SIGINFO) ? previous[i].sa_sigaction != nullptr
                                                                : previous[i].sa_handler != SIG_DFL;
            if (kCrashSignals[i] == SIGTERM && handled) continue;
            sigaction(kCrashSignals[i], &action, nullptr);
        }
    });
}

class DirectDraw : public IDirectDraw {
public:
    ULONG Release() override {
        if (--references_ > 0) return references_;
        if (ownsMode_) RestoreDisplayMode();
        delete this;
        return 0;
    }

    HRESULT RestoreDisplayMode() override {
        if (!(level_ & DDSCL_EXCLUSIVE)) return DDERR_NOEXCLUSIVEMODE;
        if (ownsMode_) RestoreMode();
        ownsMode_ = false;
        return DD_OK;
    }

    HRESULT SetCooperativeLevel(HWND hWnd, DWORD dwFlags) override {
        bool exclusive = (dwFlags & DDSCL_EXCLUSIVE) != 0;
        bool fullScreen = (dwFlags & DDSCL_FULLSCREEN) != 0;
        bool normal = (dwFlags & DDSCL_NORMAL) != 0;
        if (exclusive != fullScreen || normal == exclusive) return DDERR_INVALIDPARAMS;
        if (exclusive && (!IsWindow(hWnd) || GetParent(hWnd))) return DDERR_INVALIDPARAMS;
        if (!exclusive && ownsMode_) RestoreDisplayMode();
        level_ = dwFlags;
        return DD_OK;
    }

    HRESULT SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP) override {
        if (!(level_ & DDSCL_EXCLUSIVE)) return DDERR_NOEXCLUSIVEMODE;
        if (dwWidth != host::kScreenWidth || dwHeight != host::kScreenHeight || dwBPP != 32)
            return DDERR_UNSUPPORTEDMODE;
        if (ownsMode_) return DD_OK;
        if (modeSet.load()) return DDERR_GENERIC;  // another object has the display
        WatchCrashes();
        if (!host::Current().SetDisplayMode(static_cast<int>(dwWidth), static_cast<int>(dwHeight),
                                            static_cast<int>(dwBPP)))
            return DDERR_UNSUPPORTEDMODE;
        modeSet.store(true);
        ownsMode_ = true;
        return DD_OK;
    }

private:
    ~DirectDraw() override = default;

    ULONG references_ = 1;
    DWORD level_ = 0;
    bool ownsMode_ = false;
};

}  // namespace

HRESULT WINAPI DirectDrawCreate(GUID* lpGUID, LPDIRECTDRAW* lplpDD, IUnknown* pUnkOuter) {
    if (!lplpDD) return DDERR_INVALIDPARAMS;
    *lplpDD = nullptr;
    if (lpGUID || pUnkOuter) return DDERR_INVALIDPARAMS;  // only the default display, no aggregation
    *lplpDD = new DirectDraw;
    return DD_OK;
}
