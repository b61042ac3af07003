/*
 * Turns each input into a file on disk. The first call creates one uniquely named scratch file, in
 * /dev/shm when that is writable, and every call truncates and refills it, so the returned path
 * stays the same.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace fuzz {

const std::string& AsFile(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(dir) + "/quillon-fuzz-XXXXXX";
        int fd = mkstemp(pattern.data());
        if (fd < 0) abort();
        close(fd);
        std::atexit([] { unlink(path.c_str()); });
        return pattern;
    }();
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0) abort();
    // A write may take fewer bytes than asked, so the rest is offered again.
    for (size_t done = 0; done < size;) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) abort();
        done += size_t(n);
    }
    close(fd);
    return path;
}

}  // namespace fuzz
