// Copies of the game as real processes of one user (and of another): the
// second start in a pages folder ends at once and brings the first to the
// front, whatever its environment; the name is free again once the first has
// ended, however it ended; the window channel refuses other users and
// requests it does not understand, and silent callers do not block it.
#include <gtest/gtest.h>
#include <windows.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kernel/user_folder.h"

namespace fs = std::filesystem;

namespace {

// Another user, one of this test process's own (a user without an account,
// so that its copies have no folder for the guard's files).
const uid_t kOtherUser = 100000 + static_cast<uid_t>(getpid());

// A folder of the test's own, removed afterwards.
struct Folder {
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "quillon-copies-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// One copy of the game in a process of its own (tests/instance/copy_main.cpp),
// playing in dir, with XDG_RUNTIME_DIR set to runtime or (if empty) unset, and
// with the guard's files in folder or (if empty) the user's own folder.
class Copy {
public:
    explicit Copy(const fs::path& dir, const fs::path& runtime = {}, uid_t uid = geteuid(),
                  const fs::path& program = INSTANCE_COPY, const fs::path& folder = {}) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) std::abort();
        std::string log = (dir / ("stderr-" + std::to_string(++started_))).string();
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            dup2(err, 2);
            if (runtime.empty()) unsetenv("XDG_RUNTIME_DIR");
            else setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            if (chdir(dir.c_str()) != 0) _exit(120);
            if (uid != geteuid() && (setgid(uid) != 0 || setuid(uid) != 0)) _exit(121);
            std::string folderArgument = "--folder=" + folder.string();
            execl(program.c_str(), program.c_str(), folder.empty() ? nullptr : folderArgument.c_str(),
                  static_cast<char*>(nullptr));
            _exit(122);
        }
        close(in[0]);
        close(out[1]);
        toCopy_ = in[1];
        fromCopy_ = out[0];
        log_ = log;
    }
    ~Copy() {
        close(toCopy_);
        close(fromCopy_);
        if (pid_ <= 0 || reaped_) return;
        // Ended as a session ends, so that it removes its files; killed if it will not end.
        kill(pid_, SIGTERM);
        if (WaitEnd() == -1) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // The next line the copy writes; empty after timeoutMs or at its end.
    std::string ReadLine(int timeoutMs = 10000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (true) {
            size_t newline = buffer_.find('\n');
            if (newline != std::string::npos) {
                std::string line = buffer_.substr(0, newline);
                buffer_.erase(0, newline + 1);
                return line;
            }
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            deadline - std::chrono::steady_clock::now())
                                            .count());
            pollfd p{fromCopy_, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, left) <= 0) return "";
            char chunk[256];
            ssize_t n = read(fromCopy_, chunk, sizeof chunk);
            if (n <= 0) return "";
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

    void Send(const std::string& command) {
        std::string line = command + "\n";
        ASSERT_EQ(write(toCopy_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }

    // "ready": the handle of its main window; null if it did not get that far.
    HWND WaitReady() {
        std::string line = ReadLine();
        if (line.rfind("ready ", 0) != 0) {
            ADD_FAILURE() << "the copy said \"" << line << "\" instead of ready";
            return nullptr;
        }
        return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::stoull(line.substr(6))));
    }

    std::string State() {
        Send("state");
        return ReadLine();
    }

    // The process's wait status once it has ended, or -1 after timeoutMs.
    int WaitEnd(int timeoutMs = 10000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                return status;
            }
            usleep(2000);
        }
        return -1;
    }

    void Kill(int sig) { kill(pid_, sig); }
    pid_t Pid() const { return pid_; }

    std::string Errors() const {
        std::ifstream in(log_);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    static inline int started_ = 0;
    pid_t pid_ = -1;
    bool reaped_ = false;
    int toCopy_ = -1, fromCopy_ = -1;
    std::string buffer_;
    std::string log_;
};

class Copies : public ::testing::Test {
protected:
    void SetUp() override {
        chmod(dir_.path.c_str(), 0755);  // another user's copy may run in it too
        runtime_ = dir_.path / "runtime";
        fs::create_directory(runtime_);
        chmod(runtime_.c_str(), 0700);
        // This test process asks the copies through the same channel: it
        // stands in their pages folder.
        previous_ = fs::current_path();
        fs::current_path(dir_.path);
    }
    void TearDown() override {
        fs::current_path(previous_);
        plat::UseUserFolder("");
    }

    // The channel of the copy with the given process id.
    fs::path Channel(pid_t pid) const {
        return plat::UserFolder() + "/" + plat::PagesKey() + "-window-" + std::to_string(pid);
    }

    // The names of the guard's files for the copies that play in pages.
    std::vector<std::string> FilesOf(const fs::path& pages) const {
        fs::current_path(pages);
        std::string prefix = plat::PagesKey() + "-";
        fs::current_path(dir_.path);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(plat::UserFolder())) {
            std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) == 0) names.push_back(name.substr(prefix.size()));
        }
        return names;
    }

    Folder dir_;
    fs::path runtime_;
    fs::path previous_;
};

bool EndedWithZero(int status) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

TEST_F(Copies, ASecondStartEndsAndBringsTheFirstToTheFront) {
    Copy first(dir_.path, runtime_);
    HWND hwnd = first.WaitReady();
    ASSERT_TRUE(hwnd);
    EXPECT_EQ(first.State(), "state iconic=0 enabled=1 raises=0");

    // The first window's handle works here too: minimised and disabled
    // through the channel, as a grown-up or a dialog might have left it.
    ShowWindow(hwnd, SW_MINIMIZE);
    EnableWindow(hwnd, FALSE);
    EXPECT_TRUE(IsIconic(hwnd));
    EXPECT_EQ(first.State(), "state iconic=1 enabled=0 raises=0");

    Copy second(dir_.path, runtime_);
    EXPECT_EQ(second.ReadLine(), "ended 0");
    EXPECT_TRUE(EndedWithZero(second.WaitEnd()));
    EXPECT_EQ(first.State(), "state iconic=0 enabled=1 raises=1");
    EXPECT_FALSE(IsIconic(hwnd));

    first.Send("close");
    EXPECT_EQ(first.ReadLine(), "ended 0");
    EXPECT_TRUE(EndedWithZero(first.WaitEnd()));
}

TEST_F(Copies, ANewStartRunsAsTheFirstOnceTheFirstHasEndedHoweverItEnded) {
    {
        Copy first(dir_.path);
        ASSERT_TRUE(first.WaitReady());
        EXPECT_EQ(FilesOf(dir_.path).size(), 3u);  // the name's lock, the shared data, the channel
        first.Send("close");
        EXPECT_EQ(first.ReadLine(), "ended 0");
        EXPECT_TRUE(EndedWithZero(first.WaitEnd()));
        EXPECT_EQ(FilesOf(dir_.path), std::vector<std::string>{}) << "an orderly end leaves nothing behind";
    }
    HWND killedWindow;
    {
        Copy next(dir_.path);
        killedWindow = next.WaitReady();
        ASSERT_TRUE(killedWindow);
        next.Kill(SIGKILL);
        int status = next.WaitEnd();
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    // Its handle is still in the shared data, but it names no window now.
    EXPECT_FALSE(IsIconic(killedWindow));
    Copy last(dir_.path);
    HWND hwnd = last.WaitReady();
    ASSERT_TRUE(hwnd);
    // And a start after that finds this one.
    ShowWindow(hwnd, SW_MINIMIZE);
    Copy second(dir_.path);
    EXPECT_EQ(second.ReadLine(), "ended 0");
    EXPECT_EQ(last.State(), "state iconic=0 enabled=1 raises=1");
}

// Sends raw bytes to a channel; what came back before it closed.
std::string Exchange(const fs::path& channel, const std::string& bytes) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, channel.c_str(), sizeof address.sun_path - 1);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        shutdown(fd, SHUT_WR);
        char chunk[64];
        ssize_t n;
        while ((n = recv(fd, chunk, sizeof chunk, 0)) > 0) reply.append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    return reply;
}

struct Request {
    uint32_t magic = 0x51574e52;
    uint32_t call;
    uint64_t hwnd;
    int32_t arg;
    uint32_t reserved = 0;
};

std::string Bytes(const Request& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); }

constexpr uint32_t kCallShowWindow = 3;

TEST_F(Copies, TheChannelRefusesRequestsItDoesNotUnderstand) {
    Copy first(dir_.path);
    HWND hwnd = first.WaitReady();
    ASSERT_TRUE(hwnd);
    pid_t pid = first.Pid();
    EXPECT_EQ(fs::status(Channel(pid)).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    uint64_t value = reinterpret_cast<uintptr_t>(hwnd);
    Request minimise{.call = kCallShowWindow, .hwnd = value, .arg = SW_MINIMIZE};
    Request wrongMagic = minimise;
    wrongMagic.magic = 0x12345678;
    Request unknownCall = minimise;
    unknownCall.call = 99;
    Request badCommand = minimise;
    badCommand.arg = 1000;
    const std::string cases[] = {
        "", "abc", Bytes(minimise).substr(0, 10), Bytes(minimise) + std::string(100000, 'x'), Bytes(wrongMagic),
        Bytes(unknownCall), Bytes(badCommand),
    };
    for (const std::string& bytes : cases) EXPECT_EQ(Exchange(Channel(pid), bytes), "") << bytes.size() << " bytes";
    EXPECT_EQ(first.State(), "state iconic=0 enabled=1 raises=0");
    std::string errors = first.Errors();
    EXPECT_NE(errors.find("refused a window request: short request"), std::string::npos) << errors;
    EXPECT_NE(errors.find("refused a window request: oversized request"), std::string::npos) << errors;
    EXPECT_NE(errors.find("refused a window request: unknown request"), std::string::npos) << errors;
    EXPECT_NE(errors.find("refused a window request: bad argument"), std::string::npos) << errors;

    // The same request, well formed, is carried out.
    EXPECT_EQ(Exchange(Channel(pid), Bytes(minimise)).size(), 16u);
    EXPECT_EQ(first.State(), "state iconic=1 enabled=1 raises=0");
}

// Another user is simulated as root can: a process that has become kOtherUser.
TEST_F(Copies, AnotherUsersCopiesNeitherSeeNorReachThisUsers) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    // The first copy keeps the guard's files in a folder of the test's, which
    // the other user may be let into.
    Copy first(dir_.path, runtime_, geteuid(), INSTANCE_COPY, runtime_);
    HWND hwnd = first.WaitReady();
    ASSERT_TRUE(hwnd);
    plat::UseUserFolder(runtime_.string());

    // Past the folder's and the socket's permissions, the channel itself
    // checks who calls.
    const fs::path channel = Channel(first.Pid());
    chmod(runtime_.c_str(), 0711);
    chmod(channel.c_str(), 0666);
    Request minimise{.call = kCallShowWindow, .hwnd = reinterpret_cast<uintptr_t>(hwnd), .arg = SW_MINIMIZE};
    pid_t child = fork();
    if (child == 0) {
        if (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0) _exit(2);
        _exit(Exchange(channel, Bytes(minimise)).empty() ? 0 : 1);
    }
    int status;
    waitpid(child, &status, 0);
    EXPECT_TRUE(EndedWithZero(status)) << "the other user got an answer";
    chmod(runtime_.c_str(), 0700);
    chmod(channel.c_str(), 0600);
    EXPECT_EQ(first.State(), "state iconic=0 enabled=1 raises=0");
    EXPECT_NE(first.Errors().find("refused a window request: the caller is another user"), std::string::npos);

    // The other user's copy, given this user's runtime folder, has no folder
    // for the guard of its own (and makes none in /tmp): it runs as a first
    // copy and this one stays as it was.
    {
        // It runs the program from the shared folder: the build tree may lie in a private one.
        const fs::path program = dir_.path / "instance_copy";
        fs::copy_file(INSTANCE_COPY, program);
        fs::permissions(program, fs::perms(0755));
        Copy other(dir_.path, runtime_, kOtherUser, program);
        EXPECT_TRUE(other.WaitReady());
        other.Send("close");
        EXPECT_EQ(other.ReadLine(), "ended 0");
    }
    EXPECT_FALSE(fs::exists("/tmp/quillon-" + std::to_string(kOtherUser)));
    EXPECT_EQ(first.State(), "state iconic=0 enabled=1 raises=0");
}

// The guard does not depend on the environment: a start with XDG_RUNTIME_DIR
// set and one without it meet, whichever comes first.
TEST_F(Copies, OneCopyRunsWhetherOrNotTheRuntimeFolderIsSet) {
    const struct {
        const char* name;
        fs::path first, second;
    } cases[] = {{"set, then unset", runtime_, {}}, {"unset, then set", {}, runtime_}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Copy first(dir_.path, c.first);
        ASSERT_TRUE(first.WaitReady());
        Copy second(dir_.path, c.second);
        EXPECT_EQ(second.ReadLine(), "ended 0");
        EXPECT_EQ(first.State(), "state iconic=0 enabled=1 raises=1");
        first.Send("close");
        EXPECT_EQ(first.ReadLine(), "ended 0");
    }
}

// One copy plays in one pages folder: copies in two folders both run, and a
// second start in either brings its own folder's copy to the front.
TEST_F(Copies, CopiesInTwoPagesFoldersBothRun) {
    Folder otherPages;
    Copy here(dir_.path);
    Copy there(otherPages.path);
    ASSERT_TRUE(here.WaitReady());
    ASSERT_TRUE(there.WaitReady());
    Copy second(otherPages.path);
    EXPECT_EQ(second.ReadLine(), "ended 0");
    EXPECT_EQ(there.State(), "state iconic=0 enabled=1 raises=1");
    EXPECT_EQ(here.State(), "state iconic=0 enabled=1 raises=0");
}

// Callers that connect and say nothing are dropped and never fill the
// channel's queue: a second start still brings the first to the front.
TEST_F(Copies, SilentConnectionsDoNotKeepASecondStartFromTheFirst) {
    Copy first(dir_.path);
    ASSERT_TRUE(first.WaitReady());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, Channel(first.Pid()).c_str(), sizeof address.sun_path - 1);
    std::vector<int> silent;
    for (int i = 0; i < 20; i++) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        silent.push_back(fd);
        timeval wait{10, 0};  // a full queue makes connect wait for room
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    }
    Copy second(dir_.path);
    EXPECT_EQ(second.ReadLine(), "ended 0");
    EXPECT_EQ(first.State(), "state iconic=0 enabled=1 raises=1");
    // And the silent connections have been dropped (or are soon).
    for (int fd : silent) {
        pollfd p{fd, POLLIN, 0};
        char byte;
        EXPECT_TRUE(poll(&p, 1, 5000) == 1 && recv(fd, &byte, 1, 0) == 0);
        close(fd);
    }
    EXPECT_NE(first.Errors().find("refused a window request: no request in time"), std::string::npos);
}

// A copy that was killed leaves its files; the next start of any pages
// folder removes its channel and its shared data (its empty lock file is
// taken up by the next start in its own folder).
TEST_F(Copies, TheNextStartRemovesWhatAKilledCopyLeft) {
    Folder elsewhere;
    {
        Copy killed(elsewhere.path);
        ASSERT_TRUE(killed.WaitReady());
        killed.Kill(SIGKILL);
        ASSERT_NE(killed.WaitEnd(), -1);
    }
    EXPECT_EQ(FilesOf(elsewhere.path).size(), 3u);
    Copy next(dir_.path);
    ASSERT_TRUE(next.WaitReady());
    for (const std::string& name : FilesOf(elsewhere.path)) EXPECT_EQ(name.rfind("mutex-", 0), 0u) << name;
}

}  // namespace
