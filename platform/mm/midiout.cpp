// MIDI output: the devices of the drivers in the table, numbered in order
// (the software synthesizer is device 0); the mapper plays through the
// synthesizer.
#include <mmsystem.h>

#include "kernel/handles.h"
#include "mm/listener.h"
#include "mm/mididriver.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Device {
    const mm::MidiDriver* driver;
    mm::MidiPortInfo port;
};

// The driver table: the drivers whose devices are numbered, and the one
// whose first device the mapper plays through.
struct Devices {
    std::mutex lock;
    std::vector<const mm::MidiDriver*> drivers{&mm::kSynthDriver, &mm::kAlsaSeqDriver};
    const mm::MidiDriver* mapper = &mm::kSynthDriver;
    std::vector<Device> list;
};

Devices& devices() {
    static Devices* d = new Devices;  // never destroyed, like every handle
    return *d;
}

// The list as it stands now: what each driver offers.
void Refresh(Devices& d) {
    d.list.clear();
    for (const mm::MidiDriver* driver : d.drivers)
        for (mm::MidiPortInfo& port : driver->ports()) d.list.push_back(Device{driver, std::move(port)});
}

// The device behind a number (the mapper is the table's); false if there is none.
bool Lookup(UINT id, Device& device) {
    Devices& d = devices();
    std::lock_guard<std::mutex> guard(d.lock);
    if (id == MIDI_MAPPER) {
        std::vector<mm::MidiPortInfo> ports = d.mapper->ports();
        if (ports.empty()) return false;
        device = Device{d.mapper, ports.front()};
        device.port.name = "Quillon MIDI Mapper";
        device.port.technology = MOD_MAPPER;
        return true;
    }
    if (d.list.empty()) Refresh(d);
    if (id >= d.list.size()) return false;
    device = d.list[id];
    return true;
}

struct MidiOut : plat::HandleObject {
    UINT id = 0;
    const mm::MidiDriver* driver = nullptr;
    void* connection = nullptr;
    std::atomic<uint8_t> runningStatus{0};

    ~MidiOut() override { driver->close(connection); }
};

// Held while it is used: the music plays from the timer's thread while the
// user-interface thread may close the device.
std::shared_ptr<MidiOut> Find(HMIDIOUT hmo) {
    return plat::Hold<MidiOut>(hmo, plat::HandleKind::MidiOut);
}

void Tell(mm::MidiCall call, HMIDIOUT hmo, UINT device, DWORD msg = 0) {
    if (mm::Listener* l = mm::CurrentListener()) l->MidiCalled(call, plat::HandleValue(hmo), device, msg);
}

}  // namespace

namespace mm {

void UseMidiDrivers(const std::vector<const MidiDriver*>& drivers) {
    Devices& d = devices();
    std::lock_guard<std::mutex> guard(d.lock);
    d.drivers = drivers;
    Refresh(d);
}

}  // namespace mm

UINT WINAPI midiOutGetNumDevs(void) {
    Devices& d = devices();
    std::lock_guard<std::mutex> guard(d.lock);
    Refresh(d);
    return static_cast<UINT>(d.list.size());
}

MMRESULT WINAPI midiOutGetDevCapsA(UINT_PTR uDeviceID, LPMIDIOUTCAPSA pmoc, UINT cbmoc) {
    if (!pmoc) return MMSYSERR_INVALPARAM;
    Device device;
    if (uDeviceID > 0xFFFFFFFFu || !Lookup(static_cast<UINT>(uDeviceID), device)) return MMSYSERR_BADDEVICEID;
    if (!device.port.readable) return MMSYSERR_NODRIVER;
    MIDIOUTCAPSA caps = {};
    caps.wMid = 0xFFFF;  // no registered manufacturer
    caps.wPid = 0xFFFF;
    caps.vDriverVersion = 0x0100;
    strncpy(caps.szPname, device.port.name.c_str(), MAXPNAMELEN - 1);
    caps.wTechnology = device.port.technology;
    caps.wVoices = device.port.voices;
    caps.wNotes = device.port.voices;
    caps.wChannelMask = 0xFFFF;
    memcpy(pmoc, &caps, std::min<size_t>(cbmoc, sizeof caps));
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiOutOpen(LPHMIDIOUT phmo, UINT uDeviceID, DWORD_PTR, DWORD_PTR, DWORD fdwOpen) {
    if (!phmo) return MMSYSERR_INVALPARAM;
    *phmo = nullptr;
    if (fdwOpen != CALLBACK_NULL) return MMSYSERR_INVALFLAG;
    Device device;
    if (!Lookup(uDeviceID, device)) return MMSYSERR_BADDEVICEID;
    auto out = std::make_unique<MidiOut>();
    out->id = uDeviceID;
    out->driver = device.driver;
    out->connection = device.driver->open(device.port);
    if (!out->connection) return MMSYSERR_ALLOCATED;
    *phmo = plat::ToHandle<HMIDIOUT>(plat::AddHandle(plat::HandleKind::MidiOut, std::move(out)));
    if (!*phmo) return MMSYSERR_NOMEM;
    Tell(mm::MidiCall::Open, *phmo, uDeviceID);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiOutShortMsg(HMIDIOUT hmo, DWORD dwMsg) {
    std::shared_ptr<MidiOut> out = Find(hmo);
    if (!out) return MMSYSERR_INVALHANDLE;
    Tell(mm::MidiCall::ShortMsg, hmo, out->id, dwMsg);
    BYTE status = dwMsg & 0xFF;
    if (status < 0x80) {
        // Running status: the data bytes come first, the status is the last one sent.
        status = out->runningStatus;
        if (!status) return MMSYSERR_NOERROR;
        dwMsg = status | ((dwMsg & 0xFFFF) << 8);
    } else if (status < 0xF0) {
        out->runningStatus = status;
    }
    if (status < 0xF0) out->driver->send(out->connection, dwMsg);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiOutReset(HMIDIOUT hmo) {
    std::shared_ptr<MidiOut> out = Find(hmo);
    if (!out) return MMSYSERR_INVALHANDLE;
    Tell(mm::MidiCall::Reset, hmo, out->id);
    out->driver->reset(out->connection);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiOutClose(HMIDIOUT hmo) {
    std::shared_ptr<MidiOut> out = Find(hmo);
    if (!out) return MMSYSERR_INVALHANDLE;
    Tell(mm::MidiCall::Close, hmo, out->id);
    plat::RemoveHandle(plat::HandleValue(hmo), plat::HandleKind::MidiOut);
    return MMSYSERR_NOERROR;
}
