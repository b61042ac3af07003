// The printing method, kept in "printer.dta" as 4 little-endian bytes. A
// longer file is accepted; only its first 4 bytes are read or rewritten.
#include "screens/dialogs.h"

int nPrintOption = PRINT_DEFAULT;

namespace {

constexpr const char* kPrintOptionFile = "printer.dta";

HFILE OpenOptionFile() {
    return _lopen(kPrintOptionFile, OF_READWRITE | OF_SHARE_DENY_WRITE);
}

void WriteOption(HFILE hFile) {
    const DWORD dw = static_cast<DWORD>(nPrintOption);
    const char abBytes[4] = {static_cast<char>(dw & 0xFF), static_cast<char>((dw >> 8) & 0xFF),
                             static_cast<char>((dw >> 16) & 0xFF),
                             static_cast<char>((dw >> 24) & 0xFF)};
    _llseek(hFile, 0, FILE_BEGIN);
    _lwrite(hFile, abBytes, sizeof abBytes);
}

}  // namespace

void ReadPrintOption() {
    nPrintOption = PRINT_DEFAULT;
    HFILE hFile = OpenOptionFile();
    if (hFile == HFILE_ERROR) {
        hFile = _lcreat(kPrintOptionFile, 0);
        if (hFile == HFILE_ERROR)
            return;
        WriteOption(hFile);
    }
    // A short file fills only the low-order bytes it holds.
    BYTE abBytes[4] = {};
    _llseek(hFile, 0, FILE_BEGIN);
    const UINT cbRead = _lread(hFile, abBytes, sizeof abBytes);
    if (cbRead != static_cast<UINT>(HFILE_ERROR)) {
        nPrintOption = static_cast<int>(abBytes[0] | (DWORD(abBytes[1]) << 8) |
                                        (DWORD(abBytes[2]) << 16) | (DWORD(abBytes[3]) << 24));
    }
    _lclose(hFile);
}

void WritePrintOption() {
    HFILE hFile = OpenOptionFile();
    if (hFile == HFILE_ERROR)
        hFile = _lcreat(kPrintOptionFile, 0);
    if (hFile == HFILE_ERROR)
        return;
    WriteOption(hFile);
    _lclose(hFile);
}
