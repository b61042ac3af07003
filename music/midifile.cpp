// The Standard MIDI File reader: loads the header and every track chunk and
// walks each track once, so that playback can decode the bytes unchecked.
#include "music/music.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The texts a failed load returns; shared by all loads (they never overlap).
char szTrackMessage[80];
char szFileMessage[256];

const char* const kOpenFailed = "File cannot be loaded for reading.";
const char* const kHeaderReadFailed = "Error encountered when reading the MIDI file header.";
const char* const kHeaderChunkBad = "Error encountered when reading the MIDI header chunk.";
const char* const kSmpte = "The SMPTE time codes used in this file are not supported by this program.";
const char* const kInconsistent = "Error due to inconsistent information in MIDI header chunk.";
const char* const kFormatUnsupported = "The format of this MIDI file is not supported by this program.";
const char* const kNoMemory = "Error encountered when allocating memory for this file.";
const char* const kTrackReadFailed = "Error encountered when reading track chunk.";

SHORT BigEndian16(const BYTE* p) {
    return static_cast<SHORT>((p[0] << 8) | p[1]);
}

DWORD BigEndian32(const BYTE* p) {
    return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | DWORD(p[3]);
}

// A song file longer than this is not a song for this game: it is refused as
// a damaged one is, before anything is allocated for it (a valid track of a
// gigabyte would otherwise be read whole into memory).
constexpr DWORD kMaxSongBytes = 4u << 20;

// The song file's bytes, read with one call (a song of many short tracks
// would otherwise cost two calls for each track at every reading), and the
// position in them of the next read.
struct SONG_BYTES {
    LPBYTE lpData;
    DWORD cbData;
    DWORD dwPos;
};

DWORD BytesLeft(const SONG_BYTES* lpBytes) { return lpBytes->cbData - lpBytes->dwPos; }

bool ReadExactly(SONG_BYTES* lpBytes, void* lpBuffer, DWORD cb) {
    if (cb > BytesLeft(lpBytes)) {
        lpBytes->dwPos = lpBytes->cbData;
        return false;
    }
    memcpy(lpBuffer, lpBytes->lpData + lpBytes->dwPos, cb);
    lpBytes->dwPos += cb;
    return true;
}

const char* TrackMessage(const char* lpszFormat, int nTrack, const MIDI_TRACK* lpTrack, LPBYTE lpPos) {
    snprintf(szTrackMessage, sizeof szTrackMessage, lpszFormat, nTrack, static_cast<int>(lpPos - lpTrack->lpData));
    return szTrackMessage;
}

// Passes over cb bytes; false (at the end of the data) when fewer are left.
bool Skip(LPBYTE& lpPos, LPBYTE lpEnd, LONG cb) {
    if (cb > lpEnd - lpPos) {
        lpPos = lpEnd;
        return false;
    }
    lpPos += cb;
    return true;
}

// Reads every announced track chunk into the record; null or a message.
const char* LoadTracks(SONG_BYTES* lpBytes, MIDI_FILE* lpFile) {
    for (int nTrack = 0; nTrack < lpFile->nTracks; nTrack++) {
        MIDI_TRACK* lpTrack = &lpFile->lpTracks[nTrack];
        BYTE header[8];
        if (!ReadExactly(lpBytes, header, sizeof header) || memcmp(header, "MTrk", 4) != 0) return kTrackReadFailed;
        lpTrack->dwLength = BigEndian32(header + 4);
        // A length beyond the end of the file cannot be read whole: refuse it
        // before allocating, so that a damaged length never asks for gigabytes.
        if (lpTrack->dwLength > BytesLeft(lpBytes)) return kTrackReadFailed;
        lpTrack->lpData = static_cast<LPBYTE>(calloc(lpTrack->dwLength ? lpTrack->dwLength : 1, 1));
        if (!lpTrack->lpData) return kNoMemory;
        if (!ReadExactly(lpBytes, lpTrack->lpData, lpTrack->dwLength)) return kTrackReadFailed;
        if (const char* lpszProblem = ParseMidiTrack(lpFile, lpTrack, nTrack)) {
            snprintf(szFileMessage, sizeof szFileMessage, "Error encountered in file: %s", lpszProblem);
            return szFileMessage;
        }
        if (lpTrack->nTotalTicks > lpFile->nSongTicks) lpFile->nSongTicks = lpTrack->nTotalTicks;
    }
    return nullptr;
}

// Everything after reading the file.
const char* LoadFromBytes(SONG_BYTES* lpBytes, MIDI_FILE* lpFile) {
    BYTE header[14];
    if (!ReadExactly(lpBytes, header, sizeof header)) return kHeaderReadFailed;
    if (memcmp(header, "RIFF", 4) == 0) {
        // RIFF header, form type and data chunk header are taken on trust.
        lpBytes->dwPos += BytesLeft(lpBytes) < 6 ? BytesLeft(lpBytes) : 6;
        if (!ReadExactly(lpBytes, header, sizeof header)) return kHeaderReadFailed;
    }
    if (memcmp(header, "MThd", 4) != 0 || BigEndian32(header + 4) != 6) return kHeaderChunkBad;
    lpFile->wFormat = BigEndian16(header + 8);
    lpFile->nTracks = BigEndian16(header + 10);
    lpFile->nDivision = BigEndian16(header + 12);
    if (lpFile->nDivision < 0) return kSmpte;
    lpFile->dwTempo = 500000;
    lpFile->nSongTicks = 0;
    if (lpFile->wFormat < 0 || lpFile->wFormat > 2 || (lpFile->wFormat == 0 && lpFile->nTracks != 1)) {
        return kInconsistent;
    }
    if (lpFile->wFormat == 2) return kFormatUnsupported;
    if (lpFile->nTracks < 0) return kNoMemory;  // a table of negative size cannot be had
    lpFile->lpTracks = static_cast<MIDI_TRACK*>(calloc(lpFile->nTracks ? lpFile->nTracks : 1, sizeof(MIDI_TRACK)));
    if (!lpFile->lpTracks) return kNoMemory;
    const char* lpszResult = LoadTracks(lpBytes, lpFile);
    if (lpszResult) FreeMidiFile(lpFile);
    return lpszResult;
}

}  // namespace

int ReadMidiByte(LPBYTE& lpPos, LPBYTE lpEnd) {
    if (lpPos >= lpEnd) return -1;
    return *lpPos++;
}

LONG ReadVarLen(LPBYTE& lpPos, LPBYTE lpEnd) {
    LONG nValue = 0;
    int c;
    do {
        if (lpPos >= lpEnd || nValue > 0x7FFFFF) return -1;
        c = *lpPos++;
        nValue = (nValue << 7) | (c & 0x7F);
    } while (c & 0x80);
    return nValue;
}

const char* ParseMidiTrack(MIDI_FILE*, MIDI_TRACK* lpTrack, int nTrack) {
    LPBYTE lpPos = lpTrack->lpData;
    LPBYTE lpEnd = lpTrack->lpData + lpTrack->dwLength;
    int nStatus = 0;
    lpTrack->nTotalTicks = 0;
    for (;;) {
        LONG nDelta = ReadVarLen(lpPos, lpEnd);
        if (nDelta < 0) return TrackMessage("Track %i Offset %i: Delta-time problem.", nTrack, lpTrack, lpPos);
        // Both terms are below 2^31, so the sum fits an unsigned add.
        lpTrack->nTotalTicks = static_cast<LONG>(static_cast<DWORD>(lpTrack->nTotalTicks) + static_cast<DWORD>(nDelta));
        if (lpTrack->nTotalTicks < 0) {
            return TrackMessage("Track %i Offset %i: Total ticks can't fit in integer.", nTrack, lpTrack, lpPos);
        }
        int nFirst = ReadMidiByte(lpPos, lpEnd);
        if (nFirst < 0) return TrackMessage("Track %i Offset %i: First byte problem.", nTrack, lpTrack, lpPos);
        if (nFirst == 0xFF) {
            int nType = ReadMidiByte(lpPos, lpEnd);
            if (nType < 0) {
                return TrackMessage("Track %i Offset %i: Second byte problem on meta-event.", nTrack, lpTrack, lpPos);
            }
            if (nType == 47) return nullptr;
            if (nType <= 6 || nType == 127) {
                LONG cb = ReadVarLen(lpPos, lpEnd);
                if (cb < 0) {
                    return TrackMessage("Track %i Offset %i: Variable-length problem on meta-event.", nTrack, lpTrack,
                                        lpPos);
                }
                if (!Skip(lpPos, lpEnd, cb)) {
                    return TrackMessage("Track %i Offset %i: Variable-length data on meta-event.", nTrack, lpTrack,
                                        lpPos);
                }
            } else {
                int cb = ReadMidiByte(lpPos, lpEnd);
                if (cb < 0) return TrackMessage("Track %i Offset %i: Length problem on meta-event.", nTrack, lpTrack, lpPos);
                if (!Skip(lpPos, lpEnd, cb)) {
                    return TrackMessage("Track %i Offset %i: Data problem on meta-event.", nTrack, lpTrack, lpPos);
                }
            }
            continue;
        }
        if (nFirst == 0xF0 || nFirst == 0xF7) {
            LONG cb = ReadVarLen(lpPos, lpEnd);
            if (cb < 0) {
                return TrackMessage("Track %i Offset %i: Variable-length problem on SysEx message.", nTrack, lpTrack,
                                    lpPos);
            }
            if (!Skip(lpPos, lpEnd, cb)) {
                return TrackMessage("Track %i Offset %i Variable-Length data on SysEx message.", nTrack, lpTrack, lpPos);
            }
            continue;
        }
        if (nFirst >= 0xF0) return TrackMessage("Track %i Offset %i: Incorrect first byte.", nTrack, lpTrack, lpPos);
        if (nFirst >= 0x80) {
            nStatus = nFirst;
            int nData1 = ReadMidiByte(lpPos, lpEnd);
            if (nData1 < 0 || nData1 >= 0x80) {
                return TrackMessage("Track %i Offset %i: Message first data byte problem.", nTrack, lpTrack, lpPos);
            }
        }
        if (nStatus >= 0xC0 && nStatus <= 0xDF) continue;
        int nData2 = ReadMidiByte(lpPos, lpEnd);
        if (nData2 < 0 || nData2 >= 0x80) {
            return TrackMessage("Track %i Offset %i: Message second data byte problem.", nTrack, lpTrack, lpPos);
        }
    }
}

const char* LoadMidiFile(const char* lpszFileName, MIDI_FILE* lpFile) {
    HANDLE hFile = CreateFileA(lpszFileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return kOpenFailed;
    DWORD cbFile = SetFilePointer(hFile, 0, nullptr, FILE_END);
    if (cbFile == INVALID_SET_FILE_POINTER || cbFile > kMaxSongBytes) {  // also beyond 4 GiB
        CloseHandle(hFile);
        return kTrackReadFailed;
    }
    SONG_BYTES bytes = {static_cast<LPBYTE>(malloc(cbFile ? cbFile : 1)), 0, 0};
    if (!bytes.lpData) {
        CloseHandle(hFile);
        return kNoMemory;
    }
    // One read of the whole file; a failed one leaves no bytes, so that the header cannot be read.
    if (SetFilePointer(hFile, 0, nullptr, FILE_BEGIN) != 0 ||
        !ReadFile(hFile, bytes.lpData, cbFile, &bytes.cbData, nullptr)) {
        bytes.cbData = 0;
    }
    CloseHandle(hFile);
    const char* lpszResult = LoadFromBytes(&bytes, lpFile);
    free(bytes.lpData);
    return lpszResult;
}

void FreeMidiFile(MIDI_FILE* lpFile) {
    if (!lpFile->lpTracks) return;
    for (int nTrack = 0; nTrack < lpFile->nTracks; nTrack++) {
        free(lpFile->lpTracks[nTrack].lpData);
        lpFile->lpTracks[nTrack].lpData = nullptr;
    }
    free(lpFile->lpTracks);
    lpFile->lpTracks = nullptr;
}
