/*
 * Keeps a last-error code for each thread and supplies the values that go into it. The two errno
 * mappings only return a code; the caller passes it to SetLastError. Paths go through HostPath
 * first, because PathErrorFromErrno splits them at "/" alone. FormatMessageA works from the id it
 * is given, not from the stored code, and sets that code only when it fails.
 */
#include "kernel/errors.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

}  // namespace

DWORD WINAPI GetLastError(void) { return lastError; }

void WINAPI SetLastError(DWORD dwErrCode) { lastError = dwErrCode; }

namespace plat {

DWORD ErrorFromErrno(int err) {
    switch (err) {
        case 0: return ERROR_SUCCESS;
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return ERROR_ACCESS_DENIED;
        // OpenByName tests for EEXIST before it calls here, so a failed open reports
        // ERROR_FILE_EXISTS instead.
        case EEXIST: return ERROR_ALREADY_EXISTS;
        case EBADF: return ERROR_INVALID_HANDLE;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EMFILE:
        case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
        case ENOSPC:
        case EDQUOT: return ERROR_DISK_FULL;
        case EFBIG: return ERROR_FILE_TOO_LARGE;  // a limit on file sizes (RLIMIT_FSIZE), not a full disk
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case EXDEV: return ERROR_NOT_SAME_DEVICE;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        case EAGAIN: return ERROR_SHARING_VIOLATION;
        default: return ERROR_GEN_FAILURE;
    }
}

DWORD PathErrorFromErrno(int err, const std::string& path) {
    // Only ENOENT is ambiguous: the name itself or a folder on the way to it may be missing.
    if (err != ENOENT) return ErrorFromErrno(err);
    size_t slash = path.find_last_of('/');
    // A bare name lies in the current folder, so only the file can be missing.
    if (slash == std::string::npos) return path.empty() ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    // For "/a.txt" the part before the slash is empty, hence the explicit root; "dir/sub/a.txt"
    // gives "dir/sub".
    std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st;
    // This stat may overwrite errno, so the original value has to arrive as the err argument.
    bool folderExists = ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return folderExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

std::string HostPath(LPCSTR path) {
    // A null path becomes an empty string.
    std::string p = path ? path : "";
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

}  // namespace plat

// The system's words for the errors a program may show to its user.
DWORD WINAPI FormatMessageA(DWORD flags, LPCVOID, DWORD id, DWORD, LPSTR buffer, DWORD size, void*) {
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* text;
    switch (id) {
        case ERROR_SUCCESS: text = "The operation completed successfully."; break;
        case ERROR_FILE_NOT_FOUND: text = "The file cannot be found."; break;
        case ERROR_PATH_NOT_FOUND: text = "The folder cannot be found."; break;
        case ERROR_ACCESS_DENIED: text = "There is no permission to do that there."; break;
        case ERROR_NOT_ENOUGH_MEMORY: text = "There is not enough memory."; break;
        case ERROR_NOT_READY: text = "The printer is stopped or does not take new pages."; break;
        case ERROR_PRINT_CANCELLED: text = "The print was cancelled."; break;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: text = "A file of that name is already there."; break;
        case ERROR_DISK_FULL: text = "There is not enough room on the disk."; break;
        case ERROR_FILENAME_EXCED_RANGE: text = "The file name is too long."; break;
        case ERROR_FILE_TOO_LARGE: text = "The file would be larger than this system allows."; break;
        case ERROR_SERVICE_NOT_ACTIVE: text = "The printing service of this computer (CUPS) does not answer."; break;
        case ERROR_INVALID_PRINTER_NAME: text = "The printer is no longer there."; break;
        // Unlisted ids still get a sentence, so a return of 0 means failure.
        default: text = "Something went wrong in the system."; break;
    }
    size_t n = std::strlen(text);
    // The closing zero needs room too: "The print was cancelled." has 24 characters and needs a
    // size of 25. Text that does not fit is not cut; the buffer stays untouched.
    if (n + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text, n + 1);
    return static_cast<DWORD>(n);
}
