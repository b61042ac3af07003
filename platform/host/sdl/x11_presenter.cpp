/*
 * Collects the changed parts of a 32-bit screen and has a thread scale them and send them to an
 * X11 window through a shared-memory image. Present and Redraw record work in State under its lock
 * and wake the thread. Next takes that work and copies the changed pixels from shown to drawn, so
 * scaling and sending run without the lock. The connection, image and scaler have no lock, so
 * Start finishes setting them up before the thread begins. Destroying the presenter sets a flag
 * and does not wait; shared ownership keeps State alive until the thread is done.
 */
#include "host/sdl/x11_presenter.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "host/sdl/changes.h"
#include "host/sdl/scaler.h"
#include "host/sdl/x11_connection.h"

namespace host {

constexpr Rect kWholeScreen{0, 0, kScreenWidth, kScreenHeight};
constexpr size_t kMostPending = 2048;  // rectangles waiting (a fill frame has some 100); beyond, the area around them all

struct X11Presenter::State {
    // Guarded by lock: what the program's thread hands over.
    std::mutex lock;
    std::condition_variable wake;
    // Next copies pixels from here, so TakeChanges has to leave the new ones in it when Present
    // calls it.
    std::vector<uint32_t> shown = std::vector<uint32_t>(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    std::vector<Rect> pending;
    // Starts true, so the first Next returns the whole screen without waiting for a Present or
    // Redraw.
    bool whole = true;
    int width = kScreenWidth, height = kScreenHeight;
    bool stop = false;

    // The thread's own.
    std::vector<uint32_t> drawn = std::vector<uint32_t>(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    Display* x = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    XShmSegmentInfo shm{};
    XImage* image = nullptr;
    Scaler scaler;

    // Runs when the last owner lets go, which may be on the thread. The image and graphics context
    // go first because freeing them needs the open connection.
    ~State() {
        FreeImage();
        if (gc) XFreeGC(x, gc);
        if (x) {
            IgnoreX11Connection(nullptr);
            XCloseDisplay(x);
        }
    }

    void FreeImage() {
        if (!image) return;
        XShmDetach(x, &shm);
        XDestroyImage(image);
        // For a shared-memory image XDestroyImage frees just the header, so the segment is
        // unmapped separately.
        shmdt(shm.shmaddr);
        image = nullptr;
    }

    // A shared-memory image the size of the display, 0x00RRGGBB pixels.
    bool MakeImage(int w, int h) {
        FreeImage();
        image = XShmCreateImage(x, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &shm,
                                static_cast<unsigned>(w), static_cast<unsigned>(h));
        if (!image) return false;
        // Run treats the image as plain uint32_t pixels, so a visual with another layout is
        // refused.
        if (image->bits_per_pixel != 32 || image->red_mask != 0xFF0000 || image->green_mask != 0xFF00 ||
            image->blue_mask != 0xFF || image->byte_order != LSBFirst) {
            XDestroyImage(image);
            image = nullptr;
            return false;
        }
        // The row length comes from the image, padding included: 1280 pixels at 32 bits give 5120
        // bytes, and 720 rows 3,686,400.
        shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(h),
                           IPC_CREAT | 0600);
        if (shm.shmid < 0) {
            XDestroyImage(image);
            image = nullptr;
            return false;
        }
        shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
        shm.readOnly = True;
        bool attached = shm.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(x, &shm);
        // The server must have handled the attach before the segment is marked for removal below.
        XSync(x, False);
        shmctl(shm.shmid, IPC_RMID, nullptr);  // gone once both sides let go
        if (!attached) {
            if (shm.shmaddr != reinterpret_cast<char*>(-1)) shmdt(shm.shmaddr);
            image->data = nullptr;
            XDestroyImage(image);
            image = nullptr;
            return false;
        }
        scaler.Resize(w, h);
        return true;
    }

    // Takes what the program's thread handed over; false once told to stop.
    bool Next(std::vector<Rect>& areas, int& w, int& h) {
        std::unique_lock<std::mutex> guard(lock);
        // The condition is tested before sleeping, so a wake sent while the thread was busy
        // drawing is not lost.
        wake.wait(guard, [this] { return stop || whole || !pending.empty(); });
        if (stop) return false;
        w = width;
        h = height;
        if (whole) areas = {kWholeScreen};
        else areas.swap(pending);
        // After the swap, pending holds the areas of the previous round; after a whole redraw,
        // rectangles already covered. Both must go.
        pending.clear();
        whole = false;
        for (const Rect& r : areas)
            for (int y = r.top; y < r.bottom; ++y) {
                size_t at = static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(r.left);
                // Right is exclusive: a rectangle from 10 to 30 copies 20 pixels, 80 bytes, in a
                // row.
                std::memcpy(&drawn[at], &shown[at], static_cast<size_t>(r.right - r.left) * 4);
            }
        return true;
    }

    static void Run(std::shared_ptr<State> self) {
        std::vector<Rect> areas;
        std::vector<Rect> sent;
        int w, h;
        while (self->Next(areas, w, h)) {
            if (!self->image || self->image->width != w || self->image->height != h) {
                // The areas just taken can be dropped: drawn has their pixels, and the next image
                // made is drawn whole.
                if (!self->MakeImage(w, h)) continue;  // the size is not drawable now; the next change tries again
                areas = {kWholeScreen};
            }
            auto* pixels = reinterpret_cast<uint32_t*>(self->image->data);
            sent.clear();
            for (const Rect& area : areas) {
                Rect d = self->scaler.DisplayArea(area);
                if (IsEmpty(d)) continue;
                self->scaler.Draw(self->drawn.data(), d, pixels, self->image->bytes_per_line / 4);
                sent.push_back(d);
            }
            for (const Rect& d : sent)
                XShmPutImage(self->x, self->window, self->gc, self->image, d.left, d.top, d.left, d.top,
                             static_cast<unsigned>(d.right - d.left), static_cast<unsigned>(d.bottom - d.top), False);
            XSync(self->x, False);  // the server has the pixels before they are drawn over
        }
    }
};

std::unique_ptr<X11Presenter> X11Presenter::Start(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    auto state = std::make_shared<State>();
    state->x = XOpenDisplay(XDisplayString(info.info.x11.display));
    if (!state->x) return nullptr;
    IgnoreX11Connection(state->x);
    state->window = info.info.x11.window;
    XWindowAttributes attributes;
    if (!XShmQueryExtension(state->x) || !XGetWindowAttributes(state->x, state->window, &attributes)) return nullptr;
    state->visual = attributes.visual;
    state->depth = attributes.depth;
    state->gc = XCreateGC(state->x, state->window, 0, nullptr);
    if (!state->MakeImage(attributes.width, attributes.height)) return nullptr;
    // Matches the image just made, so the thread's first round does not build it again.
    state->width = attributes.width;
    state->height = attributes.height;
    std::thread(State::Run, state).detach();
    return std::unique_ptr<X11Presenter>(new X11Presenter(state));
}

X11Presenter::~X11Presenter() {
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        state_->stop = true;
    }
    state_->wake.notify_one();
}

void X11Presenter::Present(const uint32_t* screen, const Rect& dirty) {
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        std::vector<Rect> changes = TakeChanges(screen, dirty, state_->shown.data());
        if (changes.empty()) return;
        std::vector<Rect>& pending = state_->pending;
        pending.insert(pending.end(), changes.begin(), changes.end());
        if (pending.size() > kMostPending) {
            // The smallest rectangle around them: (0,0,10,10) and (50,20,60,30) become
            // (0,0,60,30). Unchanged pixels inside are copied too, which is harmless.
            Rect around = pending.front();
            for (const Rect& r : pending)
                around = {std::min(around.left, r.left), std::min(around.top, r.top), std::max(around.right, r.right),
                          std::max(around.bottom, r.bottom)};
            pending = {around};
        }
    }
    state_->wake.notify_one();
}

void X11Presenter::Redraw(int width, int height) {
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        state_->whole = true;
        // Several calls before the thread wakes leave the last size, and one redraw serves them.
        state_->width = width;
        state_->height = height;
    }
    state_->wake.notify_one();
}

}  // namespace host
