// MIDI output devices of a test's own: they take every call and play nothing
// (the log in record.cpp sees the calls).
#include "mm/mididriver.h"
#include "testing/record.h"

#include <mutex>

namespace mm {
namespace {

std::mutex lock;
std::vector<MidiPortInfo> ports;  // each port's number is its index here
std::vector<int> refusals;        // opens still to be refused, by port
std::vector<DWORD> received;      // every message sent to an open device

std::vector<MidiPortInfo> Ports() {
    std::lock_guard<std::mutex> guard(lock);
    return ports;
}

void* Open(const MidiPortInfo& info) {
    std::lock_guard<std::mutex> guard(lock);
    if (info.port >= 0 && size_t(info.port) < refusals.size() && refusals[info.port] > 0) {
        refusals[info.port]--;
        return nullptr;
    }
    static int connection;
    return &connection;
}

void Send(void*, DWORD msg) {
    std::lock_guard<std::mutex> guard(lock);
    received.push_back(msg);
}
void Reset(void*) {}
void Close(void*) {}

const MidiDriver kTestDriver{"test", Ports, Open, Send, Reset, Close};

}  // namespace

void UseTestDevices(const std::vector<TestDevice>& devices) {
    {
        std::lock_guard<std::mutex> guard(lock);
        ports.clear();
        refusals.clear();
        received.clear();
        for (const TestDevice& t : devices) {
            MidiPortInfo info;
            info.name = t.name;
            info.readable = t.readable;
            info.port = int(ports.size());
            ports.push_back(info);
            refusals.push_back(t.refusals);
        }
    }
    UseMidiDrivers({&kTestDriver});
}

std::vector<DWORD> TestDeviceMessages() {
    std::lock_guard<std::mutex> guard(lock);
    return received;
}

}  // namespace mm
