#include "host/play_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace host {
namespace {

namespace fs = std::filesystem;

// A copy is written as ".seed-" and six characters of mkstemp's before it is
// given its name.
constexpr char kSeedPrefix[] = ".seed-";
constexpr size_t kSeedUnique = 6;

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

// Makes the names made in a folder survive a power cut.
void FlushFolder(const fs::path& folder) {
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    fsync(dir);
    close(dir);
}

// Makes the folder and the missing ones above it; each new folder's name is
// on the disk before anything goes into it. The path is absolute.
bool MakeFolders(const fs::path& folder, std::string& why) {
    struct stat st;
    if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    if (lstat(folder.c_str(), &st) == 0) {
        std::error_code ec;
        if (!S_ISLNK(st.st_mode)) why = folder.string() + " is a file, not a folder";
        else why = folder.string() + " is a link to " + fs::read_symlink(folder, ec).string() +
                   (stat(folder.c_str(), &st) == 0 ? ", which is not a folder" : ", which is not there");
        return false;
    }
    if (errno != ENOENT && errno != ENOTDIR) {
        why = "the folder " + folder.string() + " cannot be reached (" + Reason(errno) + ")";
        return false;
    }
    if (!MakeFolders(folder.parent_path(), why)) return false;
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        why = "the folder " + folder.string() + " cannot be made (" + Reason(errno) + ")";
        return false;
    }
    FlushFolder(folder.parent_path());
    return MakeFolders(folder, why);  // made, or made meanwhile by another copy
}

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

// Gives the finished copy temp the name to, unless a file of that name came
// meanwhile: that one is kept, and EEXIST tells it. 0 or the errno.
int PutInPlace(const std::string& temp, const std::string& to) {
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return errno;
    // A file system without such renames: a second name, then the first goes.
    if (link(temp.c_str(), to.c_str()) == 0) {
        unlink(temp.c_str());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return errno;
    // Nor hard links: a rename once the name is seen free.
    struct stat st;
    if (lstat(to.c_str(), &st) == 0) return EEXIST;
    return std::rename(temp.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Copies the shipped file from into the folder (open as dir) as the new file
// name: written to a temporary file of its own, flushed, given its name, and
// the folder flushed, so that a half-written copy never bears the name, nor
// does a power cut leave one there.
bool CopyNew(const fs::path& from, const fs::path& folder, int dir, const std::string& name, std::string& why) {
    std::ifstream in(from, std::ios::binary);
    if (!in) {
        why = "its own copy " + from.string() + " cannot be read";
        return false;
    }
    std::string temp = (folder / kSeedPrefix).string() + "XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    int error = errno;
    bool ok = fd >= 0 && fchmod(fd, 0644) == 0;
    char buffer[65536];
    while (ok && in) {
        in.read(buffer, sizeof buffer);
        ok = WriteAll(fd, buffer, static_cast<size_t>(in.gcount()));
    }
    ok = ok && !in.bad() && fsync(fd) == 0;
    if (fd >= 0) {
        error = errno;
        if (close(fd) != 0 && ok) {
            ok = false;
            error = errno;
        }
    }
    if (ok) {
        error = PutInPlace(temp, (folder / name).string());
        ok = error == 0 || error == EEXIST;  // a file that came meanwhile is kept
        if (error == 0) fsync(dir);
    }
    if (fd >= 0 && error != 0) unlink(temp.c_str());
    if (!ok) why = name + " cannot be copied into " + folder.string() + " (" + Reason(error) + ")";
    return ok;
}

// Removes the temporary files of a first start that was cut off: plain files
// of this user named as the copies are while they are written.
void RemoveLeftoverCopies(int dir) {
    int listed = dup(dir);
    DIR* entries = listed >= 0 ? fdopendir(listed) : nullptr;
    if (!entries) {
        if (listed >= 0) close(listed);
        return;
    }
    while (const dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        if (name.size() != std::strlen(kSeedPrefix) + kSeedUnique || name.rfind(kSeedPrefix, 0) != 0) continue;
        struct stat st;
        if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == geteuid())
            unlinkat(dir, name.c_str(), 0);
    }
    closedir(entries);
}

// Takes the lock of the folder that a copy of the program holds while it
// fills it; waits up to 2 s for another copy that starts at the same time.
bool LockFolder(int dir) {
    for (int wait = 0; wait < 200; ++wait) {
        if (flock(dir, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        usleep(10000);
    }
    return false;
}

// Fills the user's folder with the shipped files it lacks. Temporary files
// found there while this copy holds the folder's lock are no other copy's
// work in progress: they are removed first.
bool Seed(const fs::path& shipped, const std::vector<std::string>& names, const fs::path& user, std::string& why) {
    if (!MakeFolders(user, why)) return false;
    int dir = open(user.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        why = "the folder " + user.string() + " cannot be opened (" + Reason(errno) + ")";
        return false;
    }
    if (LockFolder(dir)) RemoveLeftoverCopies(dir);
    bool ok = true;
    std::error_code ec;
    for (const std::string& name : names)
        if (ok && !fs::exists(user / name, ec)) ok = CopyNew(shipped / name, user, dir, name, why);
    close(dir);  // and the lock with it
    return ok;
}

}  // namespace

PlayFolder EnterPlayFolder(std::string& why) {
    const fs::path shipped = ShippedFolder();
    if (shipped.empty()) return PlayFolder::Keeping;
    const std::vector<std::string> names = ShippedNames(shipped);
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (!ec && !fs::equivalent(here, shipped, ec) && HoldsAny(here, names)) return PlayFolder::Keeping;

    const fs::path user = PerUserFolder();
    if (user.empty()) {
        why = "there is no home folder";
    } else if (Seed(shipped, names, user, why)) {
        if (chdir(user.c_str()) == 0) return PlayFolder::Keeping;
        why = "the folder " + user.string() + " cannot be opened (" + Reason(errno) + ")";
    }
    if (chdir(shipped.c_str()) == 0) return PlayFolder::ShippedCopies;
    why += "; nor can its own copies in " + shipped.string() + " be opened (" + Reason(errno) + ")";
    return PlayFolder::None;
}

}  // namespace host
