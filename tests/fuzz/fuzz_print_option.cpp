// Any bytes as "printer.dta": the printing method is read from its first 4
// bytes (fewer fill the low-order bytes), and rewriting it changes those
// bytes alone.
#include "fuzz_support.h"
#include "page/page.h"
#include "screens/dialogs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> ReadAll(const char* name) {
    std::vector<uint8_t> bytes;
    int fd = open(name, O_RDONLY);
    if (fd < 0) return bytes;
    uint8_t chunk[4096];
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    close(fd);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The option file lives in the current folder: one of its own, beside the scratch file.
    static const std::string folder = fuzz::AsFile(nullptr, 0) + ".folder";
    mkdir(folder.c_str(), 0700);
    if (chdir(folder.c_str()) != 0) abort();
    std::atexit([] {
        unlink((folder + "/printer.dta").c_str());
        rmdir(folder.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int fd = open("printer.dta", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, data, size) != ssize_t(size)) abort();
    close(fd);
    ReadPrintOption();
    DWORD expected = 0;
    for (size_t i = 0; i < size && i < 4; ++i) expected |= DWORD(data[i]) << (8 * i);
    if (nPrintOption != int(expected)) __builtin_trap();

    nPrintOption = int(~expected);
    WritePrintOption();
    std::vector<uint8_t> after = ReadAll("printer.dta");
    const DWORD written = ~expected;
    if (after.size() != (size < 4 ? 4 : size) || memcmp(after.data(), &written, 4) != 0 ||
        (size > 4 && memcmp(after.data() + 4, data + 4, size - 4) != 0))
        __builtin_trap();
    return 0;
}
