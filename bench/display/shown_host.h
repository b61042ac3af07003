// The headless host, with every frame it is given also shown on the real
// display through the SDL host, full screen at the display's own size: the
// benchmarks drive the program as on the headless host and pay what a real
// display costs. The SDL host is made on the program's thread, where it draws.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "testing/headless_host.h"
#include "host/sdl/sdl_host.h"

class ShownHost : public host::HeadlessHost {
public:
    void Present(const uint32_t* pixels, const host::Rect& dirty) override {
        HeadlessHost::Present(pixels, dirty);
        Timed([&] { display_->Present(pixels, dirty); });
        frames_.store(frames_.load() + 1);
        area_.store(area_.load() + static_cast<long long>(dirty.right - dirty.left) * (dirty.bottom - dirty.top));
    }
    void Flush(const uint32_t* pixels) override {
        HeadlessHost::Flush(pixels);
        Timed([&] { display_->Flush(pixels); });
    }

    // The window manager paces its frames by what the real display costs.
    std::chrono::steady_clock::duration FrameCost() override {
        return display_ ? display_->FrameCost() : std::chrono::steady_clock::duration{};
    }
    // The time the program's thread spent handing frames to the display.
    double DisplayMs() const { return std::chrono::duration<double, std::milli>(spent_.load()).count(); }
    // The frames presented so far, and the screen pixels they carried.
    int Frames() const { return frames_.load(); }
    long long Area() const { return area_.load(); }

private:
    template <typename Call>
    void Timed(Call call) {
        if (!display_) {
            display_.reset(host::CreateSdlHost());
            if (!display_->Open() || !display_->SetDisplayMode(host::kScreenWidth, host::kScreenHeight, 32)) {
                std::fprintf(stderr, "no full-screen display: %s\n", host::SdlOpenError().c_str());
                std::exit(1);
            }
        }
        auto start = std::chrono::steady_clock::now();
        call();
        spent_.store(spent_.load() + (std::chrono::steady_clock::now() - start));
    }

    std::unique_ptr<host::Host> display_;
    std::atomic<std::chrono::steady_clock::duration> spent_{};
    std::atomic<int> frames_{0};
    std::atomic<long long> area_{0};
};
