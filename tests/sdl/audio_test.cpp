// The SDL audio host's stream stops asking while the render function says
// the stream is silent, starts again when resumed, and closes while it rests.
#include "host/sdl/sdl_audio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

struct Source {
    std::atomic<int> calls{0};
    std::atomic<bool> sounding{true};
    std::atomic<int> restedAt{0};  // the first call that said the stream is silent
};

bool Render(int16_t* out, int frames, void* context) {
    auto* source = static_cast<Source*>(context);
    for (int i = 0; i < 2 * frames; i++) out[i] = 0;
    int call = ++source->calls;
    bool sounding = source->sounding;
    int none = 0;
    if (!sounding) source->restedAt.compare_exchange_strong(none, call);
    return sounding;
}

// Waits up to 2 s for the condition.
template <typename Condition>
bool Within2s(Condition condition) {
    for (int i = 0; i < 400 && !condition(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
}

TEST(SdlAudio, RestsUntilResumedAndClosesWhileResting) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // a device that asks at a real device's pace
    std::unique_ptr<host::AudioHost> sdl(host::CreateSdlAudio());
    Source source;
    int rate = 0;
    ASSERT_TRUE(sdl->OpenAudio(Render, &source, rate));
    EXPECT_GT(rate, 0);
    ASSERT_TRUE(Within2s([&] { return source.calls > 2; }));

    source.sounding = false;
    ASSERT_TRUE(Within2s([&] { return source.restedAt > 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a dozen requests' time
    const int rested = source.restedAt;
    EXPECT_EQ(source.calls, rested);

    source.sounding = true;
    sdl->ResumeAudio();
    EXPECT_TRUE(Within2s([&] { return source.calls > rested + 2; }));

    source.restedAt = 0;
    source.sounding = false;
    ASSERT_TRUE(Within2s([&] { return source.restedAt > 0; }));
    sdl->CloseAudio();  // returns although its thread waits for a resume
}

}  // namespace
