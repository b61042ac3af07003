// Handle-based file access: the _l* functions and CreateFileA/ReadFile/...
// share one table of open files, so an HFILE is also a file HANDLE. Values
// are small (1..kMaxFiles), below every value of the handle table.
//
// Share modes hold between handles and between processes: a handle keeps a
// shared open-file-description lock on one byte, far beyond any data, for
// each access it has (read, write) and each access it denies others. An open
// first takes its own locks and then looks for the opposite locks of other
// handles, so of two opens that race, at least one sees the other. Where the
// file system has no such locks, files open without share checks.
//
// A write-protected session (WriteProtectFiles) refuses every call that
// would change a file, before it reaches the system.

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "kernel/errors.h"
#include "kernel/files.h"
#include "kernel/mutex.h"

namespace {

constexpr uintptr_t kMaxFiles = 0xFFFF;

std::atomic<bool> writeProtected{false};

// False, with the last error set, when the session takes no writes.
bool WritesAllowed() {
    if (!writeProtected.load()) return true;
    SetLastError(ERROR_WRITE_PROTECT);
    return false;
}

struct Access {
    bool read, write;
};

struct OpenFile {
    OpenFile(int descriptor, Access granted) : fd(descriptor), access(granted) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() { ::close(fd); }  // also drops the share locks
    const int fd;
    const Access access;
};

struct FileTable {
    std::mutex lock;
    std::vector<std::shared_ptr<OpenFile>> slots;  // value = index + 1
};

FileTable& Files() {
    static FileTable* t = new FileTable;  // never destroyed: files may be closed during static destruction
    return *t;
}

uintptr_t AddFile(std::shared_ptr<OpenFile> file) {
    FileTable& t = Files();
    std::lock_guard<std::mutex> guard(t.lock);
    size_t i = 0;
    while (i < t.slots.size() && t.slots[i]) ++i;
    if (i >= kMaxFiles) return 0;
    if (i == t.slots.size()) t.slots.emplace_back();
    t.slots[i] = std::move(file);
    return i + 1;
}

uintptr_t ValueOf(HANDLE h) { return reinterpret_cast<uintptr_t>(h); }
uintptr_t ValueOf(HFILE h) { return h > 0 ? static_cast<uintptr_t>(h) : 0; }

// The table's slot of a live file (the table locked by the caller), or null.
std::shared_ptr<OpenFile>* SlotOf(FileTable& t, uintptr_t value) {
    if (value == 0 || value > t.slots.size() || !t.slots[value - 1]) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &t.slots[value - 1];
}

std::shared_ptr<OpenFile> FindFile(uintptr_t value) {
    FileTable& t = Files();
    std::lock_guard<std::mutex> guard(t.lock);
    std::shared_ptr<OpenFile>* slot = SlotOf(t, value);
    return slot ? *slot : nullptr;
}

bool CloseFile(uintptr_t value) {
    std::shared_ptr<OpenFile> doomed;  // outlives the lock; a ReadFile still running keeps the file open
    FileTable& t = Files();
    std::lock_guard<std::mutex> guard(t.lock);
    std::shared_ptr<OpenFile>* slot = SlotOf(t, value);
    if (!slot) return false;
    doomed = std::move(*slot);
    return true;
}

// ---- Share modes ----

constexpr off_t kShareBytes = static_cast<off_t>(1) << 62;
enum ShareByte { kReading, kWriting, kDenyingRead, kDenyingWrite };

flock ShareByteLock(ShareByte which, short type) {
    flock fl{};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = kShareBytes + which;
    fl.l_len = 1;
    return fl;
}

// False when the file system keeps no such locks (or the descriptor cannot take them).
bool HoldShareByte(int fd, ShareByte which) {
    flock fl = ShareByteLock(which, F_RDLCK);
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool OthersHold(int fd, ShareByte which) {
    flock fl = ShareByteLock(which, F_WRLCK);
    return fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

// False on a sharing violation.
bool ClaimShare(int fd, Access access, Access shared) {
    struct Claim {
        bool wanted;
        ShareByte mine, conflicting;
    };
    const Claim claims[] = {
        {access.read, kReading, kDenyingRead},
        {access.write, kWriting, kDenyingWrite},
        {!shared.read, kDenyingRead, kReading},
        {!shared.write, kDenyingWrite, kWriting},
    };
    for (const Claim& c : claims)
        if (c.wanted && !HoldShareByte(fd, c.mine)) return true;  // no locks here: no share checks
    for (const Claim& c : claims)
        if (c.wanted && OthersHold(fd, c.conflicting)) return false;
    return true;
}

// ---- Opening ----

enum class Disposition { OpenExisting, CreateNew, OpenOrCreate };

struct OpenRequest {
    Access access;
    Access shared;
    Disposition disposition;
    bool truncate;
};

// Write access opens read-write where allowed, so that the share locks can be
// taken. Nothing waits in open: a FIFO opens at once (and stays non-blocking;
// GetFileType tells it from a file), a regular file is then made blocking.
int OpenDescriptor(const std::string& path, Access access, int createFlags) {
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | createFlags;
    int fd;
    if (!access.write) {
        fd = ::open(path.c_str(), flags | O_RDONLY, 0666);
    } else {
        fd = ::open(path.c_str(), flags | O_RDWR, 0666);
        if (fd < 0 && errno == EACCES && !access.read) fd = ::open(path.c_str(), flags | O_WRONLY, 0666);
    }
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The folder part of a host path ("." for a bare name).
std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a rename in the folder of path survive a power cut.
void FlushFolderOf(const std::string& path) {
    int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    fsync(dir);
    ::close(dir);
}

// The new file's value, or 0 with the last error set. existed tells whether
// the file was there before.
uintptr_t OpenByName(LPCSTR name, const OpenRequest& req, bool& existed) {
    std::string path = plat::HostPath(name);
    existed = true;
    bool changes = req.access.write || req.truncate || req.disposition != Disposition::OpenExisting;
    if (changes && !WritesAllowed()) return 0;
    int fd = -1;
    switch (req.disposition) {
        case Disposition::OpenExisting:
            fd = OpenDescriptor(path, req.access, 0);
            break;
        case Disposition::CreateNew:  // never an existing file, never through a link
            fd = OpenDescriptor(path, req.access, O_CREAT | O_EXCL | O_NOFOLLOW);
            existed = fd < 0 && errno == EEXIST;
            break;
        case Disposition::OpenOrCreate:
            // Try both ways a few times in case another process creates or deletes it in between.
            for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
                fd = OpenDescriptor(path, req.access, O_CREAT | O_EXCL);
                existed = fd < 0 && errno == EEXIST;
                if (existed) fd = OpenDescriptor(path, req.access, 0);
                if (fd < 0 && errno != ENOENT) break;
            }
            break;
    }
    if (fd < 0) {
        SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : plat::PathErrorFromErrno(errno, path));
        return 0;
    }
    auto file = std::make_shared<OpenFile>(fd, req.access);
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    if (!ClaimShare(fd, req.access, req.shared)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return 0;
    }
    // Only now, with the share checked, may an existing file lose its contents.
    if (req.truncate && ftruncate(fd, 0) != 0) {
        SetLastError(plat::ErrorFromErrno(errno));
        return 0;
    }
    uintptr_t value = AddFile(std::move(file));
    if (!value) SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return value;
}

// ---- Reading, writing, seeking ----

// Reads until count bytes or the end of the file; -1 on an error.
long long ReadAll(OpenFile& f, void* buffer, size_t count) {
    if (!f.access.read) {
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::read(f.fd, static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            SetLastError(plat::ErrorFromErrno(errno));
            return -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<long long>(done);
}

// Writes all count bytes; false on an error, with written telling how many went out.
bool WriteAll(OpenFile& f, const void* buffer, size_t count, size_t& written) {
    written = 0;
    if (!f.access.write) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    while (written < count) {
        ssize_t n = ::write(f.fd, static_cast<const char*>(buffer) + written, count - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            SetLastError(plat::ErrorFromErrno(errno));
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

// Moves to distance from the origin; the position stays where it was when
// the target is before the start or beyond limit. -1 on an error.
long long SeekFile(OpenFile& f, long long distance, DWORD origin, long long limit) {
    long long base;
    struct stat st;
    switch (origin) {
        case FILE_BEGIN: base = 0; break;
        case FILE_CURRENT: base = ::lseek(f.fd, 0, SEEK_CUR); break;
        case FILE_END: base = fstat(f.fd, &st) == 0 ? st.st_size : -1; break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
    }
    if (base < 0) {
        SetLastError(plat::ErrorFromErrno(errno));
        return -1;
    }
    long long target = base + distance;
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return -1;
    }
    if (target > limit) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (::lseek(f.fd, target, SEEK_SET) < 0) {
        SetLastError(plat::ErrorFromErrno(errno));
        return -1;
    }
    return target;
}

// ---- _lopen share and access flags ----

bool LopenMode(int mode, Access& access, Access& shared) {
    switch (mode & 0x3) {
        case OF_READ: access = {true, false}; break;
        case OF_WRITE: access = {false, true}; break;
        case OF_READWRITE: access = {true, true}; break;
        default: return false;
    }
    switch (mode & 0x70) {
        case OF_SHARE_COMPAT:  // treated as deny-none, as the system does
        case OF_SHARE_DENY_NONE: shared = {true, true}; break;
        case OF_SHARE_DENY_WRITE: shared = {true, false}; break;
        case OF_SHARE_DENY_READ: shared = {false, true}; break;
        case OF_SHARE_EXCLUSIVE: shared = {false, false}; break;
        default: return false;
    }
    return true;
}

}  // namespace

// ---- The _l* functions ----

HFILE WINAPI _lopen(LPCSTR lpPathName, int iReadWrite) {
    OpenRequest req{};
    if (!LopenMode(iReadWrite, req.access, req.shared)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    req.disposition = Disposition::OpenExisting;
    bool existed;
    uintptr_t value = OpenByName(lpPathName, req, existed);
    return value ? static_cast<HFILE>(value) : HFILE_ERROR;
}

HFILE WINAPI _lcreat(LPCSTR lpPathName, int /*iAttribute: only normal files are made*/) {
    OpenRequest req{{true, true}, {true, true}, Disposition::OpenOrCreate, true};
    bool existed;
    uintptr_t value = OpenByName(lpPathName, req, existed);
    return value ? static_cast<HFILE>(value) : HFILE_ERROR;
}

UINT WINAPI _lread(HFILE hFile, LPVOID lpBuffer, UINT uBytes) {
    std::shared_ptr<OpenFile> f = FindFile(ValueOf(hFile));
    long long n = f ? ReadAll(*f, lpBuffer, uBytes) : -1;
    return n < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(n);
}

UINT WINAPI _lwrite(HFILE hFile, LPCSTR lpBuffer, UINT uBytes) {
    std::shared_ptr<OpenFile> f = FindFile(ValueOf(hFile));
    size_t written;
    if (!f || !WriteAll(*f, lpBuffer, uBytes, written)) return static_cast<UINT>(HFILE_ERROR);
    return static_cast<UINT>(written);
}

LONG WINAPI _llseek(HFILE hFile, LONG lOffset, int iOrigin) {
    std::shared_ptr<OpenFile> f = FindFile(ValueOf(hFile));
    long long pos = f ? SeekFile(*f, lOffset, static_cast<DWORD>(iOrigin), LONG_MAX) : -1;
    return pos < 0 ? HFILE_ERROR : static_cast<LONG>(pos);
}

HFILE WINAPI _lclose(HFILE hFile) { return CloseFile(ValueOf(hFile)) ? 0 : HFILE_ERROR; }

// ---- CreateFileA and the handle functions ----

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition, DWORD, HANDLE) {
    OpenRequest req{};
    req.access = {(dwDesiredAccess & GENERIC_READ) != 0, (dwDesiredAccess & GENERIC_WRITE) != 0};
    req.shared = {(dwShareMode & FILE_SHARE_READ) != 0, (dwShareMode & FILE_SHARE_WRITE) != 0};
    switch (dwCreationDisposition) {
        case CREATE_NEW: req.disposition = Disposition::CreateNew; break;
        case CREATE_ALWAYS: req.disposition = Disposition::OpenOrCreate; req.truncate = true; break;
        case OPEN_EXISTING: req.disposition = Disposition::OpenExisting; break;
        case OPEN_ALWAYS: req.disposition = Disposition::OpenOrCreate; break;
        case TRUNCATE_EXISTING:
            req.disposition = Disposition::OpenExisting;
            req.truncate = true;
            if (req.access.write) break;
            [[fallthrough]];
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
    }
    bool existed;
    uintptr_t value = OpenByName(lpFileName, req, existed);
    if (!value) return INVALID_HANDLE_VALUE;
    bool reportExisting = existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return reinterpret_cast<HANDLE>(value);
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
    if (lpOverlapped) {
        SetLastError(ERROR_INVALID_PARAMETER);  // files are opened for plain (synchronous) use only
        return FALSE;
    }
    std::shared_ptr<OpenFile> f = FindFile(ValueOf(hFile));
    long long n = f ? ReadAll(*f, lpBuffer, nNumberOfBytesToRead) : -1;
    if (n < 0) return FALSE;
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = static_cast<DWORD>(n);
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
    if (lpOverlapped) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<OpenFile> f = FindFile(ValueOf(hFile));
    size_t written = 0;
    bool ok = f && WriteAll(*f, lpBuffer, nNumberOfBytesToWrite, written);
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = static_cast<DWORD>(written);
    return ok;
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh, DWORD dwMoveMethod) {
    std::shared_ptr<OpenFile> f = FindFile(ValueOf(hFile));
    if (!f) return INVALID_SET_FILE_POINTER;
    // Without a high part the distance is a signed 32-bit value and the new
    // position must fit in 32 bits.
    long long distance = lDistanceToMove;
    long long limit = 0xFFFFFFFELL;
    if (lpDistanceToMoveHigh) {
        distance = static_cast<long long>((static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                                          static_cast<uint32_t>(lDistanceToMove));
        limit = LLONG_MAX;
    }
    long long pos = SeekFile(*f, distance, dwMoveMethod, limit);
    if (pos < 0) return INVALID_SET_FILE_POINTER;
    if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(pos >> 32);
    SetLastError(ERROR_SUCCESS);  // a low part of 0xFFFFFFFF is then told apart from a failure
    return static_cast<DWORD>(pos);
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
    std::shared_ptr<OpenFile> f = FindFile(ValueOf(hFile));
    if (!f) return FALSE;
    if (!f->access.write) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (fsync(f->fd) != 0) {
        SetLastError(plat::ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI GetFileType(HANDLE hFile) {
    std::shared_ptr<OpenFile> f = FindFile(ValueOf(hFile));
    struct stat st;
    if (!f || fstat(f->fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    SetLastError(ERROR_SUCCESS);
    if (S_ISREG(st.st_mode)) return FILE_TYPE_DISK;
    if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
    return FILE_TYPE_UNKNOWN;
}

BOOL WINAPI CloseHandle(HANDLE hObject) { return plat::CloseMutex(hObject) || CloseFile(ValueOf(hObject)); }

// ---- Naming files ----

BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
    if (!lpExistingFileName || !lpNewFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!WritesAllowed()) return FALSE;
    std::string from = plat::HostPath(lpExistingFileName), to = plat::HostPath(lpNewFileName);
    // Both ways are atomic: the new name never names a half-written file.
    unsigned flags = (dwFlags & MOVEFILE_REPLACE_EXISTING) ? 0 : RENAME_NOREPLACE;
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) != 0) {
        int err = errno;
        struct stat st;
        if (err == ENOENT && ::lstat(from.c_str(), &st) == 0) SetLastError(ERROR_PATH_NOT_FOUND);
        else SetLastError(plat::PathErrorFromErrno(err, from));
        return FALSE;
    }
    if (dwFlags & MOVEFILE_WRITE_THROUGH) FlushFolderOf(to);
    return TRUE;
}

// The replacement takes the replaced file's name and its permissions in one
// rename; a link at the replaced name is replaced itself, never written
// through. The folder is flushed, so the new name survives a power cut.
BOOL WINAPI ReplaceFileA(LPCSTR lpReplacedFileName, LPCSTR lpReplacementFileName, LPCSTR lpBackupFileName,
                         DWORD, LPVOID, LPVOID) {
    if (!lpReplacedFileName || !lpReplacementFileName || lpBackupFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);  // backups are not made here
        return FALSE;
    }
    if (!WritesAllowed()) return FALSE;
    std::string replaced = plat::HostPath(lpReplacedFileName), replacement = plat::HostPath(lpReplacementFileName);
    struct stat st;
    if (::lstat(replaced.c_str(), &st) != 0) {
        SetLastError(plat::PathErrorFromErrno(errno, replaced));
        return FALSE;
    }
    // A link's permissions are those of what it names; a dangling one has none to pass on.
    bool keepMode = !S_ISLNK(st.st_mode) || ::stat(replaced.c_str(), &st) == 0;
    if ((keepMode && ::chmod(replacement.c_str(), st.st_mode & 0777) != 0) ||
        ::rename(replacement.c_str(), replaced.c_str()) != 0) {
        SetLastError(plat::PathErrorFromErrno(errno, replacement));
        return FALSE;
    }
    FlushFolderOf(replaced);
    return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
    if (!WritesAllowed()) return FALSE;
    std::string path = plat::HostPath(lpFileName);
    if (::unlink(path.c_str()) != 0) {
        SetLastError(plat::PathErrorFromErrno(errno, path));
        return FALSE;
    }
    return TRUE;
}

namespace plat {

void WriteProtectFiles() { writeProtected.store(true); }

}  // namespace plat
