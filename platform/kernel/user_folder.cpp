#include "kernel/user_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace plat {
namespace {

std::mutex overrideLock;
std::string overrideFolder;  // set by UseUserFolder

// A folder of this user's that nobody else may write to (the user's own
// group aside: on most systems it has the user alone); with closed, one that
// nobody else may read or enter either.
bool IsOwn(const struct stat& st, bool closed, gid_t ownGroup) {
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
    if (closed) return (st.st_mode & 0077) == 0;
    return (st.st_mode & 0002) == 0 && ((st.st_mode & 0020) == 0 || st.st_gid == ownGroup);
}

// The same of a real folder, not a link.
bool IsOwnFolder(const std::string& path, bool closed, gid_t ownGroup) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && IsOwn(st, closed, ownGroup);
}

// Makes the folders of names below base where missing (0700) and checks
// each: base + "/a/b" for {"a", "b"}. Empty if one will not do.
std::string OwnFoldersBelow(const std::string& base, const std::vector<const char*>& names, gid_t ownGroup) {
    std::string path = base;
    for (size_t i = 0; i < names.size(); ++i) {
        path += "/";
        path += names[i];
        mkdir(path.c_str(), 0700);  // it may be there already; the check says whether it will do
        if (!IsOwnFolder(path, i + 1 == names.size(), ownGroup)) return {};
    }
    return path;
}

// The folder in the home of the user's account, which the environment
// cannot change; empty if it will not do.
std::string HomeFolder() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry;
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
        found->pw_dir[0] != '/') {
        return {};
    }
    // The home itself may be reached through a link; what it leads to must be the user's.
    struct stat st;
    if (stat(found->pw_dir, &st) != 0 || !IsOwn(st, false, found->pw_gid)) return {};
    return OwnFoldersBelow(found->pw_dir, {".local", "share", "quillon", ".running"}, found->pw_gid);
}

// The runtime folder a login session makes for the user, if it is there.
std::string SessionFolder() {
    std::string folder = "/run/user/" + std::to_string(geteuid());
    return IsOwnFolder(folder, true, 0) ? folder : std::string();
}

}  // namespace

std::string UserFolder() {
    {
        std::lock_guard<std::mutex> guard(overrideLock);
        if (!overrideFolder.empty()) return IsOwnFolder(overrideFolder, true, 0) ? overrideFolder : std::string();
    }
    std::string folder = HomeFolder();
    if (!folder.empty()) return folder;
    std::string runtime = SessionFolder();
    return runtime.empty() ? std::string() : OwnFoldersBelow(runtime, {"quillon"}, 0);
}

void SetRuntimeFolder() {
    const char* set = std::getenv("XDG_RUNTIME_DIR");
    if (set && *set) return;
    std::string folder = SessionFolder();
    if (folder.empty()) {
        std::string own = UserFolder();
        if (!own.empty()) folder = OwnFoldersBelow(own, {"runtime"}, 0);
    }
    if (!folder.empty()) setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

std::string PagesKey() {
    struct stat st;
    if (stat(".", &st) != 0) return {};
    uint64_t hash = 14695981039346656037ull;  // FNV-1a of the folder's device and inode
    for (uint64_t part : {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)})
        for (int byte = 0; byte < 8; ++byte) hash = (hash ^ ((part >> (8 * byte)) & 0xFF)) * 1099511628211ull;
    char key[17];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(hash));
    return key;
}

void UseUserFolder(const std::string& folder) {
    std::lock_guard<std::mutex> guard(overrideLock);
    overrideFolder = folder;
}

std::string FileNameFor(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || (c == '.' && !out.empty());
        if (plain) {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace plat
