// MIDI output devices of a test's own: they take every call and play nothing
// (the log in record.cpp sees the calls).
#include "mm/mididriver.h"
#include "testing/record.h"

#include <mutex>

namespace mm {
namespace {

std::mutex lock;
std::vector<MidiPortInfo> ports;

std::vector<MidiPortInfo> Ports() {
    std::lock_guard<std::mutex> guard(lock);
    return ports;
}

void* Open(const MidiPortInfo&) {
    static int connection;
    return &connection;
}

void Send(void*, DWORD) {}
void Reset(void*) {}
void Close(void*) {}

const MidiDriver kTestDriver{"test", Ports, Open, Send, Reset, Close};

}  // namespace

void UseTestDevices(const std::vector<TestDevice>& devices) {
    {
        std::lock_guard<std::mutex> guard(lock);
        ports.clear();
        for (const TestDevice& t : devices) {
            MidiPortInfo info;
            info.name = t.name;
            info.readable = t.readable;
            ports.push_back(info);
        }
    }
    UseMidiDrivers({&kTestDriver});
}

}  // namespace mm
