#include "host/host.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <vector>

#include "host/audio.h"
#include "host/sdl/sdl_audio.h"
#include "host/sdl/sdl_host.h"

namespace host {
namespace {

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

bool Always(std::string&) { return true; }

// SDL's audio opens its device only when the stream opens; without one the
// program runs silent.
AudioHost* MakeSdlAudio(std::string&) { return CreateSdlAudio(); }

// A host of some kind: a test of whether it can run here and a constructor
// that opens it (null and why when it cannot).
template <typename Kind>
struct Entry {
    const char* name;
    bool (*available)(std::string& why);
    Kind* (*create)(std::string& why);
};

// The hosts of one kind: the table's, best first, behind any a test put
// ahead of them, and the one installed.
template <typename Kind>
class Table {
public:
    template <size_t n>
    explicit Table(const Entry<Kind> (&entries)[n]) : entries_(std::begin(entries), std::end(entries)) {}

    Kind* Installed() { return current_.load(std::memory_order_acquire); }

    bool Start(std::string& why) {
        if (current_.load()) return true;
        // Made without the lock: a host may install itself as it is made.
        Kind* made = Make(why);
        std::lock_guard<std::mutex> guard(choosing_);
        if (made && !current_.load()) current_.store(made, std::memory_order_release);
        return current_.load() != nullptr;
    }

    void Add(const Entry<Kind>& entry) {
        std::lock_guard<std::mutex> guard(choosing_);
        entries_.insert(entries_.begin() + added_++, entry);
    }

    void Install(Kind* host) {
        std::lock_guard<std::mutex> guard(choosing_);
        current_.store(host, std::memory_order_release);  // a host replaced here is left alive on purpose
    }

private:
    Kind* Make(std::string& why) {
        std::vector<Entry<Kind>> entries;
        {
            std::lock_guard<std::mutex> guard(choosing_);
            entries = entries_;
        }
        for (const Entry<Kind>& entry : entries) {
            if (!entry.available(why)) continue;
            if (Kind* h = entry.create(why)) return h;
        }
        return nullptr;
    }

    std::atomic<Kind*> current_{nullptr};
    std::mutex choosing_;
    std::vector<Entry<Kind>> entries_;
    size_t added_ = 0;  // entries a test put ahead of the table's own
};

const Entry<Host> kDisplays[] = {
    {"sdl", DisplayNamed, OpenSdl},
};

const Entry<AudioHost> kAudio[] = {
    {"sdl", Always, MakeSdlAudio},
};

// Never destroyed: a program thread may still use a host while the process ends.
Table<Host>& Displays() {
    static auto* table = new Table<Host>(kDisplays);
    return *table;
}

Table<AudioHost>& Audios() {
    static auto* table = new Table<AudioHost>(kAudio);
    return *table;
}

// The installed host of a table, one started from it if none is installed
// yet; the process ends, saying why, if there is none to start.
template <typename Kind>
Kind& CurrentOf(Table<Kind>& table, const char* needs) {
    if (Kind* h = table.Installed()) return *h;
    std::string why;
    if (!table.Start(why)) {
        std::fprintf(stderr, "Quillon needs %s (%s).\n", needs, why.c_str());
        std::abort();  // main starts the display first, and the audio table always has one: only a test gets here
    }
    return *table.Installed();
}

}  // namespace

bool Start(std::string& why) { return Displays().Start(why); }

Host& Current() { return CurrentOf(Displays(), "a graphical display"); }

void AddHost(const char* name, bool (*available)(std::string& why), Host* (*create)(std::string& why)) {
    Displays().Add({name, available, create});
}

void Install(Host* host) { Displays().Install(host); }

AudioHost& Audio() { return CurrentOf(Audios(), "a way to play sound"); }

void AddAudioHost(const char* name, bool (*available)(std::string& why), AudioHost* (*create)(std::string& why)) {
    Audios().Add({name, available, create});
}

void InstallAudio(AudioHost* host) { Audios().Install(host); }

}  // namespace host
