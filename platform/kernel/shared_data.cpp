// The shared data section. Its pages are backed by one file per user,
// program and pages folder in the user's folder (0600), mapped MAP_SHARED
// over the section at start-up. Every copy holds a shared flock on the file
// while it runs; a copy that finds no other holder (all earlier copies have
// ended, however they ended) first puts the section's initial values back
// into the file, as a fresh start would see. The last copy to end in order
// removes the file, and a copy that takes its hold checks that the file it
// holds still bears the name.
#include "kernel/shared_data.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/user_folder.h"

// Set by the link script (shared_data.ld); absent from programs without it.
extern "C" char quillon_shared_begin[] __attribute__((weak));
extern "C" char quillon_shared_end[] __attribute__((weak));

namespace plat {
namespace {

void Say(const char* what) { std::fprintf(stderr, "quillon: shared data stays private: %s (%s)\n", what, std::strerror(errno)); }

// The same program is the same executable file: its path names the object.
std::string ObjectName(size_t size) {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (ssize_t i = 0; i < n; ++i) hash = (hash ^ static_cast<unsigned char>(exe[i])) * 1099511628211ull;
    char name[64];
    std::snprintf(name, sizeof name, "shared-%016llx-%zu", static_cast<unsigned long long>(hash), size);
    return name;
}

bool WriteAll(int fd, const char* data, size_t size) {
    if (ftruncate(fd, 0) != 0) return false;
    for (size_t done = 0; done < size;) {
        ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Removes the objects (of every pages folder) that no copy holds: those of
// copies that were killed. One is removed while locked, so that a copy that
// opened it meanwhile sees it gone once it has its hold, and opens afresh.
void RemoveUnheld(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        if (!std::strstr(entry->d_name, "-shared-")) continue;
        std::string path = folder + "/" + entry->d_name;
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) unlink(path.c_str());
        close(fd);
    }
    closedir(dir);
}

// The object held by this copy, for its removal at the end.
int heldFd = -1;
std::string heldPath;

// Removes the object if no other copy holds it any more.
void RemoveIfLast() {
    if (flock(heldFd, LOCK_EX | LOCK_NB) == 0) unlink(heldPath.c_str());
}

enum class Held { Yes, Removed, Failed };

// Takes the shared hold on the object, first filling it with the section's
// initial values when no other copy holds it. Removed: the last copy before
// us removed the file as we opened it.
Held Hold(int fd, const std::string& path, char* begin, size_t size) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        if (!WriteAll(fd, begin, size)) return Held::Failed;
    } else if (errno != EWOULDBLOCK) {
        return Held::Failed;
    }
    // Waits while another copy fills it; a copy that starts in between finds
    // our hold or fills it again before anyone has written to it.
    while (flock(fd, LOCK_SH) != 0)
        if (errno != EINTR) return Held::Failed;
    struct stat held, named;
    if (fstat(fd, &held) != 0) return Held::Failed;
    if (stat(path.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino)
        return Held::Removed;
    return held.st_size == static_cast<off_t>(size) ? Held::Yes : Held::Failed;
}

}  // namespace

void ShareDataSection() {
    char* begin = quillon_shared_begin;
    char* end = quillon_shared_end;
    if (!begin || !end || end <= begin) return;
    size_t size = static_cast<size_t>(end - begin);
    long page = sysconf(_SC_PAGESIZE);
    if (page <= 0 || reinterpret_cast<uintptr_t>(begin) % page != 0 || size % page != 0) {
        errno = EINVAL;
        return Say("the section is not page-aligned");
    }
    std::string folder = UserFolder();
    std::string key = PagesKey();
    if (folder.empty() || key.empty()) return Say("no folder of this user's own");
    RemoveUnheld(folder);
    std::string path = folder + "/" + key + "-" + ObjectName(size);
    int fd = -1;
    Held held = Held::Removed;
    for (int attempt = 0; attempt < 100 && held == Held::Removed; ++attempt) {
        if (fd >= 0) close(fd);
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return Say("cannot open the shared object");
        held = Hold(fd, path, begin, size);
    }
    if (held != Held::Yes) {
        Say("cannot prepare the shared object");
        close(fd);
        return;
    }
    if (mmap(begin, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0) == MAP_FAILED) {
        Say("cannot map the shared object");
        close(fd);
        return;
    }
    // The descriptor stays open for the whole run: it carries the hold.
    heldFd = fd;
    heldPath = path;
    std::atexit(RemoveIfLast);
}

}  // namespace plat
