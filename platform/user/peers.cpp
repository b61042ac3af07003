#include "user/peers.h"

#include <dirent.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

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
constexpr const char* kChannelPrefix = "window-";

// A peer that does not answer within this time is given up for this run.
constexpr int kPeerTimeoutMs = 400;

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

void Serve(int fd) {
    if (!PeerIsThisUser(fd)) return Refuse("the caller is another user");
    SetTimeouts(fd, kPeerTimeoutMs);
    Request request{};
    ssize_t n = recv(fd, &request, sizeof request, MSG_WAITALL);
    if (n != static_cast<ssize_t>(sizeof request)) return Refuse("short request");
    char extra;
    if (recv(fd, &extra, 1, MSG_DONTWAIT | MSG_PEEK) > 0) return Refuse("oversized request");
    const char* why;
    if (!ValidRequest(request, why)) return Refuse(why);
    Reply reply;
    if (!CarryOnUiThread(request, reply)) return;  // the caller's wait ends it
    send(fd, &reply, sizeof reply, MSG_NOSIGNAL);
}

void Listen(int listener) {
    while (true) {
        int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            std::fprintf(stderr, "quillon: the window channel stopped: %s\n", std::strerror(errno));
            return;
        }
        Serve(fd);
        close(fd);
    }
}

void RemoveChannel() { unlink(channelPath.c_str()); }

// ---- the caller's side ----

std::mutex callerLock;
std::map<uint64_t, pid_t> owners;   // handles already found, and their copy
std::vector<pid_t> silentPeers;     // copies that did not answer in time

// One request to the copy with the given process id; false if it did not answer.
bool Ask(const std::string& folder, pid_t pid, const Request& request, Reply& reply) {
    for (pid_t silent : silentPeers)
        if (silent == pid) return false;
    std::string path = folder + "/" + kChannelPrefix + std::to_string(pid);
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

std::vector<pid_t> Peers(const std::string& folder) {
    std::vector<pid_t> peers;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return peers;
    size_t prefix = std::strlen(kChannelPrefix);
    while (dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, kChannelPrefix, prefix) != 0) continue;
        char* end;
        long pid = std::strtol(entry->d_name + prefix, &end, 10);
        if (*end == 0 && pid > 0 && pid != getpid()) peers.push_back(static_cast<pid_t>(pid));
    }
    closedir(dir);
    return peers;
}

}  // namespace

void OpenPeerChannel() {
    static std::once_flag opened;
    std::call_once(opened, [] {
        std::string folder = plat::UserFolder();
        if (folder.empty()) return;
        std::string path = folder + "/" + kChannelPrefix + std::to_string(getpid());
        sockaddr_un address;
        if (!FillAddress(path, address)) return;
        int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
    std::string folder = plat::UserFolder();
    if (folder.empty()) return false;
    std::lock_guard<std::mutex> guard(callerLock);
    auto known = owners.find(value);
    pid_t owner = known == owners.end() ? 0 : known->second;
    if (!owner) {
        // Exactly one other copy may own a handle; if several say so, the
        // handle names no window for certain.
        Request owns{kRequestMagic, static_cast<uint32_t>(PeerCall::Owns), value, 0, 0};
        int found = 0;
        for (pid_t pid : Peers(folder)) {
            Reply reply;
            if (Ask(folder, pid, owns, reply) && reply.found == 1) {
                owner = pid;
                ++found;
            }
        }
        if (found != 1) return false;
        owners[value] = owner;
    }
    Request request{kRequestMagic, static_cast<uint32_t>(call), value, arg, 0};
    Reply reply;
    if (!Ask(folder, owner, request, reply) || reply.found != 1) {
        owners.erase(value);
        return false;
    }
    result = reply.result;
    return true;
}

}  // namespace user
