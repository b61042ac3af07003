// An audio host whose stream goes nowhere: the test (or benchmark)
// pulls the stream's frames itself, at once or at the pace of a real device.
#pragma once

#include "host/audio.h"

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace musictest {

class CaptureHost : public host::AudioHost {
public:
    explicit CaptureHost(int rate, bool hasAudio = true) : rate_(rate), hasAudio_(hasAudio) {}
    ~CaptureHost() override { StopDevice(); }

    bool OpenAudio(host::AudioRender render, void* context, int& rate) override {
        if (!hasAudio_) return false;
        render_ = render;
        context_ = context;
        rate = rate_;
        return true;
    }
    void CloseAudio() override { render_ = nullptr; }
    void ResumeAudio() override { resumes_++; }

    bool opened() const { return render_ != nullptr; }
    int rate() const { return rate_; }

    // Renders `frames` stereo frames now.
    std::vector<int16_t> Pull(int frames) {
        std::vector<int16_t> out(2 * frames, 0x5555);  // garbage: the stream must overwrite it
        sounding_ = render_(out.data(), frames, context_);
        return out;
    }
    // Whether the last request may sound, or let the stream rest; how often
    // the stream was asked to start again after a rest.
    bool sounding() const { return sounding_; }
    int resumes() const { return resumes_; }

    // Plays like a real device: a thread asks for `period` frames at each
    // of its absolute deadlines and keeps everything it got, with the time
    // of each request (CLOCK_MONOTONIC nanoseconds).
    void StartDevice(int period) {
        period_ = period;
        running_ = true;
        thread_ = std::thread([this] {
            timespec next;
            clock_gettime(CLOCK_MONOTONIC, &next);
            const long step = long(1e9 * period_ / rate_);
            while (running_) {
                timespec now;
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::vector<int16_t> block = Pull(period_);
                {
                    std::lock_guard<std::mutex> guard(lock_);
                    requestNs_.push_back(int64_t(now.tv_sec) * 1000000000 + now.tv_nsec);
                    samples_.insert(samples_.end(), block.begin(), block.end());
                }
                next.tv_nsec += step;
                while (next.tv_nsec >= 1000000000) {
                    next.tv_nsec -= 1000000000;
                    next.tv_sec++;
                }
                clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
            }
        });
    }
    void StopDevice() {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }
    // CPU time the device thread has used, rendering included.
    int64_t DeviceCpuNs() {
        clockid_t clock;
        timespec ts{};
        if (thread_.joinable() && pthread_getcpuclockid(thread_.native_handle(), &clock) == 0) clock_gettime(clock, &ts);
        return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
    // What the device got so far: interleaved stereo frames, and the time of
    // each request of `period` frames.
    void Captured(std::vector<int16_t>& samples, std::vector<int64_t>& requestNs) {
        std::lock_guard<std::mutex> guard(lock_);
        samples = samples_;
        requestNs = requestNs_;
    }

private:
    int rate_;
    bool hasAudio_;
    host::AudioRender render_ = nullptr;
    void* context_ = nullptr;
    bool sounding_ = true;
    std::atomic<int> resumes_{0};
    int period_ = 0;
    std::atomic<bool> running_{false};
    std::thread thread_;
    std::mutex lock_;
    std::vector<int16_t> samples_;
    std::vector<int64_t> requestNs_;
};

}  // namespace musictest
