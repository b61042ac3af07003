// Music timing and cost, printed as figures:
// - the multimedia timer's lateness at a 1 ms period;
// - for a test song of claves at irregular intervals, when each note-on was
//   sent and when its onset sounds in the rendered stream, both against the
//   song's ideal times (constant latency and jitter, ms);
// - the CPU that playing the real song costs (timer thread plus synthesis),
//   as a percentage of one core.
// The stream is pulled by a stand-in device that asks for 256 frames at a
// time at 48 kHz, at the pace of a real one.
#include "capture_host.h"
#include "testing/record.h"
#include "mm/scheduler.h"
#include "mm/synth.h"
#include "mm/timer_pace.h"
#include "music/music.h"
#include "support.h"

#include <mmsystem.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <thread>
#include <vector>

using namespace musictest;

namespace {

constexpr int kRate = 48000;
constexpr int kPeriod = 256;
constexpr int kDivision = 480;
constexpr int kTempo = 500000;

struct Stats {
    double mean = 0, sd = 0, worst = 0;
};

Stats Describe(const std::vector<double>& v) {
    Stats s;
    if (v.empty()) return s;
    s.mean = std::accumulate(v.begin(), v.end(), 0.0) / v.size();
    for (double x : v) {
        s.sd += (x - s.mean) * (x - s.mean);
        s.worst = std::max(s.worst, std::abs(x - s.mean));
    }
    s.sd = std::sqrt(s.sd / v.size());
    return s;
}

int64_t CpuNs(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// ---- The timer alone ----

std::vector<int64_t> timerTimes;
std::atomic<int> timerCalls{0};

void CALLBACK Tick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    int n = timerCalls++;
    if (n < int(timerTimes.size())) timerTimes[n] = mm::NowNs();
}

void TimerFigures() {
    const int seconds = 10;
    timerTimes.assign(seconds * 1000 + 100, 0);
    int64_t start = mm::NowNs();
    UINT id = timeSetEvent(1, 0, Tick, 0, TIME_PERIODIC);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    timeKillEvent(id);
    int64_t elapsed = mm::NowNs() - start;
    int calls = std::min<int>(timerCalls, int(timerTimes.size()));
    std::vector<double> late;
    for (int n = 0; n < calls; n++) late.push_back((timerTimes[n] - start - int64_t(n + 1) * 1000000) / 1e6);
    std::sort(late.begin(), late.end());
    printf("timer, 1 ms period for %d s: %d calls for %.0f expected; lateness median %.3f ms, 99th %.3f ms, "
           "max %.3f ms (served in batches of %.0f ms, each call as of its own due time); last call %.3f ms off its "
           "deadline (drift)\n",
           seconds, calls, elapsed / 1e6, late[late.size() / 2], late[late.size() * 99 / 100], late.back(),
           mm::kTimerBatchNs / 1e6, (timerTimes[calls - 1] - start - int64_t(calls) * 1000000) / 1e6);
}

// ---- Onsets of the test song ----

// Claves on the percussion channel, 200 to 390 ms apart in an irregular order.
Bytes TestSong(std::vector<int>& ticks) {
    Bytes track = B({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
    int tick = 0;
    for (int i = 0; i < 48; i++) {
        int gap = 192 + (i * 37) % 183;  // ticks at 480 a quarter of 500 ms: 200 to 390 ms
        int on = i == 0 ? 0 : gap - 24;
        // delta as a variable-length number (below 16384)
        track += on >= 128 ? B({0x80 | (on >> 7), on & 0x7F}) : B({on});
        track += B({0x99, 0x4B, 0x7F, 0x18, 0x89, 0x4B, 0x00});
        tick += i == 0 ? 0 : gap;
        ticks.push_back(tick);
    }
    track += B({0x00, 0xFF, 0x2F, 0x00});
    return Smf(0, kDivision, {track});
}

std::vector<int> Onsets(const std::vector<int16_t>& stereo) {
    size_t frames = stereo.size() / 2;
    int peak = 0;
    for (size_t f = 0; f < frames; f++) peak = std::max(peak, std::abs(int(stereo[2 * f])));
    std::vector<int> onsets;
    const int threshold = peak / 4;
    const int refractory = kRate * 150 / 1000;
    for (size_t f = 0; f < frames; f++) {
        if (std::abs(int(stereo[2 * f])) > threshold && (onsets.empty() || int(f) - onsets.back() > refractory)) {
            onsets.push_back(int(f));
        }
    }
    return onsets;
}

}  // namespace

int main() {
    auto* device = new CaptureHost(kRate);
    host::InstallAudio(device);
    TimerFigures();

    TempDir dir;
    std::vector<int> ticks;
    std::string song = dir.Write("claves.mid", TestSong(ticks));
    MidiMessages.User_Opendevice(nullptr);
    while (!mm::SynthReady()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    device->StartDevice(kPeriod);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    mm::ClearRecords();
    MidiMessages.PlayMidiFile(song.c_str());
    double songMs = ticks.back() * (kTempo / 1000.0) / kDivision;
    std::this_thread::sleep_for(std::chrono::milliseconds(int(songMs) + 400));
    MidiMessages.CloseDevice();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    device->StopDevice();

    std::vector<int64_t> sent;
    for (const mm::MidiEvent& e : mm::MidiEvents()) {
        if (e.call == mm::MidiCall::ShortMsg && (e.msg & 0xFFFF) == 0x4B99 && (e.msg >> 16)) sent.push_back(e.ns);
        if (sent.size() == ticks.size()) break;
    }
    std::vector<int16_t> samples;
    std::vector<int64_t> requests;
    device->Captured(samples, requests);
    // The device's clock: when frame 0 was due, from the earliest request.
    double originNs = 1e300;
    for (size_t k = 0; k < requests.size(); k++) originNs = std::min(originNs, requests[k] - k * kPeriod * 1e9 / kRate);
    std::vector<int> onsets = Onsets(samples);
    // The song starts over at its end: its first note may sound once more.
    if (sent.size() != ticks.size() || onsets.size() < ticks.size() || onsets.size() > ticks.size() + 1) {
        printf("onsets: %zu notes sent and %zu onsets found for %zu notes\n", sent.size(), onsets.size(), ticks.size());
        return 1;
    }
    onsets.resize(ticks.size());
    std::vector<double> sendError, soundError, latency;
    for (size_t i = 0; i < ticks.size(); i++) {
        double ideal = sent[0] + ticks[i] * (kTempo * 1000.0) / kDivision;
        double heard = originNs + onsets[i] * 1e9 / kRate;
        sendError.push_back((sent[i] - ideal) / 1e6);
        soundError.push_back((heard - ideal) / 1e6);
        latency.push_back((heard - sent[i]) / 1e6);
    }
    Stats s = Describe(sendError), a = Describe(soundError), l = Describe(latency);
    printf("test song, %zu claves: note-on sent vs ideal: jitter %.3f ms (sd), worst %.3f ms, mean %.3f ms\n",
           ticks.size(), s.sd, s.worst, s.mean);
    printf("test song: onset in the rendered stream vs ideal: constant latency %.2f ms, jitter %.3f ms (sd), "
           "worst %.3f ms\n", a.mean, a.sd, a.worst);
    printf("test song: onset vs its own note-on: %.2f ms, sd %.3f ms (the synthesizer's latency is %.2f ms: what it "
           "renders ahead, one request, a timer's batch and 20 ms for a late timer; then up to half a 64-frame "
           "block either way)\n",
           l.mean, l.sd, mm::SynthLatency(kRate, kPeriod) * 1000.0 / kRate);

    // CPU of playing the real song, for 20 s.
    MidiMessages.User_Opendevice(nullptr);
    device->StartDevice(kPeriod);
    std::string quillon = QUILLON_SOURCE_DIR "/resources/music/quillon.mid";
    int64_t wall0 = mm::NowNs(), cpu0 = CpuNs(CLOCK_PROCESS_CPUTIME_ID), render0 = device->DeviceCpuNs();
    MidiMessages.PlayMidiFile(quillon.c_str());
    std::this_thread::sleep_for(std::chrono::seconds(20));
    int64_t wall = mm::NowNs() - wall0, cpu = CpuNs(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    int64_t render = device->DeviceCpuNs() - render0;
    MidiMessages.CloseDevice();
    device->StopDevice();
    printf("quillon.mid for 20 s: CPU %.1f %% of one core: synthesis at 48 kHz %.1f %%, timer thread and the rest %.1f %%\n",
           100.0 * cpu / wall, 100.0 * render / wall, 100.0 * (cpu - render) / wall);
    return 0;
}
