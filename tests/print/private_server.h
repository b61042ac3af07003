// A CUPS server of a test's own (cups_server.sh: its queues write to
// out/QUEUE.pdf, DEFAULT is the default), which the test can make hang as a
// server hangs: stopped with SIGSTOP, it still takes connections and answers
// nothing, until SIGCONT.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

// Runs a program found on PATH and waits for it; whether it exited with 0.
inline bool RunProgram(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class PrivateServer {
public:
    // Its folder is new, under /tmp, where the user its filters run as can reach it.
    PrivateServer() {
        char pattern[] = "/tmp/quillon-cups-XXXXXX";
        if (mkdtemp(pattern) && chmod(pattern, 0755) == 0) dir_ = pattern;
    }
    ~PrivateServer() {
        if (dir_.empty()) return;
        Answer();  // a stopped server would not hear that it is to end
        RunProgram({"bash", kScript, "stop", dir_});
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    // Starts it and points this process's CUPS clients (and its children's)
    // at it; it ends with this process at the latest.
    bool Start() {
        if (dir_.empty() || !RunProgram({"bash", kScript, "start", dir_, std::to_string(getpid())})) return false;
        std::ifstream(dir_ + "/cupsd.pid") >> pid_;
        setenv("CUPS_SERVER", (dir_ + "/cups.sock").c_str(), 1);
        return pid_ > 0;
    }
    bool Hang() const { return kill(pid_, SIGSTOP) == 0; }
    void Answer() const {
        if (pid_ > 0) kill(pid_, SIGCONT);
    }
    const std::string& Dir() const { return dir_; }

private:
    static constexpr const char* kScript = QUILLON_SOURCE_DIR "/tests/print/cups_server.sh";
    std::string dir_;
    pid_t pid_ = 0;
};
