// Mutexes. A named mutex is the user's across processes: its name is a lock
// file in the user's folder, and the process that created the mutex holds an
// exclusive flock on it. The kernel drops that lock when the process ends,
// however it ends, so the name is free again for the next start. Opening an
// existing name gives a handle and ERROR_ALREADY_EXISTS; such a handle does
// not keep the name alive on its own. Only the names are shared: ownership
// (for ReleaseMutex) is the creating thread's, and nothing waits on them.
#include <windows.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <thread>

#include "kernel/errors.h"
#include "kernel/handles.h"
#include "kernel/mutex.h"
#include "kernel/user_folder.h"

namespace {

struct Mutex : plat::HandleObject {
    ~Mutex() override {
        if (fd >= 0) ::close(fd);  // also drops the name's lock
    }
    int fd = -1;  // the lock file, held by the creator of a named mutex
    std::mutex lock;
    std::thread::id owner;
    unsigned count = 0;  // recursive ownership
};

// Opens the name's lock file; -1 with the last error set on failure.
int OpenNameFile(const char* name) {
    std::string folder = plat::UserFolder();
    if (folder.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    std::string path = folder + "/mutex-" + plat::FileNameFor(name);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) SetLastError(plat::ErrorFromErrno(errno));
    return fd;
}

}  // namespace

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName) {
    auto mutex = std::make_unique<Mutex>();
    bool existed = false;
    if (lpName && *lpName) {
        int fd = OpenNameFile(lpName);
        if (fd < 0) return nullptr;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            mutex->fd = fd;
        } else {
            int err = errno;
            ::close(fd);
            if (err != EWOULDBLOCK) {
                SetLastError(plat::ErrorFromErrno(err));
                return nullptr;
            }
            existed = true;  // a handle of a mutex that exists: not owned, as documented
        }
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
