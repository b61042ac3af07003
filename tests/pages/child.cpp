/*
 * Starts a program with pipes as its stdin and stdout, and lets the parent exchange lines and
 * bytes with it, signal it and collect its end. Output read past a newline stays in pending_ for
 * the next ReadLine. Wait resets pid_, which tells the destructor that nothing is left to kill.
 */
#include "child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

Child::Child(const std::vector<std::string>& argv, const std::string& folder) {
    int toChild[2], fromChild[2];
    // The copies dup2 makes lose O_CLOEXEC, so the program keeps just descriptors 0 and 1 of these
    // pipes.
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(toChild[0]);
    // While the parent held this write end, read would never report the end of the output.
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
}

Child::~Child() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        Wait();
    }
    close(in_);
    close(out_);
}

std::string Child::ReadLine(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        size_t newline = pending_.find('\n');
        if (newline != std::string::npos) {
            std::string line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            return line;
        }
        // Recomputed each round, so partial lines cannot extend the timeout.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p = {out_, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) return "";
        char buffer[256];
        ssize_t n = read(out_, buffer, sizeof buffer);
        if (n <= 0) return "";
        pending_.append(buffer, size_t(n));
    }
}

void Child::Write(char byte) {
    if (write(in_, &byte, 1) != 1) std::abort();
}

void Child::Signal(int signal) { kill(pid_, signal); }

int Child::Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
}
