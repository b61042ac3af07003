// The MIDI output device: choosing one (never an MPU-401 port when something
// else is there), opening it in a known state and closing it with the song.
#include "music/music.h"

#include "app/app.h"

#include <cstring>

MIDIMESSAGES MidiMessages;

MIDIMESSAGES::MIDIMESSAGES() : objFile(), nDeviceID(0), lpszFileName(nullptr) {}

void MIDIMESSAGES::User_Opendevice(HWND hWnd) {
    // A restart at the song's end rewrites objFile on the timer's thread.
    std::lock_guard<std::mutex> lock(mtxSong);
    LogMessage("MIDIMESSAGES::User_Opendevice objFile.hMidiOut %i",
               static_cast<int>(reinterpret_cast<INT_PTR>(objFile.hMidiOut)));
    if (objFile.hMidiOut) return;
    // A song may be playing without a device (the last open failed); its
    // timer reads hMidiOut, so it stops before the handle changes. The start
    // that follows plays it again from its beginning.
    StopPlayback(&objFile);
    objFile.hWnd = hWnd;
    SelectDevice();
    objFile.hMidiOut = OpenMidiOut(nDeviceID);
    if (!objFile.hMidiOut) nDeviceID = -2;
}

void MIDIMESSAGES::SelectDevice() {
    UINT nDevices = midiOutGetNumDevs();
    for (UINT nDevice = 0; nDevice < nDevices; nDevice++) {
        MIDIOUTCAPSA caps;
        if (midiOutGetDevCapsA(nDevice, &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
        caps.szPname[MAXPNAMELEN - 1] = 0;
        if (!strstr(caps.szPname, "401")) {
            nDeviceID = static_cast<int>(nDevice);
            return;
        }
    }
    nDeviceID = -1;  // MIDI_MAPPER
}

HMIDIOUT MIDIMESSAGES::OpenMidiOut(int nDevice) {
    HMIDIOUT hMidiOut = nullptr;
    if (midiOutOpen(&hMidiOut, static_cast<UINT>(nDevice), 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return nullptr;
    midiOutReset(hMidiOut);
    for (BYTE bChannel = 0; bChannel < 16; bChannel++) {
        SendChannelMsg(hMidiOut, 0xC0, bChannel, 0, 0);
        Sleep(10);
    }
    return hMidiOut;
}

MMRESULT MIDIMESSAGES::SendChannelMsg(HMIDIOUT hMidiOut, BYTE bStatus, BYTE bChannel, BYTE bData1, BYTE bData2) {
    DWORD dwMsg = DWORD(bStatus + bChannel) | (DWORD(bData1) << 8) | (DWORD(bData2) << 16);
    return midiOutShortMsg(hMidiOut, dwMsg);
}

void MIDIMESSAGES::CloseDevice() {
    std::lock_guard<std::mutex> lock(mtxSong);
    if (!objFile.hMidiOut) return;
    StopPlayback(&objFile);
    midiOutClose(objFile.hMidiOut);
    FreeMidiFile(&objFile);
    objFile.hMidiOut = nullptr;
}
