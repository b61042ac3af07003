// Data files on disk (the pages and printer.dta): written whole or not at
// all, and opened only when they are plain files.
//
// A save goes to a temporary file of its own beside the old one, created
// new (never an existing file, never through a link), flushed, and then put
// in the old file's place in one step, keeping its permissions. A save that
// is cut off leaves the old file whole and a temporary file, which the next
// start removes.
#include "page/page.h"

#include <cstdio>

namespace {

// "<name>.<8 hex digits>.new"; the digits differ from one save to the next
// and between running copies.
constexpr const char* kTempFormat = "%s.%08lx.new";
constexpr const char* kTempPattern = "%s.\?\?\?\?\?\?\?\?.new";
constexpr int kTempAttempts = 64;

BOOL WriteAll(HANDLE hFile, const void* lpData, DWORD cbData) {
    DWORD cbWritten = 0;
    return WriteFile(hFile, lpData, cbData, &cbWritten, nullptr) && cbWritten == cbData;
}

// Copies what is left of hfFrom after its current position.
BOOL CopyRest(HFILE hfFrom, HANDLE hTo) {
    BYTE abChunk[4096];
    for (;;) {
        UINT cbRead = _lread(hfFrom, abChunk, sizeof abChunk);
        if (cbRead == (UINT)HFILE_ERROR) return FALSE;
        if (cbRead == 0) return TRUE;
        if (!WriteAll(hTo, abChunk, cbRead)) return FALSE;
    }
}

// Creates a new temporary file beside lpszName; its name goes to szTemp.
HANDLE CreateTempFile(LPCSTR lpszName, char (&szTemp)[MAX_PATH]) {
    static DWORD dwSerial;
    for (int i = 0; i < kTempAttempts; ++i) {
        DWORD dwUnique = (GetCurrentProcessId() << 16) ^ (GetTickCount() & 0xFFFF0000) ^ (++dwSerial & 0xFFFF);
        if (snprintf(szTemp, sizeof szTemp, kTempFormat, lpszName, (unsigned long)dwUnique) >= (int)sizeof szTemp) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return INVALID_HANDLE_VALUE;
        }
        HANDLE hFile = CreateFileA(szTemp, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hFile != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return hFile;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

BOOL SaveFileWhole(LPCSTR lpszName, const FILE_PART* lpParts, int nParts, HFILE hfRest) {
    char szTemp[MAX_PATH];
    HANDLE hFile = CreateTempFile(lpszName, szTemp);
    if (hFile == INVALID_HANDLE_VALUE) return FALSE;
    BOOL bOk = TRUE;
    for (int i = 0; i < nParts && bOk; ++i) bOk = WriteAll(hFile, lpParts[i].lpData, lpParts[i].cbData);
    if (bOk && hfRest != HFILE_ERROR) bOk = CopyRest(hfRest, hFile);
    if (bOk) bOk = FlushFileBuffers(hFile);  // the data is on the disk before its name is
    DWORD dwError = GetLastError();
    if (!CloseHandle(hFile)) bOk = FALSE;
    if (bOk) {
        // Full paths: some implementations refuse to replace a bare name.
        char szFullName[MAX_PATH], szFullTemp[MAX_PATH];
        DWORD cchName = GetFullPathNameA(lpszName, MAX_PATH, szFullName, nullptr);
        DWORD cchTemp = GetFullPathNameA(szTemp, MAX_PATH, szFullTemp, nullptr);
        BOOL bFull = cchName > 0 && cchName < MAX_PATH && cchTemp > 0 && cchTemp < MAX_PATH;
        bOk = ReplaceFileA(bFull ? szFullName : lpszName, bFull ? szFullTemp : szTemp, nullptr,
                           REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
        if (!bOk && GetLastError() == ERROR_FILE_NOT_FOUND)  // a first save
            bOk = MoveFileExA(szTemp, lpszName, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        dwError = GetLastError();
    }
    if (!bOk) {
        DeleteFileA(szTemp);
        SetLastError(dwError);
    }
    return bOk;
}

void RemoveLeftoverSaves(LPCSTR lpszName) {
    char szPattern[MAX_PATH];
    if (snprintf(szPattern, sizeof szPattern, kTempPattern, lpszName) >= (int)sizeof szPattern) return;
    WIN32_FIND_DATAA fd;
    HANDLE hFind = FindFirstFileA(szPattern, &fd);
    if (hFind == INVALID_HANDLE_VALUE) return;
    do {
        // Only plain files: a folder, a link or a device of that name is not ours.
        if (fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
            continue;
        DeleteFileA(fd.cFileName);
    } while (FindNextFileA(hFind, &fd));
    FindClose(hFind);
}

BOOL IsPlainFile(HFILE hf) {
    return GetFileType((HANDLE)(INT_PTR)hf) == FILE_TYPE_DISK;
}
