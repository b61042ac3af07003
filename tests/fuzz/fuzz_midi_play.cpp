// Every song the reader accepts, played to its end period by period, without
// a timer and at a great speed, so that the sequencer decodes every byte it
// reaches. The output device is a stand-in that only checks what it is sent.
#include "fuzz_support.h"
#include "music/music.h"

#include <cstdlib>
#include <cstring>

namespace {

// Enough periods for any accepted song at this speed, unless it stands still
// (a division of 0) or its deltas are huge.
constexpr int kMaxPeriods = 1 << 15;

}  // namespace

int LogMessage(const char*, ...) {
    return 1;
}

MMRESULT WINAPI midiOutShortMsg(HMIDIOUT, DWORD dwMsg) {
    if (!(dwMsg & 0x80)) abort();  // only messages with a status byte are sent
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI midiOutReset(HMIDIOUT) { return MMSYSERR_NOERROR; }
MMRESULT WINAPI midiOutClose(HMIDIOUT) { return MMSYSERR_NOERROR; }
MMRESULT WINAPI midiOutOpen(LPHMIDIOUT, UINT, DWORD_PTR, DWORD_PTR, DWORD) { return MMSYSERR_ERROR; }
UINT WINAPI midiOutGetNumDevs(void) { return 0; }
MMRESULT WINAPI midiOutGetDevCapsA(UINT_PTR, LPMIDIOUTCAPSA, UINT) { return MMSYSERR_ERROR; }
MMRESULT WINAPI timeGetDevCaps(LPTIMECAPS, UINT) { return TIMERR_NOCANDO; }
MMRESULT WINAPI timeBeginPeriod(UINT) { return TIMERR_NOCANDO; }
MMRESULT WINAPI timeEndPeriod(UINT) { return TIMERR_NOCANDO; }
MMRESULT WINAPI timeSetEvent(UINT, UINT, LPTIMECALLBACK, DWORD_PTR, UINT) { return 0; }
MMRESULT WINAPI timeKillEvent(UINT) { return MMSYSERR_INVALPARAM; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MIDI_FILE file;
    memset(&file, 0, sizeof file);
    if (LoadMidiFile(fuzz::AsFile(data, size).c_str(), &file)) return 0;
    file.fSpeed = 1e6f;
    file.uTimerPeriod = 1;
    RewindMidiFile(&file);
    for (int n = 0; n < kMaxPeriods && PlayMidiPeriod(&file) > 0; n++) {
    }
    for (int nTrack = 0; nTrack < file.nTracks; nTrack++) {
        const MIDI_TRACK& track = file.lpTracks[nTrack];
        if (track.lpPos < track.lpData || track.lpPos > track.lpData + track.dwLength) abort();
    }
    FreeMidiFile(&file);
    return 0;
}
