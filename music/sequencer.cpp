// The sequencer: a periodic multimedia timer advances every track by one
// period, sends what has become due and starts the song over at its end.
//
// The timer thread and the user-interface thread share the song. Every change
// of it (a start, a close, the restart at the song's end) happens under the
// song lock of MIDIMESSAGES. The user-interface side takes the lock and may
// then wait in timeKillEvent for a callback that is still running; so the
// callback never blocks on the lock: it tries it, and gives its restart up as
// soon as a stop is waiting for it (whoever stops it is replacing or closing
// the song anyway).
//
// A song is read from disk again no sooner than a second after its last
// reading, which only a song shorter than a second ever waits for: one that
// ends as soon as it has begun (no tracks, or a tempo so fast that it is
// over within a period or two) would otherwise be read again on every timer
// period for as long as the game runs. It stays as silent as it was; the
// restart waits on the timer's thread until the second is up or a stop comes.
#include "music/music.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>

namespace {

constexpr std::chrono::seconds kRereadAfter{1};

// When the song was last read from disk.
std::atomic<std::chrono::steady_clock::time_point> tLastRead{};

// Set while StopPlayback waits for the timer to die; a restart that waits
// for its second wakes for it (under mtxHold, so that the wake-up is not lost).
std::atomic<bool> bStopping{false};
std::mutex mtxHold;
std::condition_variable cvHold;

double Step(const MIDI_FILE* lpFile) {
    if (lpFile->dwTempo <= 0) return 0;  // a record that never loaded a song
    return static_cast<double>(lpFile->fSpeed) * 1000.0 * lpFile->uTimerPeriod * lpFile->nDivision / lpFile->dwTempo;
}

// A track whose bytes run out before its end-of-track event has ended too.
BOOL EndTrack(MIDI_TRACK* lpTrack) {
    lpTrack->bEnded = TRUE;
    return TRUE;
}

}  // namespace

void MIDIMESSAGES::PlayMidiFile(const char* lpszPath) {
    std::lock_guard<std::mutex> lock(mtxSong);
    LoadAndPlay(lpszPath);
}

void MIDIMESSAGES::RestartMidiFile() {
    {
        std::unique_lock<std::mutex> hold(mtxHold);
        if (cvHold.wait_until(hold, tLastRead.load() + kRereadAfter, [] { return bStopping.load(); })) return;
    }
    while (!mtxSong.try_lock()) {
        if (bStopping) return;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::lock_guard<std::mutex> lock(mtxSong, std::adopt_lock);
    LoadAndPlay(nullptr);
}

void MIDIMESSAGES::LoadAndPlay(const char* lpszPath) {
    MIDI_FILE objNew;
    memset(&objNew, 0, sizeof objNew);
    objNew.hWnd = objFile.hWnd;
    objNew.hMidiOut = objFile.hMidiOut;
    const char* lpszName = lpszPath ? lpszPath : lpszFileName;
    if (!lpszName) return;
    tLastRead = std::chrono::steady_clock::now();
    if (LoadMidiFile(lpszName, &objNew)) return;
    if (lpszPath) lpszFileName = lpszPath;
    StopPlayback(&objFile);
    FreeMidiFile(&objFile);
    objFile = objNew;
    objFile.fSpeed = 1.0f;
    TIMECAPS tc = {};
    timeGetDevCaps(&tc, sizeof tc);
    objFile.uTimerPeriod = tc.wPeriodMin;
    RewindMidiFile(&objFile);
    timeBeginPeriod(objFile.uTimerPeriod);
    objFile.bTimerRunning = TRUE;
    objFile.uTimerID = timeSetEvent(objFile.uTimerPeriod, 0, MidiTimerProc, reinterpret_cast<DWORD_PTR>(&objFile),
                                    TIME_PERIODIC);
}

void StopPlayback(MIDI_FILE* lpFile) {
    if (!lpFile->bTimerRunning) return;
    {
        std::lock_guard<std::mutex> hold(mtxHold);
        bStopping = true;
    }
    cvHold.notify_all();
    timeKillEvent(lpFile->uTimerID);
    bStopping = false;
    timeEndPeriod(lpFile->uTimerPeriod);
    midiOutReset(lpFile->hMidiOut);
    Sleep(10);
    lpFile->bTimerRunning = FALSE;
}

void RewindMidiFile(MIDI_FILE* lpFile) {
    lpFile->fPosition = 0;
    lpFile->dwTempo = 500000;
    for (int nTrack = 0; nTrack < lpFile->nTracks; nTrack++) {
        MIDI_TRACK* lpTrack = &lpFile->lpTracks[nTrack];
        lpTrack->lpPos = lpTrack->lpData;
        lpTrack->bDeltaPending = FALSE;
        lpTrack->bEnded = FALSE;
        lpTrack->fRemaining = 0;
    }
}

BOOL PlayMidiEvent(MIDI_FILE* lpFile, int nTrack) {
    MIDI_TRACK* lpTrack = &lpFile->lpTracks[nTrack];
    LPBYTE lpEnd = lpTrack->lpData + lpTrack->dwLength;
    int nFirst = ReadMidiByte(lpTrack->lpPos, lpEnd);
    if (nFirst < 0) return EndTrack(lpTrack);
    if (nFirst == 0xFF) {
        int nType = ReadMidiByte(lpTrack->lpPos, lpEnd);
        LONG cb = ReadVarLen(lpTrack->lpPos, lpEnd);
        if (nType == 47) return EndTrack(lpTrack);
        if (nType < 0 || cb < 0) return EndTrack(lpTrack);
        if (nType == 81) {
            if (lpEnd - lpTrack->lpPos < 3) return EndTrack(lpTrack);
            LONG dwTempo = (lpTrack->lpPos[0] << 16) | (lpTrack->lpPos[1] << 8) | lpTrack->lpPos[2];
            lpTrack->lpPos += 3;
            // A tempo of 0 would stop time with a division by zero: keep the old one.
            if (dwTempo > 0) lpFile->dwTempo = dwTempo;
        } else {
            if (cb > lpEnd - lpTrack->lpPos) return EndTrack(lpTrack);
            lpTrack->lpPos += cb;
        }
        return lpTrack->bEnded;
    }
    if (nFirst >= 0xF0) {
        LONG cb = ReadVarLen(lpTrack->lpPos, lpEnd);
        if (cb < 0 || cb > lpEnd - lpTrack->lpPos) return EndTrack(lpTrack);
        lpTrack->lpPos += cb;
        return lpTrack->bEnded;
    }
    int nData1 = nFirst;
    if (nFirst >= 0x80) {
        lpTrack->bStatus = static_cast<BYTE>(nFirst);
        nData1 = ReadMidiByte(lpTrack->lpPos, lpEnd);
        if (nData1 < 0) return EndTrack(lpTrack);
    }
    int nData2 = 0;
    if (lpTrack->bStatus < 0xC0 || lpTrack->bStatus > 0xDF) {
        nData2 = ReadMidiByte(lpTrack->lpPos, lpEnd);
        if (nData2 < 0) return EndTrack(lpTrack);
    }
    // Data bytes before the track's first status byte have no message to
    // belong to; they are passed over.
    if (lpTrack->bStatus) {
        midiOutShortMsg(lpFile->hMidiOut, DWORD(lpTrack->bStatus) | (DWORD(nData1) << 8) | (DWORD(nData2) << 16));
    }
    return lpTrack->bEnded;
}

int PlayMidiPeriod(MIDI_FILE* lpFile) {
    int nActive = 0;
    for (int nTrack = 0; nTrack < lpFile->nTracks; nTrack++) {
        MIDI_TRACK* lpTrack = &lpFile->lpTracks[nTrack];
        if (lpTrack->bEnded) continue;
        nActive++;
        LPBYTE lpEnd = lpTrack->lpData + lpTrack->dwLength;
        if (!lpTrack->bDeltaPending) {
            LONG nDelta = ReadVarLen(lpTrack->lpPos, lpEnd);
            if (nDelta < 0) {
                EndTrack(lpTrack);
                nActive--;
                continue;
            }
            lpTrack->fRemaining = static_cast<FLOAT>(nDelta);
            lpTrack->bDeltaPending = TRUE;
        } else {
            lpTrack->fRemaining = static_cast<FLOAT>(lpTrack->fRemaining - Step(lpFile));
        }
        while (lpTrack->fRemaining <= 0) {
            if (PlayMidiEvent(lpFile, nTrack)) {
                nActive--;
                break;
            }
            LONG nDelta = ReadVarLen(lpTrack->lpPos, lpEnd);
            if (nDelta < 0) {
                EndTrack(lpTrack);
                nActive--;
                break;
            }
            lpTrack->fRemaining = static_cast<FLOAT>(static_cast<double>(lpTrack->fRemaining) + nDelta);
        }
    }
    lpFile->fPosition = static_cast<FLOAT>(lpFile->fPosition + Step(lpFile));
    return nActive;
}

void CALLBACK MidiTimerProc(UINT uTimerID, UINT, DWORD_PTR dwUser, DWORD_PTR, DWORD_PTR) {
    if (PlayMidiPeriod(reinterpret_cast<MIDI_FILE*>(dwUser)) > 0) return;
    timeKillEvent(uTimerID);
    MidiMessages.RestartMidiFile();
}
