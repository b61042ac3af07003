/*
 * Keeps two in-memory logs, one of sounds and one of MIDI calls, each event stamped with the tick
 * count and the monotonic clock. One mutex guards both, so threads may record, copy out and clear
 * concurrently.
 */
#include "mm/record.h"

#include <ctime>
#include <mutex>

namespace mm {
namespace {

struct Records {
    std::mutex lock;
    std::vector<SoundEvent> sounds;
    std::vector<MidiEvent> midi;
};

Records& records() {
    static Records* r = new Records;  // never destroyed: a timer may still send at exit
    return *r;
}

// A long session must not grow without bound: past this, the older half goes.
constexpr size_t kMaxEvents = size_t(1) << 18;

template <class T>
void Append(std::vector<T>& list, const T& event) {
    // The caller holds the lock. At 262144 events the oldest 131072 go first, so the list never
    // exceeds the limit.
    if (list.size() >= kMaxEvents) list.erase(list.begin(), list.begin() + kMaxEvents / 2);
    list.push_back(event);
}

}  // namespace

int64_t NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::vector<SoundEvent> SoundEvents() {
    std::lock_guard<std::mutex> guard(records().lock);
    return records().sounds;
}

std::vector<MidiEvent> MidiEvents() {
    std::lock_guard<std::mutex> guard(records().lock);
    return records().midi;
}

void ClearRecords() {
    std::lock_guard<std::mutex> guard(records().lock);
    records().sounds.clear();
    records().midi.clear();
}

void RecordSound(const void* sound, bool loop) {
    // Stamped before locking, so a wait does not shift the times; events from two threads can
    // therefore stand slightly out of time order.
    SoundEvent event{sound, loop, GetTickCount(), NowNs()};
    std::lock_guard<std::mutex> guard(records().lock);
    Append(records().sounds, event);
}

void RecordMidi(MidiCall call, uint32_t handle, UINT device, DWORD msg) {
    MidiEvent event{call, handle, device, msg, GetTickCount(), NowNs()};
    std::lock_guard<std::mutex> guard(records().lock);
    Append(records().midi, event);
}

}  // namespace mm
