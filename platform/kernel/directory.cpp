// The current directory, reported with "/" separators as the system gives it.

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "kernel/errors.h"

DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) {
        SetLastError(plat::ErrorFromErrno(errno));
        return 0;
    }
    // The program joins names with a backslash, so a folder whose own name
    // holds one could not be named: the system's name for the current folder
    // stands in for it.
    const char* reported = std::strchr(cwd, '\\') ? "/proc/self/cwd" : cwd;
    size_t length = std::strlen(reported);
    DWORD result;
    if (lpBuffer && length < nBufferLength) {
        std::memcpy(lpBuffer, reported, length + 1);
        result = static_cast<DWORD>(length);
    } else {
        result = static_cast<DWORD>(length + 1);  // the size needed, zero included; nothing written
    }
    std::free(cwd);
    return result;
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName) {
    std::string path = plat::HostPath(lpPathName);
    if (chdir(path.c_str()) != 0) {
        SetLastError(plat::PathErrorFromErrno(errno, path));
        return FALSE;
    }
    return TRUE;
}
