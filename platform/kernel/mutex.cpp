// Mutexes. A named mutex is the user's across the processes that play in
// one folder: its name is a lock file in the user's folder, keyed to the
// pages folder, and the process that created the mutex holds an exclusive
// flock on it. The kernel drops that lock when the process ends, however it
// ends, so the name is free again for the next start; a creator that closes
// its handle also removes the file, while it still holds the lock, and a
// creator that locks a file checks that it still bears the name. Opening an
// existing name gives a handle and ERROR_ALREADY_EXISTS; such a handle does
// not keep the name alive on its own. Only the names are shared: ownership
// (for ReleaseMutex) is the creating thread's, and nothing waits on them.
#include <windows.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "kernel/errors.h"
#include "kernel/handles.h"
#include "kernel/mutex.h"
#include "kernel/user_folder.h"

namespace {

struct Mutex : plat::HandleObject {
    ~Mutex() override {
        if (fd < 0) return;
        ::unlink(path.c_str());  // before the lock goes, so that an opener that waited for it opens afresh
        ::close(fd);
    }
    int fd = -1;       // the lock file, held by the creator of a named mutex
    std::string path;  // and its name
    std::mutex lock;
    std::thread::id owner;
    unsigned count = 0;  // recursive ownership
};

// The name's lock file; empty with the last error set when there is no folder for it.
std::string NamePath(const char* name) {
    std::string folder = plat::UserFolder();
    std::string key = plat::PagesKey();
    if (folder.empty() || key.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return {};
    }
    return folder + "/" + key + "-mutex-" + plat::FileNameFor(name);
}

// Whether the open file fd is still the one at path (its creator may have
// removed it between our open and our lock).
bool StillNamed(int fd, const std::string& path) {
    struct stat opened, named;
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// Takes the name for this process: the locked file, or -1 and existed when
// another process holds it, or -1 with the last error set on failure.
int HoldName(const std::string& path, bool& existed) {
    int err = EBUSY;  // if every file we lock is removed under us
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            err = errno;
            break;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (StillNamed(fd, path)) return fd;
            ::close(fd);
            continue;
        }
        err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            existed = true;
            return -1;
        }
        break;
    }
    SetLastError(plat::ErrorFromErrno(err));
    return -1;
}

}  // namespace

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName) {
    auto mutex = std::make_unique<Mutex>();
    bool existed = false;
    if (lpName && *lpName) {
        mutex->path = NamePath(lpName);
        if (mutex->path.empty()) return nullptr;
        mutex->fd = HoldName(mutex->path, existed);
        // A handle of a mutex that exists is not owned, as documented.
        if (mutex->fd < 0 && !existed) return nullptr;
    }
    if (bInitialOwner && !existed) {
        mutex->owner = std::this_thread::get_id();
        mutex->count = 1;
    }
    uint32_t value = plat::AddHandle(plat::HandleKind::Mutex, std::move(mutex));
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return plat::ToHandle<HANDLE>(value);
}

BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
    auto* mutex = plat::Find<Mutex>(hMutex, plat::HandleKind::Mutex);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(mutex->lock);
    if (mutex->count == 0 || mutex->owner != std::this_thread::get_id()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    if (--mutex->count == 0) mutex->owner = {};
    return TRUE;
}

namespace plat {

bool CloseMutex(HANDLE handle) { return RemoveHandle(HandleValue(handle), HandleKind::Mutex); }

}  // namespace plat
