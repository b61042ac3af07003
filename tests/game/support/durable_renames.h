// Reading a trace of the flushes and renames a program made (strace -y with
// -e trace=fsync,fdatasync,rename,renameat,renameat2): a file reaches its
// name only after its data is on the disk, and the folder is flushed after
// the rename, before anything else is renamed.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace durable {

struct Renames {
    std::map<std::string, int> names;  // each name a file was renamed to, and how often
    std::vector<std::string> faults;   // what was not on the disk when it had to be
};

// With -y, descriptors carry their paths ("7</a/b>"): the path an fsync or
// fdatasync line flushed.
inline bool FlushedPath(const std::string& line, std::string& path) {
    for (const char* call : {"fsync(", "fdatasync("}) {
        size_t at = line.find(call);
        if (at == std::string::npos) continue;
        size_t open = line.find('<', at), close = line.find('>', open);
        if (open == std::string::npos || close == std::string::npos) return false;
        path = line.substr(open + 1, close - open - 1);
        return true;
    }
    return false;
}

// The quoted strings of a line, in order.
inline std::vector<std::string> Quoted(const std::string& line) {
    std::vector<std::string> found;
    for (size_t open = line.find('"'); open != std::string::npos; open = line.find('"', open)) {
        size_t close = line.find('"', open + 1);
        if (close == std::string::npos) break;
        found.push_back(line.substr(open + 1, close - open - 1));
        open = close + 1;
    }
    return found;
}

// Checks the renames of the trace, all within folder (a path without links).
inline Renames Check(const std::string& traceFile, const std::string& folder) {
    Renames result;
    std::vector<std::string> flushedSinceRename;
    std::string awaitingFolderFlush;
    std::ifstream trace(traceFile);
    for (std::string line; std::getline(trace, line);) {
        std::string flushed;
        std::vector<std::string> names = Quoted(line);
        if (FlushedPath(line, flushed)) {
            flushedSinceRename.push_back(flushed);
            if (flushed == folder) awaitingFolderFlush.clear();
        } else if (line.find("rename") != std::string::npos && names.size() == 2 &&
                   line.find(" = -1 ") == std::string::npos) {  // a refused rename names nothing
            const std::string from = std::filesystem::path(names[0]).filename().string();
            const std::string to = std::filesystem::path(names[1]).filename().string();
            if (!awaitingFolderFlush.empty())
                result.faults.push_back("the folder was not flushed after " + awaitingFolderFlush + " was renamed");
            if (std::find(flushedSinceRename.begin(), flushedSinceRename.end(), folder + "/" + from) ==
                flushedSinceRename.end())
                result.faults.push_back(from + " was not flushed before it became " + to);
            ++result.names[to];
            awaitingFolderFlush = to;
            flushedSinceRename.clear();
        }
    }
    if (!awaitingFolderFlush.empty())
        result.faults.push_back("the folder was not flushed after " + awaitingFolderFlush + " was renamed");
    return result;
}

}  // namespace durable
