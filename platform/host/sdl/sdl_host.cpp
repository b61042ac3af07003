#include "host/sdl/sdl_host.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/sdl/changes.h"
#include "host/sdl/scaler.h"
#include "host/sdl/sdl_debug.h"
#include "host/sdl/video_driver.h"
#include "host/sdl/x11_connection.h"
#include "host/sdl/x11_presenter.h"
#include "host/sdl/x11_state.h"

namespace host {
namespace {

std::string openError;

constexpr Rect kWholeScreen{0, 0, kScreenWidth, kScreenHeight};

// How the screen meets the display (QUILLON_SCREEN, or --screen= on the
// command line): the whole display with the screen scaled to fit (the
// default); a real switch to 800 x 600 where the display has that mode; or
// an ordinary window, for grown-ups.
enum class Screen { Scaled, Switch, Window };

Screen ScreenSetting() {
    const char* value = std::getenv("QUILLON_SCREEN");
    if (!value || !*value || std::strcmp(value, "full") == 0) return Screen::Scaled;
    if (std::strcmp(value, "switch") == 0) return Screen::Switch;
    if (std::strcmp(value, "window") == 0) return Screen::Window;
    std::fprintf(stderr, "Quillon: the screen setting \"%s\" is not known (full, switch or window); using full\n",
                 value);
    return Screen::Scaled;
}

Key KeyOf(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return Key::A + static_cast<unsigned>(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return Key::Digit0 + static_cast<unsigned>(key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return Key::F1 + static_cast<unsigned>(key - SDLK_F1);
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_SPACE: return Key::Space;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_TAB: return Key::Tab;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return Key::Shift;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_INSERT: return Key::Insert;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    default: return Key::None;
    }
}

// The start of text input, as far as an event's text holds it.
void CopyText(const char* text, Event& out) {
    size_t length = std::min(std::strlen(text), sizeof out.text - 1);
    std::memcpy(out.text, text, length);
    out.text[length] = 0;
}

class SdlHost : public Host {
public:
    ~SdlHost() override {
        for (int fd : wake_)
            if (fd >= 0) close(fd);
    }

    bool Open() override {
        if (open_) return true;
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C and SIGTERM end the process as usual
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        if (!ChooseVideoDriver(openError)) return false;
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return Fail("the video system could not start");
        if (ShowsNothing(SDL_GetCurrentVideoDriver())) return Refuse(SDL_GetCurrentVideoDriver());
        // The screen is scaled in software and shown through the window's
        // own framebuffer, so no OpenGL driver is loaded (it would triple the
        // memory), and only the changed part of a frame travels. X11 has such
        // a framebuffer; SDL's Wayland driver has none, and makes one from a
        // texture when it may.
        if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0)
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        screen_ = ScreenSetting();
        if (screen_ == Screen::Window)
            window_ = SDL_CreateWindow("Quillon", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth,
                                       kScreenHeight, SDL_WINDOW_HIDDEN);
        else
            window_ = SDL_CreateWindow("Quillon", 0, 0, kScreenWidth, kScreenHeight,
                                       SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
        if (!window_) return Fail("no window could be opened");
        if (!SDL_GetWindowSurface(window_)) return Fail("nothing can draw into the window");
        scaler_.Resize(kScreenWidth, kScreenHeight);
        wakeEvent_ = SDL_RegisterEvents(1);
        // On X11 the window's thread waits on the connection and on a pipe
        // of its own, which any thread may write to.
        if (IsX11Window(window_)) {
            if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return Fail("no wake-up pipe could be made");
            WatchX11Connection(window_, DisplayLost, this);
            presenter_ = X11Presenter::Start(window_);
        }
        SDL_StartTextInput();
        int x, y;
        SDL_GetMouseState(&x, &y);
        scaler_.ToScreen(x, y, mouseX_, mouseY_);
        open_ = true;
        return true;
    }

    // Of the area redrawn, only what differs from the frame shown travels.
    void Present(const uint32_t* pixels, const Rect& dirty) override {
        if (!Shows()) return;
        if (presenter_) {
            auto start = std::chrono::steady_clock::now();
            Map();
            int width, height;
            SDL_GetWindowSize(window_, &width, &height);
            if (width != scaler_.Width() || height != scaler_.Height()) ShowWhole();  // its event may not be in yet
            presenter_->Present(pixels, dirty);
            frameCost_ = (3 * frameCost_ + (std::chrono::steady_clock::now() - start)) / 4;
            return;
        }
        std::vector<Rect> changes = TakeChanges(pixels, dirty, shownPixels_.data());
        if (!changes.empty() || !shown_) Show(changes);  // the window manager paces the frames (FrameCost)
    }

    std::chrono::steady_clock::duration FrameCost() override { return frameCost_; }

    void Flush(const uint32_t* pixels) override { Present(pixels, kWholeScreen); }

    bool PollEvent(Event& event) override {
        if (!Shows()) return false;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (Translate(e, event)) return true;
        }
        return false;
    }

    void WaitEvent(int timeoutMs) override {
        if (!open_) return;
        if (wake_[0] < 0) {
            if (timeoutMs < 0) SDL_WaitEvent(nullptr);
            else SDL_WaitEventTimeout(nullptr, timeoutMs);
            return;
        }
        if (!lost_) {
            SDL_PumpEvents();
            if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
        }
        WaitX11(wake_[0], timeoutMs);
        char bytes[64];
        while (read(wake_[0], bytes, sizeof bytes) > 0) {
        }
    }

    void Wake() override {
        if (!open_) return;
        if (wake_[1] >= 0) {
            char byte = 1;
            ssize_t ignored = write(wake_[1], &byte, 1);  // a full pipe wakes all the same
            (void)ignored;
            return;
        }
        SDL_Event e{};
        e.type = wakeEvent_;
        SDL_PushEvent(&e);
    }

    void CursorPosition(int& x, int& y) override {
        x = mouseX_;
        y = mouseY_;
    }

    void SetCursor(const CursorImage* image, bool wait) override {
        if (!Shows()) return;
        SDL_Cursor* next = nullptr;
        if (image && !image->argb.empty()) {
            SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
                const_cast<uint32_t*>(image->argb.data()), image->width, image->height, 32, image->width * 4,
                SDL_PIXELFORMAT_ARGB8888);
            if (surface) {
                next = SDL_CreateColorCursor(surface, image->hotX, image->hotY);
                SDL_FreeSurface(surface);
            }
        } else {
            SDL_Cursor*& system = wait ? waitCursor_ : arrowCursor_;
            if (!system) system = SDL_CreateSystemCursor(wait ? SDL_SYSTEM_CURSOR_WAIT : SDL_SYSTEM_CURSOR_ARROW);
            if (system) SDL_SetCursor(system);
        }
        if (next) SDL_SetCursor(next);  // dummy video drivers give no cursors: the shape just stays
        if (image && next) {
            if (custom_) SDL_FreeCursor(custom_);
            custom_ = next;
        }
    }

    void Raise() override {
        if (!Shows()) return;
        SDL_ShowWindow(window_);
        if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window_);
        SDL_RaiseWindow(window_);
    }

    bool SetDisplayMode(int width, int height, int bitsPerPixel) override {
        if (!Shows() || screen_ == Screen::Window || width != kScreenWidth || height != kScreenHeight ||
            bitsPerPixel != 32)
            return false;
        if (screen_ == Screen::Switch && SwitchMode()) return true;
        // The window covers the display even where no window manager makes it
        // full screen; the renderer scales the screen into it, aspect kept.
        int display = SDL_GetWindowDisplayIndex(window_);
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0) return false;
        SDL_SetWindowPosition(window_, bounds.x, bounds.y);
        SDL_SetWindowSize(window_, bounds.w, bounds.h);
        // SDL makes a window full screen only once it is shown, and on X11 it
        // then waits up to 100 ms for the window manager to move it, before
        // the first frame; an X11 window not yet shown says so itself instead.
        fullScreenState_ = !shown_ && IsX11Window(window_);
        if (!fullScreenState_ && SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            DebugLine("full screen");
        fullScreen_ = true;
        return true;
    }

    // The desktop as it was: the mode (where it was switched) and no window
    // over it. Called from a crash signal's handler too, as a last effort.
    // Once the display is lost there is nothing to put back, nor a way to.
    void RestoreDisplayMode() override {
        if (!fullScreen_ || lost_) return;
        fullScreen_ = false;
        SDL_HideWindow(window_);
        if (fullScreenState_) SetFullScreenState(window_, false);
        fullScreenState_ = false;
        SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowSize(window_, kScreenWidth, kScreenHeight);
    }

    void SetTitleAndIcon(const std::string& title, const CursorImage* icon) override {
        if (!Shows()) return;
        SDL_SetWindowTitle(window_, title.c_str());
        if (!icon || icon->argb.empty()) return;
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(icon->argb.data()), icon->width, icon->height,
                                               32, icon->width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (!surface) return;
        SDL_SetWindowIcon(window_, surface);
        SDL_FreeSurface(surface);
    }

    void OnDisplayLost(void (*end)()) override { lostEnd_ = end; }

private:
    // Open, and the display not lost: SDL's video functions may be called.
    bool Shows() const { return open_ && !lost_; }

    // From the watch on the X11 connection, on the window's thread: nothing
    // touches the display from here on.
    static void DisplayLost(void* self, const char* why) {
        auto* host = static_cast<SdlHost*>(self);
        host->lost_ = true;
        std::fprintf(stderr, "Quillon: the display is gone (%s)\n", why);
        if (host->lostEnd_) host->lostEnd_();
    }

    // SDL falls back to drivers that draw into memory when the display cannot
    // be reached; a window there would be a program nobody can see.
    static bool ShowsNothing(const char* driver) {
        return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    }

    bool Refuse(const char* driver) {
        openError = std::string("the display cannot be reached, and SDL's ") + driver + " video driver shows no window";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }

    bool Fail(const char* what) {
        openError = std::string(what) + ": " + SDL_GetError();
        if (window_) SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }

    // A real switch to the display's own 800 x 600 mode, where it has one.
    bool SwitchMode() {
        int display = SDL_GetWindowDisplayIndex(window_);
        if (display < 0) display = 0;
        for (int i = SDL_GetNumDisplayModes(display) - 1; i >= 0; --i) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(display, i, &mode) != 0 || mode.w != kScreenWidth || mode.h != kScreenHeight)
                continue;
            if (SDL_SetWindowDisplayMode(window_, &mode) == 0 &&
                SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) == 0) {
                fullScreen_ = true;
                return true;
            }
        }
        return false;
    }

    // The window is hidden until there is something to see.
    void Map() {
        if (shown_) return;
        // Written right before the window is mapped, so that no event of
        // the change is seen while it is still hidden.
        if (fullScreenState_) SetFullScreenState(window_, true);
        SDL_ShowWindow(window_);
        shown_ = true;
    }

    // All of the screen again: the window's size changed, or it was uncovered.
    void ShowWhole() {
        if (!presenter_) {
            Show({kWholeScreen});
            return;
        }
        int width, height;
        SDL_GetWindowSize(window_, &width, &height);
        scaler_.Resize(width, height);
        presenter_->Redraw(width, height);
    }

    // Shows the screen's `areas` (and the bars next to them) on the display,
    // drawn here where no presenting thread does it.
    void Show(std::vector<Rect> areas) {
        auto start = std::chrono::steady_clock::now();
        Map();
        SDL_Surface* surface = SDL_GetWindowSurface(window_);  // made again after a change of size
        if (!surface) {
            DebugLine("no window surface");
            return;
        }
        if (surface->w != scaler_.Width() || surface->h != scaler_.Height() || !shownWhole_) {
            scaler_.Resize(surface->w, surface->h);
            areas = {kWholeScreen};
            shownWhole_ = true;
        }
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        std::vector<Rect> drawn;
        std::vector<SDL_Rect> sent;
        for (const Rect& area : areas) {
            Rect d = scaler_.DisplayArea(area);
            if (d.left >= d.right) continue;
            drawn.push_back(d);
            sent.push_back({d.left, d.top, d.right - d.left, d.bottom - d.top});
        }
        Draw(surface, drawn);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (!sent.empty() && SDL_UpdateWindowSurfaceRects(window_, sent.data(), static_cast<int>(sent.size())) != 0)
            DebugLine("showing the frame");
        auto now = std::chrono::steady_clock::now();
        frameCost_ = (3 * frameCost_ + (now - start)) / 4;  // a running average
    }

    // The display pixels of `areas` from the screen as shown, into the window's surface.
    void Draw(SDL_Surface* surface, const std::vector<Rect>& areas) {
        bool direct = surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0xFF0000 &&
                      surface->format->Gmask == 0xFF00 && surface->format->Bmask == 0xFF;
        for (const Rect& d : areas) {
            if (direct) scaler_.Draw(shownPixels_.data(), d, static_cast<uint32_t*>(surface->pixels), surface->pitch / 4);
            else DrawConverted(surface, d);
        }
    }

    // For a window whose pixels are not 0x00RRGGBB: drawn so, then converted.
    void DrawConverted(SDL_Surface* surface, const Rect& d) {
        staging_.resize(static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h));
        scaler_.Draw(shownPixels_.data(), d, staging_.data(), surface->w);
        const uint32_t* from =
            staging_.data() + static_cast<size_t>(d.top) * static_cast<size_t>(surface->w) + static_cast<size_t>(d.left);
        auto* to = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(d.top) * surface->pitch +
                   static_cast<size_t>(d.left) * surface->format->BytesPerPixel;
        SDL_ConvertPixels(d.right - d.left, d.bottom - d.top, SDL_PIXELFORMAT_RGB888, from, surface->w * 4,
                          surface->format->format, to, surface->pitch);
    }

    bool Translate(const SDL_Event& e, Event& out) {
        switch (e.type) {
        case SDL_MOUSEMOTION:
            out = {EventType::MouseMove};
            return Pointer(e.motion.x, e.motion.y, out);
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            out = {e.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseDown : EventType::MouseUp};
            out.button = e.button.button == SDL_BUTTON_RIGHT ? 1 : e.button.button == SDL_BUTTON_MIDDLE ? 2 : 0;
            // A press in the bars beside the screen is nobody's; so is its release.
            unsigned bit = 1u << out.button;
            int x, y;
            bool onScreen = scaler_.ToScreen(e.button.x, e.button.y, x, y);
            if (out.type == EventType::MouseDown) {
                if (!onScreen) return false;
                pressed_ |= bit;
            } else {
                if (!(pressed_ & bit)) return false;
                pressed_ &= ~bit;
            }
            return Pointer(e.button.x, e.button.y, out);
        }
        case SDL_KEYDOWN: {
            Key key = KeyOf(e.key.keysym.sym);
            if (key == Key::None) return false;
            out = {EventType::KeyDown};
            out.key = key;
            out.repeat = e.key.repeat != 0;
            // The character this key types follows as text input of the same press.
            SDL_Event text;
            if (SDL_PeepEvents(&text, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1) CopyText(text.text.text, out);
            return true;
        }
        case SDL_KEYUP: {
            Key key = KeyOf(e.key.keysym.sym);
            if (key == Key::None) return false;
            out = {EventType::KeyUp};
            out.key = key;
            return true;
        }
        case SDL_TEXTINPUT:
            out = {EventType::Char};
            CopyText(e.text.text, out);
            return out.text[0] != 0;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED: out = {EventType::FocusGained}; return true;
            case SDL_WINDOWEVENT_FOCUS_LOST: out = {EventType::FocusLost}; return true;
            case SDL_WINDOWEVENT_CLOSE: out = {EventType::Close}; return true;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED: if (shown_) ShowWhole(); return false;
            default: return false;
            }
        case SDL_QUIT:
            out = {EventType::Close};
            return true;
        default:
            return false;
        }
    }

    // Positions come in display pixels; from the bars they lie outside the
    // screen, and are held at its edge.
    bool Pointer(int displayX, int displayY, Event& out) {
        int x, y;
        scaler_.ToScreen(displayX, displayY, x, y);
        x = x < 0 ? 0 : x >= kScreenWidth ? kScreenWidth - 1 : x;
        y = y < 0 ? 0 : y >= kScreenHeight ? kScreenHeight - 1 : y;
        mouseX_ = x;
        mouseY_ = y;
        out.x = x;
        out.y = y;
        return true;
    }

    std::atomic<bool> open_{false};  // Wake comes from any thread
    std::atomic<bool> lost_{false};  // a crash signal's handler reads it
    void (*lostEnd_)() = nullptr;
    int wake_[2] = {-1, -1};  // X11 only: the pipe Wake writes to
    bool shown_ = false;
    bool shownWhole_ = false;  // the whole display drawn once (the first frame draws the bars too)
    Screen screen_ = Screen::Scaled;
    bool fullScreen_ = false;
    bool fullScreenState_ = false;  // full screen through the X11 window state, not SDL's
    unsigned pressed_ = 0;  // buttons pressed on the screen
    SDL_Window* window_ = nullptr;
    std::vector<uint32_t> shownPixels_ = std::vector<uint32_t>(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    std::vector<uint32_t> staging_;  // for a window whose pixels are not 0x00RRGGBB
    Scaler scaler_;  // on X11 the presenting thread has its own; this one maps the pointer
    std::unique_ptr<X11Presenter> presenter_;  // X11: frames drawn and sent by a thread of their own
    Uint32 wakeEvent_ = 0;
    std::chrono::steady_clock::duration frameCost_{};
    int mouseX_ = 0, mouseY_ = 0;
    SDL_Cursor* custom_ = nullptr;
    SDL_Cursor* arrowCursor_ = nullptr;
    SDL_Cursor* waitCursor_ = nullptr;
};

}  // namespace

Host* CreateSdlHost() { return new SdlHost; }

std::string SdlOpenError() { return openError; }

}  // namespace host
