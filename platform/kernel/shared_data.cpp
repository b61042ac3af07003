// The shared data section. Its pages are backed by one file per user and
// program in the user's folder (0600, on the runtime folder's tmpfs where
// there is one), mapped MAP_SHARED over the section at start-up. Every copy
// holds a shared flock on the file while it runs; a copy that finds no other
// holder (all earlier copies have ended, however they ended) first puts the
// section's initial values back into the file, as a fresh start would see.
#include "kernel/shared_data.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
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

// Takes the shared hold on the object, first filling it with the section's
// initial values when no other copy holds it.
bool Hold(int fd, char* begin, size_t size) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        if (!WriteAll(fd, begin, size)) return false;
    } else if (errno != EWOULDBLOCK) {
        return false;
    }
    // Waits while another copy fills it; a copy that starts in between finds
    // our hold or fills it again before anyone has written to it.
    while (flock(fd, LOCK_SH) != 0)
        if (errno != EINTR) return false;
    struct stat st;
    return fstat(fd, &st) == 0 && st.st_size == static_cast<off_t>(size);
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
    if (folder.empty()) return Say("no folder of this user's own");
    std::string path = folder + "/" + ObjectName(size);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Say("cannot open the shared object");
    if (!Hold(fd, begin, size)) {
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
}

}  // namespace plat
