#include "user/peers.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kernel/user_folder.h"
#include "user/user_internal.h"

namespace user {
namespace {

constexpr uint32_t kRequestMagic = 0x51574e52;  // "QWNR"
constexpr uint32_t kReplyMagic = 0x51574e41;    // "QWNA"
// A peer that does not answer within this time is given up for this run,
// and a connection whose request has not all come by then is dropped.
constexpr int kPeerTimeoutMs = 400;

// What a channel's name has between the pages folder's key and the process id.
constexpr const char* kChannelInfix = "-window-";

// Connections waiting for their request at most; a further one drops the oldest.
constexpr size_t kMaxWaiting = 16;

struct Request {
    uint32_t magic;
    uint32_t call;
    uint64_t hwnd;
    int32_t arg;
    uint32_t reserved;  // 0
};

struct Reply {
    uint32_t magic;
    int32_t found;   // 1: the window is the peer's and the call was made
    int32_t result;
    uint32_t reserved;
};

void Refuse(const char* why) { std::fprintf(stderr, "quillon: refused a window request: %s\n", why); }

// The peer at the other end of a connected socket is this user.
bool PeerIsThisUser(int fd) {
    struct ucred cred{};
    socklen_t length = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && length == sizeof cred &&
           cred.uid == geteuid();
}

void SetTimeouts(int fd, int ms) {
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Where the channels of this user's copies in this pages folder are: their
// folder, and what their names begin with (the process id follows).
struct Channels {
    std::string folder;  // empty when there is none
    std::string prefix;
    std::string PathOf(pid_t pid) const { return folder + "/" + prefix + std::to_string(pid); }
};

Channels FindChannels() {
    Channels channels{plat::UserFolder(), plat::PagesKey()};
    if (channels.prefix.empty()) channels.folder.clear();
    channels.prefix += kChannelInfix;
    return channels;
}

// ---- the owner's side ----

// The one request on its way to the user-interface thread.
std::mutex slotLock;
std::condition_variable slotChanged;
std::atomic<bool> slotWaiting{false};
bool slotTaken = false;
bool slotDone = false;
Request slotRequest;
Reply slotReply;

std::string channelPath;

bool ValidRequest(const Request& r, const char*& why) {
    why = "unknown request";
    if (r.magic != kRequestMagic || r.reserved != 0) return false;
    if (r.call < static_cast<uint32_t>(PeerCall::Owns) || r.call > static_cast<uint32_t>(PeerCall::EnableWindow))
        return false;
    why = "not a window handle";
    if (r.hwnd == 0 || r.hwnd > UINT32_MAX) return false;
    why = "bad argument";
    if (static_cast<PeerCall>(r.call) == PeerCall::ShowWindow && (r.arg < SW_HIDE || r.arg > SW_SHOWDEFAULT))
        return false;
    return true;
}

Reply Carry(const Request& r) {
    Reply reply{kReplyMagic, 0, 0, 0};
    HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(r.hwnd));
    WindowPtr w = Get(hwnd);
    if (!w || w->parent) return reply;  // only top-level windows are handed out
    reply.found = 1;
    switch (static_cast<PeerCall>(r.call)) {
    case PeerCall::Owns: break;
    case PeerCall::IsIconic: reply.result = IsIconic(hwnd); break;
    case PeerCall::ShowWindow: reply.result = ShowWindow(hwnd, r.arg); break;
    case PeerCall::SetForegroundWindow: reply.result = SetForegroundWindow(hwnd); break;
    case PeerCall::EnableWindow: reply.result = EnableWindow(hwnd, r.arg ? TRUE : FALSE); break;
    }
    return reply;
}

// Hands the request to the user-interface thread and waits for its reply;
// false if the thread did not take it up in time.
bool CarryOnUiThread(const Request& request, Reply& reply) {
    std::unique_lock<std::mutex> guard(slotLock);
    slotRequest = request;
    slotTaken = slotDone = false;
    slotWaiting.store(true, std::memory_order_release);
    host::Current().Wake();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPeerTimeoutMs);
    slotChanged.wait_until(guard, deadline, [] { return slotTaken; });
    if (!slotTaken) {
        slotWaiting.store(false, std::memory_order_release);
        return false;
    }
    slotChanged.wait(guard, [] { return slotDone; });  // a call once begun is finished
    reply = slotReply;
    return true;
}

// A connection whose request is on its way.
struct Waiting {
    int fd;
    std::chrono::steady_clock::time_point deadline;
    Request request;
    size_t got;  // bytes of it so far
};

void Answer(int fd, const Request& request) {
    char extra;
    if (recv(fd, &extra, 1, MSG_DONTWAIT | MSG_PEEK) > 0) return Refuse("oversized request");
    const char* why;
    if (!ValidRequest(request, why)) return Refuse(why);
    Reply reply;
    if (!CarryOnUiThread(request, reply)) return;  // the caller's wait ends it
    send(fd, &reply, sizeof reply, MSG_NOSIGNAL | MSG_DONTWAIT);
}

// Reads what has come of the request, and answers it once it is whole;
// false while more is to come.
bool Receive(Waiting& w) {
    ssize_t n = recv(w.fd, reinterpret_cast<char*>(&w.request) + w.got, sizeof w.request - w.got, MSG_DONTWAIT);
    if (n < 0) return errno != EAGAIN && errno != EINTR;
    if (n == 0) {
        Refuse("short request");
        return true;
    }
    w.got += static_cast<size_t>(n);
    if (w.got < sizeof w.request) return false;
    Answer(w.fd, w.request);
    return true;
}

// Takes every connection that has come; false if the channel cannot go on.
bool AcceptAll(int listener, std::vector<Waiting>& waiting) {
    while (true) {
        int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
            std::fprintf(stderr, "quillon: the window channel stopped: %s\n", std::strerror(errno));
            return false;
        }
        if (!PeerIsThisUser(fd)) {
            Refuse("the caller is another user");
            close(fd);
            continue;
        }
        if (waiting.size() == kMaxWaiting) {
            Refuse("too many connections without a request");
            close(waiting.front().fd);
            waiting.erase(waiting.begin());
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPeerTimeoutMs);
        waiting.push_back({fd, deadline, {}, 0});
    }
}

// Serves the channel: every connection is taken as soon as it comes, so
// that silent ones never fill the queue, and each is answered as soon as
// its request is whole or dropped when it does not come in time.
void Listen(int listener) {
    std::vector<Waiting> waiting;
    bool open = true;
    while (open) {
        std::vector<pollfd> fds{{listener, POLLIN, 0}};
        int timeoutMs = -1;
        auto now = std::chrono::steady_clock::now();
        for (const Waiting& w : waiting) {
            fds.push_back({w.fd, POLLIN, 0});
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(w.deadline - now).count() + 1;
            if (timeoutMs < 0 || left < timeoutMs) timeoutMs = static_cast<int>(std::max<long long>(left, 0));
        }
        if (poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR) {
            std::fprintf(stderr, "quillon: the window channel stopped: %s\n", std::strerror(errno));
            break;
        }
        now = std::chrono::steady_clock::now();
        size_t kept = 0;
        for (size_t i = 0; i < waiting.size(); ++i) {
            bool done = fds[i + 1].revents != 0 && Receive(waiting[i]);
            if (!done && now >= waiting[i].deadline) {
                Refuse("no request in time");
                done = true;
            }
            if (done) close(waiting[i].fd);
            else waiting[kept++] = waiting[i];
        }
        waiting.resize(kept);
        if (fds[0].revents != 0) open = AcceptAll(listener, waiting);
    }
    for (const Waiting& w : waiting) close(w.fd);
}

void RemoveChannel() { unlink(channelPath.c_str()); }

// Removes the channels (of every pages folder) whose process has ended: those
// of copies that were killed.
void RemoveEndedChannels(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        const char* infix = std::strstr(entry->d_name, kChannelInfix);
        if (!infix) continue;
        char* end;
        long pid = std::strtol(infix + std::strlen(kChannelInfix), &end, 10);
        if (pid > 0 && *end == 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            unlink((folder + "/" + entry->d_name).c_str());
    }
    closedir(dir);
}

// ---- the caller's side ----

std::mutex callerLock;
std::map<uint64_t, pid_t> owners;   // handles already found, and their copy
std::vector<pid_t> silentPeers;     // copies that did not answer in time

// One request to the copy with the given process id; false if it did not answer.
bool Ask(const Channels& channels, pid_t pid, const Request& request, Reply& reply) {
    for (pid_t silent : silentPeers)
        if (silent == pid) return false;
    std::string path = channels.PathOf(pid);
    sockaddr_un address;
    if (!FillAddress(path, address)) return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    SetTimeouts(fd, kPeerTimeoutMs);
    bool answered = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (kill(pid, 0) != 0 && errno == ESRCH) unlink(path.c_str());  // left by a copy that ended
    } else if (!PeerIsThisUser(fd)) {
        std::fprintf(stderr, "quillon: %s belongs to another user; not asked\n", path.c_str());
    } else if (send(fd, &request, sizeof request, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof request) &&
               recv(fd, &reply, sizeof reply, MSG_WAITALL) == static_cast<ssize_t>(sizeof reply) &&
               reply.magic == kReplyMagic) {
        answered = true;
    } else {
        silentPeers.push_back(pid);
    }
    close(fd);
    return answered;
}

std::vector<pid_t> Peers(const Channels& channels) {
    std::vector<pid_t> peers;
    DIR* dir = opendir(channels.folder.c_str());
    if (!dir) return peers;
    const std::string& prefix = channels.prefix;
    while (dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
        char* end;
        long pid = std::strtol(entry->d_name + prefix.size(), &end, 10);
        if (*end == 0 && pid > 0 && pid != getpid()) peers.push_back(static_cast<pid_t>(pid));
    }
    closedir(dir);
    return peers;
}

}  // namespace

void OpenPeerChannel() {
    static std::once_flag opened;
    std::call_once(opened, [] {
        Channels channels = FindChannels();
        if (channels.folder.empty()) return;
        RemoveEndedChannels(channels.folder);
        std::string path = channels.PathOf(getpid());
        sockaddr_un address;
        if (!FillAddress(path, address)) {
            std::fprintf(stderr, "quillon: no window channel: the path %s is too long\n", path.c_str());
            return;
        }
        int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (listener < 0) return;
        unlink(path.c_str());  // left by an ended process that had our id
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            chmod(path.c_str(), 0600) != 0 || listen(listener, 8) != 0) {
            std::fprintf(stderr, "quillon: no window channel: %s\n", std::strerror(errno));
            close(listener);
            return;
        }
        channelPath = path;
        std::atexit(RemoveChannel);
        std::thread(Listen, listener).detach();
    });
}

void RunPeerRequests() {
    if (!slotWaiting.load(std::memory_order_acquire)) return;
    Request request;
    {
        std::lock_guard<std::mutex> guard(slotLock);
        if (!slotWaiting.load() || slotTaken) return;
        slotWaiting.store(false);
        slotTaken = true;
        request = slotRequest;
        slotChanged.notify_all();
    }
    Reply reply = Carry(request);
    std::lock_guard<std::mutex> guard(slotLock);
    slotReply = reply;
    slotDone = true;
    slotChanged.notify_all();
}

bool CallPeerWindow(PeerCall call, HWND hwnd, int arg, int& result) {
    uint64_t value = reinterpret_cast<uintptr_t>(hwnd);
    if (!value || value > UINT32_MAX) return false;
    Channels channels = FindChannels();
    if (channels.folder.empty()) return false;
    std::lock_guard<std::mutex> guard(callerLock);
    auto known = owners.find(value);
    pid_t owner = known == owners.end() ? 0 : known->second;
    if (!owner) {
        // Exactly one other copy may own a handle; if several say so, the
        // handle names no window for certain.
        Request owns{kRequestMagic, static_cast<uint32_t>(PeerCall::Owns), value, 0, 0};
        int found = 0;
        for (pid_t pid : Peers(channels)) {
            Reply reply;
            if (Ask(channels, pid, owns, reply) && reply.found == 1) {
                owner = pid;
                ++found;
            }
        }
        if (found != 1) return false;
        owners[value] = owner;
    }
    Request request{kRequestMagic, static_cast<uint32_t>(call), value, arg, 0};
    Reply reply;
    if (!Ask(channels, owner, request, reply) || reply.found != 1) {
        owners.erase(value);
        return false;
    }
    result = reply.result;
    return true;
}

}  // namespace user
