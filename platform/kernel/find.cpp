// Listing a folder: FindFirstFileA, FindNextFileA and FindClose. The pattern
// is a folder and a name with the wildcards "*" (any run of characters) and
// "?" (one character), matched without regard to letter case, as the system
// does.
#include <windows.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "kernel/errors.h"
#include "kernel/handles.h"

namespace {

struct Search : plat::HandleObject {
    Search(DIR* d, std::string f, std::string p) : dir(d), folder(std::move(f)), pattern(std::move(p)) {}
    ~Search() override { closedir(dir); }
    DIR* const dir;
    const std::string folder;   // "" for the current folder, else ending in "/"
    const std::string pattern;
};

bool Matches(const char* pattern, const char* name) {
    if (!*pattern) return !*name;
    if (*pattern == '*') return Matches(pattern + 1, name) || (*name && Matches(pattern, name + 1));
    if (!*name) return false;
    if (*pattern != '?' && std::tolower((unsigned char)*pattern) != std::tolower((unsigned char)*name)) return false;
    return Matches(pattern + 1, name + 1);
}

// Windows FILETIME counts 100 ns steps from 1601.
FILETIME FileTime(const timespec& ts) {
    unsigned long long t = (static_cast<unsigned long long>(ts.tv_sec) + 11644473600ULL) * 10000000ULL +
                           static_cast<unsigned long long>(ts.tv_nsec) / 100;
    return {static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

// A link is reported as itself (a reparse point), not as what it names; what
// the system has no name for (FIFOs, sockets, devices) as a device.
void Describe(const Search& s, const char* name, WIN32_FIND_DATAA& data) {
    std::memset(&data, 0, sizeof data);
    std::strncpy(data.cFileName, name, sizeof data.cFileName - 1);
    struct stat st;
    if (::lstat((s.folder + name).c_str(), &st) != 0) {
        data.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
        return;
    }
    if (S_ISDIR(st.st_mode)) data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    else if (S_ISLNK(st.st_mode)) data.dwFileAttributes = FILE_ATTRIBUTE_REPARSE_POINT;
    else if (!S_ISREG(st.st_mode)) data.dwFileAttributes = FILE_ATTRIBUTE_DEVICE;
    else data.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    data.ftCreationTime = FileTime(st.st_ctim);
    data.ftLastAccessTime = FileTime(st.st_atim);
    data.ftLastWriteTime = FileTime(st.st_mtim);
    data.nFileSizeHigh = static_cast<DWORD>(static_cast<unsigned long long>(st.st_size) >> 32);
    data.nFileSizeLow = static_cast<DWORD>(st.st_size);
}

// The next matching entry; false with ERROR_NO_MORE_FILES at the end.
bool Next(Search& s, WIN32_FIND_DATAA& data) {
    while (dirent* e = readdir(s.dir)) {
        if (std::strlen(e->d_name) >= sizeof data.cFileName || !Matches(s.pattern.c_str(), e->d_name)) continue;
        Describe(s, e->d_name, data);
        return true;
    }
    SetLastError(ERROR_NO_MORE_FILES);
    return false;
}

}  // namespace

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
    if (!lpFileName || !lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string path = plat::HostPath(lpFileName);
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : plat::ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_unique<Search>(dir, folder, pattern);
    if (!Next(*search, *lpFindFileData)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    uint32_t value = plat::AddHandle(plat::HandleKind::FileSearch, std::move(search));
    return plat::ToHandle<HANDLE>(value);
}

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
    Search* s = plat::Find<Search>(hFindFile, plat::HandleKind::FileSearch);
    if (!s || !lpFindFileData) {
        SetLastError(s ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return Next(*s, *lpFindFileData);
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
    if (!plat::RemoveHandle(plat::HandleValue(hFindFile), plat::HandleKind::FileSearch)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
