// MIDI output: device 0 is the software synthesizer, the system's own MIDI
// ports follow; the mapper plays through the synthesizer.
#include <mmsystem.h>

#include "kernel/handles.h"
#include "mm/alsaseq.h"
#include "mm/mixer.h"
#include "mm/record.h"
#include "mm/synth.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

enum class Kind { Synth, Port, Test };

struct Device {
    Kind kind;
    std::string name;
    WORD technology;
    bool readable;
    mm::SeqPort port;  // for Kind::Port
    int refusals = 0;  // for Kind::Test: opens still to be refused
};

struct Devices {
    std::mutex lock;
    bool testing = false;
    std::vector<Device> list;
};

Devices& devices() {
    static Devices* d = new Devices;  // never destroyed, like every handle
    return *d;
}

Device SynthDevice() {
    return Device{Kind::Synth, "Quillon Software Synth", MOD_SWSYNTH, true, {}};
}

// The list as it stands now: the synthesizer and whatever ports the system has.
void Refresh(Devices& d) {
    if (d.testing) return;
    d.list.clear();
    d.list.push_back(SynthDevice());
    for (const mm::SeqPort& port : mm::SeqOutputPorts()) d.list.push_back(Device{Kind::Port, port.name, MOD_MIDIPORT, true, port});
}

// The device behind a number (the mapper is the synthesizer); false if there is none.
bool Lookup(UINT id, Device& device) {
    Devices& d = devices();
    std::lock_guard<std::mutex> guard(d.lock);
    if (d.list.empty()) Refresh(d);
    if (id == MIDI_MAPPER) {
        device = SynthDevice();
        device.name = "Quillon MIDI Mapper";
        device.technology = MOD_MAPPER;
        return true;
    }
    if (id >= d.list.size()) return false;
    device = d.list[id];
    return true;
}

struct MidiOut : plat::HandleObject {
    UINT id = 0;
    Kind kind = Kind::Test;
    mm::SeqConnection* connection = nullptr;  // for Kind::Port
    std::atomic<uint8_t> runningStatus{0};

    ~MidiOut() override { mm::SeqClose(connection); }
};

MidiOut* Find(HMIDIOUT hmo) {
    return plat::Find<MidiOut>(hmo, plat::HandleKind::MidiOut);
}

}  // namespace

namespace mm {

void UseTestDevices(const std::vector<TestDevice>& list) {
    Devices& d = devices();
    std::lock_guard<std::mutex> guard(d.lock);
    d.testing = true;
    d.list.clear();
    for (const TestDevice& t : list)
        d.list.push_back(Device{Kind::Test, t.name, MOD_MIDIPORT, t.readable, {}, t.refusals});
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
    if (!device.readable) return MMSYSERR_NODRIVER;
    MIDIOUTCAPSA caps = {};
    caps.wMid = 0xFFFF;  // no registered manufacturer
    caps.wPid = 0xFFFF;
    caps.vDriverVersion = 0x0100;
    strncpy(caps.szPname, device.name.c_str(), MAXPNAMELEN - 1);
    caps.wTechnology = device.technology;
    bool synth = device.kind == Kind::Synth;
    caps.wVoices = synth ? 256 : 0;
    caps.wNotes = synth ? 256 : 0;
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
    if (device.kind == Kind::Test && device.refusals > 0) {
        Devices& d = devices();
        std::lock_guard<std::mutex> guard(d.lock);
        if (uDeviceID < d.list.size()) d.list[uDeviceID].refusals--;
        return MMSYSERR_ALLOCATED;
    }
    auto out = std::make_unique<MidiOut>();
    out->id = uDeviceID;
    out->kind = device.kind;
    if (device.kind == Kind::Port) {
        out->connection = mm::SeqOpen(device.port);
        if (!out->connection) return MMSYSERR_ALLOCATED;
    }
    if (device.kind == Kind::Synth) {
        // With no audio device the synthesizer is not made: messages are
        // taken, recorded and dropped.
        int rate = 0;
        if (mm::EnsureAudio(rate)) mm::StartSynth(rate);
    }
    uint32_t value = plat::AddHandle(plat::HandleKind::MidiOut, std::move(out));
    *phmo = plat::ToHandle<HMIDIOUT>(value);
    mm::RecordMidi(mm::MidiCall::Open, value, uDeviceID, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiOutShortMsg(HMIDIOUT hmo, DWORD dwMsg) {
    MidiOut* out = Find(hmo);
    if (!out) return MMSYSERR_INVALHANDLE;
    mm::RecordMidi(mm::MidiCall::ShortMsg, plat::HandleValue(hmo), out->id, dwMsg);
    BYTE status = dwMsg & 0xFF;
    if (status < 0x80) {
        // Running status: the data bytes come first, the status is the last one sent.
        status = out->runningStatus;
        if (!status) return MMSYSERR_NOERROR;
        dwMsg = status | ((dwMsg & 0xFFFF) << 8);
    } else if (status < 0xF0) {
        out->runningStatus = status;
    }
    if (out->kind == Kind::Synth) mm::SynthShortMsg(dwMsg);
    if (out->kind == Kind::Port) mm::SeqSend(out->connection, dwMsg);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiOutReset(HMIDIOUT hmo) {
    MidiOut* out = Find(hmo);
    if (!out) return MMSYSERR_INVALHANDLE;
    mm::RecordMidi(mm::MidiCall::Reset, plat::HandleValue(hmo), out->id, 0);
    if (out->kind == Kind::Synth) mm::SynthReset();
    if (out->kind == Kind::Port) mm::SeqReset(out->connection);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiOutClose(HMIDIOUT hmo) {
    MidiOut* out = Find(hmo);
    if (!out) return MMSYSERR_INVALHANDLE;
    mm::RecordMidi(mm::MidiCall::Close, plat::HandleValue(hmo), out->id, 0);
    plat::RemoveHandle(plat::HandleValue(hmo), plat::HandleKind::MidiOut);
    return MMSYSERR_NOERROR;
}
