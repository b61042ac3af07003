// The desktop told that a document has been saved as a file: a notification
// sent with libnotify to the freedesktop notification service on the
// session bus. The library is opened when the first file is saved.
#include "gdi/saved_notice.h"

#include <libnotify/notify.h>
#include <sys/stat.h>

#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include "kernel/library.h"

namespace gdi {
namespace {

// The libnotify functions used (and GLib's, which it brings).
struct Notify {
    decltype(&notify_init) init;
    decltype(&notify_notification_new) make;
    decltype(&notify_notification_show) show;
    decltype(&g_object_unref) unref;
    decltype(&g_error_free) freeError;
};

// Null when the library cannot be loaded or will not start.
const Notify* LoadNotify() {
    static std::once_flag once;
    static Notify notify;
    static bool loaded = false;
    std::call_once(once, [] {
        loaded = plat::BindLibrary("libnotify.so.4", {
                     {"notify_init", &notify.init},
                     {"notify_notification_new", &notify.make},
                     {"notify_notification_show", &notify.show},
                     {"g_object_unref", &notify.unref},
                     {"g_error_free", &notify.freeError},
                 }) &&
                 notify.init("Quillon");
    });
    return loaded ? &notify : nullptr;
}

// Whether this session has a bus: its address given, or the usual socket in
// the runtime folder. (Without either, GLib would start a bus of its own.)
bool SessionBusThere() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    return runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// The body of a notification may hold markup: a path shows as written.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

void Tell(const std::string& summary, const std::string& body) {
    const Notify* notify = LoadNotify();
    if (!notify) return;
    NotifyNotification* n = notify->make(summary.c_str(), body.c_str(), "document-save");
    if (!n) return;
    GError* error = nullptr;
    if (!notify->show(n, &error) && error) notify->freeError(error);  // no service: nobody to tell
    notify->unref(n);
}

}  // namespace

void TellFileSaved(const std::string& path) {
    if (!SessionBusThere()) return;
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string summary = "Saved \"" + name + "\"";
    std::string body = "In the folder " + Escaped(folder);
    try {
        // The service may be slow to answer, or never answer: the window does not wait.
        std::thread(Tell, std::move(summary), std::move(body)).detach();
    } catch (const std::system_error&) {
        // no thread to spare: the file is saved all the same
    }
}

}  // namespace gdi
