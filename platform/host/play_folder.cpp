#include "host/play_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace host {
namespace {

namespace fs = std::filesystem;

fs::path ShippedFolder() {
    std::error_code ec;
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const fs::path dir = program.parent_path();
    const fs::path shipped = fs::path("share") / "quillon" / "shipped";
    for (const fs::path& candidate : {dir / ".." / shipped, dir / shipped})
        if (fs::is_directory(candidate, ec)) return fs::canonical(candidate, ec);
    return {};
}

fs::path PerUserFolder() {
    // A relative XDG_DATA_HOME is to be ignored.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return fs::path(data) / "quillon";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* user = getpwuid(getuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!home) return {};
    return fs::path(home) / ".local" / "share" / "quillon";
}

std::vector<std::string> ShippedNames(const fs::path& shipped) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(shipped, ec))
        if (entry.is_regular_file(ec)) names.push_back(entry.path().filename().string());
    return names;
}

bool HoldsAny(const fs::path& folder, const std::vector<std::string>& names) {
    std::error_code ec;
    for (const std::string& name : names)
        if (fs::exists(folder / name, ec)) return true;
    return false;
}

std::string Reason(int error) { return std::strerror(error); }

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Copies from to the new file to, which must not exist: the copy is written
// to a temporary file and linked in under its name, so that a page that
// appeared meanwhile is kept and a half-written copy never bears the name.
bool CopyNew(const fs::path& from, const fs::path& to, std::string& why) {
    std::ifstream in(from, std::ios::binary);
    if (!in) {
        why = "cannot read " + from.string();
        return false;
    }
    std::string temp = (to.parent_path() / ".seed-XXXXXX").string();
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        why = "cannot write in " + to.parent_path().string() + ": " + Reason(errno);
        return false;
    }
    bool ok = fchmod(fd, 0644) == 0;
    char buffer[65536];
    while (ok && in) {
        in.read(buffer, sizeof buffer);
        ok = WriteAll(fd, buffer, static_cast<size_t>(in.gcount()));
    }
    ok = ok && !in.bad() && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && link(temp.c_str(), to.c_str()) != 0 && errno != EEXIST) {
        // Some file systems have no hard links: rename, unless the name came meanwhile.
        std::error_code ec;
        ok = !fs::exists(to, ec) && std::rename(temp.c_str(), to.c_str()) == 0;
        error = errno;
    }
    unlink(temp.c_str());
    if (!ok) why = "cannot write " + to.string() + ": " + Reason(error);
    return ok;
}

bool Seed(const fs::path& shipped, const std::vector<std::string>& names, const fs::path& user, std::string& why) {
    std::error_code ec;
    fs::create_directories(user, ec);
    if (ec) {
        why = "cannot make the folder " + user.string() + ": " + ec.message();
        return false;
    }
    for (const std::string& name : names)
        if (!fs::exists(user / name, ec) && !CopyNew(shipped / name, user / name, why)) return false;
    return true;
}

}  // namespace

bool EnterPlayFolder(std::string& why) {
    const fs::path shipped = ShippedFolder();
    if (shipped.empty()) return true;
    const std::vector<std::string> names = ShippedNames(shipped);
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (!ec && !fs::equivalent(here, shipped, ec) && HoldsAny(here, names)) return true;

    const fs::path user = PerUserFolder();
    if (user.empty()) {
        why = "there is no home folder";
    } else if (Seed(shipped, names, user, why)) {
        if (chdir(user.c_str()) == 0) return true;
        why = "cannot open the folder " + user.string() + ": " + Reason(errno);
    }
    if (chdir(shipped.c_str()) != 0) why += "; nor " + shipped.string() + ": " + Reason(errno);
    return false;
}

}  // namespace host
