#include "host/sdl/sdl_audio.h"

#include <SDL.h>

#include <condition_variable>
#include <mutex>

#include "host/sdl/sdl_debug.h"

namespace host {
namespace {

class SdlAudio : public AudioHost {
public:
    bool OpenAudio(AudioRender render, void* context, int& rate) override {
        bool opened = StartAudio(render, context, rate);
        // SDL keeps data per thread (its last error's text) and frees it only
        // for threads it started; the stream may be opened on another thread
        // of the program. A thread with a GL context current (the window's,
        // where one is) keeps its own.
        if (!SDL_GL_GetCurrentContext()) SDL_TLSCleanup();
        return opened;
    }

    void CloseAudio() override {
        if (!audio_) return;
        {
            std::lock_guard<std::mutex> guard(restLock_);
            closing_ = true;
        }
        restWake_.notify_one();
        SDL_CloseAudioDevice(audio_);
        audio_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void ResumeAudio() override {
        {
            std::lock_guard<std::mutex> guard(restLock_);
            resumed_ = true;
        }
        restWake_.notify_one();
    }

private:
    bool StartAudio(AudioRender render, void* context, int& rate) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            DebugLine("no audio");
            return false;
        }
        render_ = render;
        renderContext_ = context;
        closing_ = false;
        SDL_AudioSpec want{}, have{};
        want.freq = 48000;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;  // 21 ms: a click's sound starts soon, and the thread wakes 47 times a second
        want.callback = AudioCallback;
        want.userdata = this;
        audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (!audio_) {
            DebugLine("no audio device");
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        rate = have.freq;
        SDL_PauseAudioDevice(audio_, 0);
        return true;
    }

    // While the stream is silent its thread waits here instead of waking
    // for every buffer of silence; the device underruns meanwhile and
    // starts again with the next buffer.
    static void AudioCallback(void* self, Uint8* stream, int length) {
        auto* host = static_cast<SdlAudio*>(self);
        if (host->render_(reinterpret_cast<int16_t*>(stream), length / 4, host->renderContext_)) return;
        std::unique_lock<std::mutex> guard(host->restLock_);
        host->restWake_.wait(guard, [host] { return host->resumed_ || host->closing_; });
        host->resumed_ = false;
    }

    SDL_AudioDeviceID audio_ = 0;
    AudioRender render_ = nullptr;
    void* renderContext_ = nullptr;
    std::mutex restLock_;
    std::condition_variable restWake_;
    bool resumed_ = false;  // guarded by restLock_
    bool closing_ = false;  // guarded by restLock_
};

}  // namespace

AudioHost* CreateSdlAudio() { return new SdlAudio; }

}  // namespace host
