// The driver program in a child process, with a pipe to its stdin and one
// from its stdout.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class Child {
public:
    // Runs argv in folder ("" for the current one).
    explicit Child(const std::vector<std::string>& argv, const std::string& folder = "");
    ~Child();  // kills it if still running
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The next line it writes, without the newline; "" at its end or after timeoutMs.
    std::string ReadLine(int timeoutMs);
    void Write(char byte);
    void Signal(int signal);
    // Waits for its end: the wait status.
    int Wait();

    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string pending_;
};
