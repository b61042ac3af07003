// The music manager: plays the song while the program is the active
// application, from its beginning each time it becomes active again.
#include "music/music.h"

#include "app/app.h"

#include <cstdio>
#include <cstring>

const char* const MusicFiles[1] = {"quillon.mid"};

MIDI_MANAGER MidiManager;

MIDI_FILE_NAME::MIDI_FILE_NAME() : szPath(), lpszName(nullptr) {}

MIDI_FILE_NAME::~MIDI_FILE_NAME() = default;

MIDI_MANAGER::MIDI_MANAGER() : FileNames(), bActive(0), bInitialized(0) {}

void MIDI_MANAGER::InitializeFileNames(const char* const* lpszNames, HWND hWnd) {
    LogMessage("MIDI_MANAGER::InitializeFileNames");
    char szDir[MAX_PATH];
    DWORD cchDir = GetCurrentDirectoryA(MAX_PATH, szDir);
    // The path stays empty (nothing plays) when the directory cannot be read
    // or directory, separator and name do not fit.
    char szNew[MAX_PATH] = "";
    if (cchDir > 0 && cchDir < MAX_PATH) {
        int cch = snprintf(szNew, sizeof szNew, "%s\\%s", szDir, lpszNames[0]);
        if (cch < 0 || cch >= static_cast<int>(sizeof szNew)) szNew[0] = 0;
    }
    {
        // A restart at the song's end reads szPath on the timer's thread.
        std::lock_guard<std::mutex> lock(MidiMessages.SongLock());
        FileNames[0].lpszName = lpszNames[0];
        memcpy(FileNames[0].szPath, szNew, sizeof szNew);
    }
    MidiMessages.User_Opendevice(hWnd);
    StartMusic();
}

void MIDI_MANAGER::InitializedMIDI() {
    bInitialized = 1;
}

void MIDI_MANAGER::ActivateApp(int bFlag, HWND hWnd) {
    bActive = bFlag;
    LogMessage("MIDI_MANAGER::ActivateApp %i", bFlag);
    if (bFlag == 0) {
        StopMusic();
    } else if (bInitialized == 1) {
        InitializeFileNames(MusicFiles, hWnd);
    }
}

void MIDI_MANAGER::StartMusic() {
    if (bActive && FileNames[0].szPath[0]) MidiMessages.PlayMidiFile(FileNames[0].szPath);
}

void MIDI_MANAGER::StopMusic() {
    MidiMessages.CloseDevice();
}
