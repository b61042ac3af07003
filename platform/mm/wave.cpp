#include "mm/wave.h"

#include "mm/mixer.h"
#include "mm/listener.h"

#include <mmsystem.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

namespace mm {
namespace {

// A resource image larger than this is taken to be damaged.
constexpr uint32_t kMaxImage = 64u << 20;

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

struct Voice {
    std::mutex lock;
    std::shared_ptr<const WaveSound> sound;  // the last sound started; kept until the next start
    bool playing = false;
    double position = 0;                     // in source samples
    bool loop = false;
};

Voice& voice() {
    static Voice* v = new Voice;  // never destroyed: the audio thread may outlive static destruction
    return *v;
}

// Replaces the sound that plays; the old one is released outside the lock.
void Start(std::shared_ptr<const WaveSound> sound, bool loop) {
    Voice& v = voice();
    bool starts;
    {
        std::lock_guard<std::mutex> guard(v.lock);
        std::swap(v.sound, sound);
        starts = v.playing = v.sound != nullptr;
        v.position = 0;
        v.loop = loop;
    }
    if (starts) WakeStream();
}

bool Playing() {
    std::lock_guard<std::mutex> guard(voice().lock);
    return voice().playing;
}

}  // namespace

bool ParseWave(const void* image, WaveSound& sound) {
    const uint8_t* p = static_cast<const uint8_t*>(image);
    if (memcmp(p, "RIFF", 4) != 0) return false;
    uint32_t riffSize = Le32(p + 4);
    if (riffSize < 4 || riffSize > kMaxImage || memcmp(p + 8, "WAVE", 4) != 0) return false;
    const uint32_t end = riffSize + 8;
    const uint8_t* fmt = nullptr;
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    for (uint32_t at = 12; at + 8 <= end;) {
        uint32_t size = Le32(p + at + 4);
        uint32_t body = at + 8;
        uint32_t available = std::min(size, end - body);
        if (memcmp(p + at, "fmt ", 4) == 0 && available >= 16) fmt = p + body;
        if (memcmp(p + at, "data", 4) == 0 && !data) {
            data = p + body;
            dataSize = available;  // a data chunk cut short by the RIFF size keeps what is there
        }
        if (size >= end - body) break;
        at = body + size + (size & 1);
    }
    if (!fmt || !data) return false;
    int format = Le16(fmt), channels = Le16(fmt + 2), bits = Le16(fmt + 14);
    int rate = static_cast<int>(Le32(fmt + 4));
    if (format != 1 || channels < 1 || channels > 2 || (bits != 8 && bits != 16) || rate < 1000 || rate > 192000) {
        return false;
    }
    int bytes = bits / 8;
    size_t count = dataSize / (channels * bytes);
    sound.rate = rate;
    sound.samples.resize(count);
    for (size_t i = 0; i < count; i++) {
        int sum = 0;
        for (int c = 0; c < channels; c++) {
            const uint8_t* s = data + (i * channels + c) * bytes;
            sum += bytes == 1 ? (int(s[0]) - 128) * 256 : int16_t(Le16(s));
        }
        sound.samples[i] = static_cast<int16_t>(sum / channels);
    }
    return true;
}

bool MixWave(int16_t* out, int frames, const StreamRequest& request) {
    const int rate = request.rate;
    Voice& v = voice();
    std::lock_guard<std::mutex> guard(v.lock);
    if (!v.playing || rate <= 0) return false;
    const std::vector<int16_t>& s = v.sound->samples;
    const size_t n = s.size();
    const double step = double(v.sound->rate) / rate;
    for (int f = 0; f < frames; f++) {
        if (v.position >= n) {
            if (!v.loop || n == 0) {
                v.playing = false;  // the sound itself is released by the next start, not here
                return true;
            }
            v.position = std::fmod(v.position, double(n));
        }
        size_t i = static_cast<size_t>(v.position);
        double frac = v.position - i;
        // The sample after the last one is the first again when looping.
        int next = i + 1 < n ? s[i + 1] : (v.loop ? s[0] : s[i]);
        int value = static_cast<int>(s[i] + (next - s[i]) * frac);
        for (int c = 0; c < 2; c++) {
            int mixed = out[2 * f + c] + value;
            out[2 * f + c] = static_cast<int16_t>(std::clamp(mixed, -32768, 32767));
        }
        v.position += step;
    }
    return true;
}

}  // namespace mm

BOOL WINAPI PlaySoundA(LPCSTR pszSound, HMODULE, DWORD fdwSound) {
    bool loop = (fdwSound & SND_LOOP) != 0;
    if (mm::Listener* l = mm::CurrentListener()) l->SoundPlayed(pszSound, pszSound ? loop : false);
    if (!pszSound || !(fdwSound & SND_MEMORY)) {
        // A null sound stops; sounds by file or alias name are not played.
        mm::Start(nullptr, false);
        return pszSound == nullptr;
    }
    auto sound = std::make_shared<mm::WaveSound>();
    if (!mm::ParseWave(pszSound, *sound)) {
        mm::Start(nullptr, false);
        return FALSE;
    }
    int rate = 0;
    if (!mm::EnsureAudio(rate)) return TRUE;  // silent: no audio device
    mm::Start(std::move(sound), loop);
    // Synchronous playing waits for the end; a loop never ends, so it is always asynchronous.
    if (!(fdwSound & SND_ASYNC) && !loop) {
        while (mm::Playing()) Sleep(5);
    }
    return TRUE;
}
