// The printing method, kept in "printer.dta" as 4 little-endian bytes. A
// longer file is accepted; only its first 4 bytes are read or rewritten.
#include "screens/dialogs.h"

#include "page/page.h"

int nPrintOption = PRINT_DEFAULT;

namespace {

constexpr const char* kPrintOptionFile = "printer.dta";

// The file, or HFILE_ERROR when it cannot be read or is no plain file.
HFILE OpenOptionFile() {
    HFILE hFile = _lopen(kPrintOptionFile, OF_READ | OF_SHARE_DENY_WRITE);
    if (hFile != HFILE_ERROR && !IsPlainFile(hFile)) {
        _lclose(hFile);
        SetLastError(ERROR_ACCESS_DENIED);
        return HFILE_ERROR;
    }
    return hFile;
}

// Writes the option and, after it, what the old file held past its first
// 4 bytes (hfOld may be HFILE_ERROR: there is none).
void WriteOption(HFILE hfOld) {
    const DWORD dw = static_cast<DWORD>(nPrintOption);
    const BYTE abBytes[4] = {static_cast<BYTE>(dw & 0xFF), static_cast<BYTE>((dw >> 8) & 0xFF),
                             static_cast<BYTE>((dw >> 16) & 0xFF), static_cast<BYTE>((dw >> 24) & 0xFF)};
    const FILE_PART part = {abBytes, sizeof abBytes};
    if (hfOld != HFILE_ERROR && _llseek(hfOld, sizeof abBytes, FILE_BEGIN) == HFILE_ERROR) return;
    SaveFileWhole(kPrintOptionFile, &part, 1, hfOld);
}

}  // namespace

void ReadPrintOption() {
    RemoveLeftoverSaves(kPrintOptionFile);
    nPrintOption = PRINT_DEFAULT;
    HFILE hFile = OpenOptionFile();
    if (hFile == HFILE_ERROR) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND) WriteOption(HFILE_ERROR);  // created when missing
        return;
    }
    // A short file fills only the low-order bytes it holds.
    BYTE abBytes[4] = {};
    const UINT cbRead = _lread(hFile, abBytes, sizeof abBytes);
    if (cbRead != static_cast<UINT>(HFILE_ERROR)) {
        nPrintOption = static_cast<int>(abBytes[0] | (DWORD(abBytes[1]) << 8) |
                                        (DWORD(abBytes[2]) << 16) | (DWORD(abBytes[3]) << 24));
    }
    _lclose(hFile);
}

void WritePrintOption() {
    HFILE hFile = OpenOptionFile();
    WriteOption(hFile);
    if (hFile != HFILE_ERROR) _lclose(hFile);
}
