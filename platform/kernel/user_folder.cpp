#include "kernel/user_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace plat {
namespace {

// A folder of this user's that no one else may read, write or enter.
bool IsPrivateFolder(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 0077) == 0;
}

bool MakePrivateFolder(const std::string& path) {
    mkdir(path.c_str(), 0700);  // it may be there already; the check says whether it will do
    return IsPrivateFolder(path);
}

}  // namespace

std::string UserFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && IsPrivateFolder(runtime)) {
        std::string folder = std::string(runtime) + "/quillon";
        if (MakePrivateFolder(folder)) return folder;
    }
    std::string fallback = "/tmp/quillon-" + std::to_string(geteuid());
    return MakePrivateFolder(fallback) ? fallback : std::string();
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
