// Background music: the Standard MIDI File reader, the MIDI output device,
// the timer-driven sequencer and the manager that follows activation.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <mutex>

// ---- The song and its playback state ----

// One track chunk: its bytes as stored in the file, and where the sequencer
// stands in them.
struct MIDI_TRACK {
    DWORD dwLength;       // data bytes in the chunk
    LPBYTE lpData;        // the chunk's event bytes, owned
    LPBYTE lpPos;         // the sequencer's read position
    BYTE bStatus;         // the sequencer's running status
    BOOL bDeltaPending;   // fRemaining holds the wait before the event at lpPos
    BOOL bEnded;          // the end-of-track event has been played
    FLOAT fRemaining;     // ticks left before the event at lpPos is due
    LONG nTotalTicks;     // sum of the track's delta-times up to its end
};

struct MIDI_FILE {
    HWND hWnd;
    HMIDIOUT hMidiOut;    // the open output device; null while closed
    SHORT wFormat;
    SHORT nTracks;
    SHORT nDivision;      // ticks per quarter note
    LONG dwTempo;         // microseconds per quarter note
    MIDI_TRACK* lpTracks; // nTracks records, owned; null when nothing is loaded
    UINT uTimerPeriod;    // milliseconds
    BOOL bTimerRunning;   // a playback timer and a timer period are active
    UINT uTimerID;
    LONG nSongTicks;      // the longest track's length in ticks
    FLOAT fPosition;      // ticks played since the last rewind
    FLOAT fSpeed;
};

// Loads a Standard MIDI File (format 0 or 1, plain or RIFF-wrapped) into a
// zero-filled record. Null on success, otherwise an English message that
// stays valid until the next load.
const char* LoadMidiFile(const char* lpszFileName, MIDI_FILE* lpFile);

// Releases the tracks; harmless on a record that holds nothing.
void FreeMidiFile(MIDI_FILE* lpFile);

// Walks one loaded track to prove it well formed and to count its ticks.
const char* ParseMidiTrack(MIDI_FILE* lpFile, MIDI_TRACK* lpTrack, int nTrack);

// One variable-length number at lpPos, which it advances; -1 when the data
// ends first or the number is too large.
LONG ReadVarLen(LPBYTE& lpPos, LPBYTE lpEnd);

// One byte at lpPos, which it advances; -1 at the end of the data.
int ReadMidiByte(LPBYTE& lpPos, LPBYTE lpEnd);

// ---- The sequencer ----

void StopPlayback(MIDI_FILE* lpFile);
void RewindMidiFile(MIDI_FILE* lpFile);

// Advances every track by one timer period and sends what has become due;
// the number of tracks still playing.
int PlayMidiPeriod(MIDI_FILE* lpFile);

// Decodes and acts on the event at the track's read position; whether the
// track has ended.
BOOL PlayMidiEvent(MIDI_FILE* lpFile, int nTrack);

void CALLBACK MidiTimerProc(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2);

// ---- The output device and the song ----

class MIDIMESSAGES {
public:
    MIDI_FILE objFile;
    int nDeviceID;
    const char* lpszFileName;  // the song last started; text owned by the manager

    MIDIMESSAGES();

    void User_Opendevice(HWND hWnd);
    void SelectDevice();
    HMIDIOUT OpenMidiOut(int nDevice);
    MMRESULT SendChannelMsg(HMIDIOUT hMidiOut, BYTE bStatus, BYTE bChannel, BYTE bData1, BYTE bData2);
    void CloseDevice();

    // Loads the song (null: the one last started) and plays it from its
    // beginning, replacing whatever plays.
    void PlayMidiFile(const char* lpszPath);

    // The start again at the end of a song, on the timer's thread.
    void RestartMidiFile();

    // Held by every change of the song, the device or the song's path text.
    std::mutex& SongLock() { return mtxSong; }

private:
    void LoadAndPlay(const char* lpszPath);

    std::mutex mtxSong;
};

extern MIDIMESSAGES MidiMessages;

// ---- The music manager ----

class MIDI_FILE_NAME {
public:
    char szPath[MAX_PATH];   // "<current directory>\<name>"; empty when unusable
    const char* lpszName;    // the bare name, not owned

    MIDI_FILE_NAME();
    virtual ~MIDI_FILE_NAME();
};

class MIDI_MANAGER {
public:
    MIDI_FILE_NAME FileNames[1];
    int bActive;
    int bInitialized;

    MIDI_MANAGER();

    void InitializeFileNames(const char* const* lpszNames, HWND hWnd);
    void InitializedMIDI();
    void ActivateApp(int bFlag, HWND hWnd);
    void StartMusic();
    void StopMusic();
};

extern MIDI_MANAGER MidiManager;
extern const char* const MusicFiles[1];
