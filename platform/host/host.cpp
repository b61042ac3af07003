#include "host/host.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <vector>

#include "host/sdl/sdl_host.h"

namespace host {
namespace {

std::atomic<Host*> current{nullptr};
std::mutex choosing;

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

bool DisplayNamed(std::string& why) {
    if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")) return true;
    why = "none found: DISPLAY is not set";
    return false;
}

Host* OpenSdl(std::string& why) {
    Host* sdl = CreateSdlHost();
    if (sdl->Open()) return sdl;
    why = SdlOpenError();
    delete sdl;
    return nullptr;
}

// The hosts, best first: each with a test of whether it can run here and a
// constructor that opens it (null and why when it cannot).
struct HostEntry {
    const char* name;
    bool (*available)(std::string& why);
    Host* (*create)(std::string& why);
};

const HostEntry kHosts[] = {
    {"sdl", DisplayNamed, OpenSdl},
};

// Entries put ahead of the table's own (a test's stand-in); none in the program.
std::vector<HostEntry>& Added() {
    static std::vector<HostEntry>* added = new std::vector<HostEntry>;
    return *added;
}

Host* FromTable(std::string& why) {
    std::vector<HostEntry> entries = Added();
    entries.insert(entries.end(), std::begin(kHosts), std::end(kHosts));
    for (const HostEntry& entry : entries) {
        if (!entry.available(why)) continue;
        if (Host* h = entry.create(why)) return h;
    }
    return nullptr;
}

}  // namespace

bool Start(std::string& why) {
    if (current.load()) return true;
    // Made without the lock: a host may install itself as it is made.
    Host* h = FromTable(why);
    std::lock_guard<std::mutex> guard(choosing);
    if (h && !current.load()) current.store(h, std::memory_order_release);
    return current.load() != nullptr;
}

void AddHost(const char* name, bool (*available)(std::string& why), Host* (*create)(std::string& why)) {
    std::lock_guard<std::mutex> guard(choosing);
    Added().push_back({name, available, create});
}

Host& Current() {
    if (Host* h = current.load(std::memory_order_acquire)) return *h;
    std::string why;
    if (!Start(why)) {
        std::fprintf(stderr, "Quillon needs a graphical display (%s).\n", why.c_str());
        std::abort();  // main starts the host first: only a test that installed none gets here
    }
    return *current.load();
}

void Install(Host* host) {
    std::lock_guard<std::mutex> guard(choosing);
    current.store(host, std::memory_order_release);  // a host replaced here is left alive on purpose
}

}  // namespace host
