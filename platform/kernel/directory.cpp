// The current directory, reported with "/" separators as the system gives it.

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <string>
#include <vector>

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

// The name joined to the current folder when it is relative, with "." and
// ".." taken away as names, not looked up.
DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart) {
    std::string path = plat::HostPath(lpFileName);
    if (path.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (path[0] != '/') {
        char folder[4096];
        DWORD n = GetCurrentDirectoryA(sizeof folder, folder);
        if (n == 0 || n >= sizeof folder) return 0;
        std::string joined(folder, n);
        joined += '/';
        joined += path;
        path.swap(joined);
    }
    std::vector<std::string> names;
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string name = path.substr(start, end - start);
        if (name == "..") {
            if (!names.empty()) names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        start = end + 1;
    }
    std::string full;
    for (const std::string& name : names) {
        full += '/';
        full += name;
    }
    if (full.empty()) full.push_back('/');
    if (!lpBuffer || full.size() >= nBufferLength) return static_cast<DWORD>(full.size() + 1);
    std::memcpy(lpBuffer, full.c_str(), full.size() + 1);
    if (lpFilePart) *lpFilePart = lpBuffer + full.find_last_of('/') + 1;
    return static_cast<DWORD>(full.size());
}
