// Where documents go: the CUPS destinations of the system, their sheets, a
// job sent to one of them, or a new PDF file. Every question to the server
// travels on a connection of its own whose waits keep to the caller's bound,
// so that a server that has stopped answering lets the caller go.
#include <cups/cups.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "gdi/printer.h"
#include "kernel/errors.h"
#include "kernel/library.h"

namespace gdi {
namespace {

constexpr size_t kChunk = 64 * 1024;  // sent or written at a time, so that a cancel is seen soon
constexpr int kConnectMs = 10000;
constexpr double kWaitSlice = 0.25;  // seconds: how often a wait for the server asks whether to go on

// The CUPS functions used. The library is opened when printing first needs
// it: loading it and the thirty libraries it needs (TLS, Kerberos, service
// discovery) would otherwise add about 5 ms to every start.
struct Cups {
    decltype(&cupsLastError) lastError;
    decltype(&cupsGetOption) getOption;
    decltype(&httpConnect2) connect;
    decltype(&httpClose) close;
    decltype(&httpSetTimeout) setTimeout;
    decltype(&cupsServer) server;
    decltype(&cupsSetServer) setServer;
    decltype(&ippPort) port;
    decltype(&cupsEncryption) encryption;
    decltype(&cupsGetDests2) getDests;
    decltype(&cupsGetNamedDest) getNamedDest;
    decltype(&cupsFreeDests) freeDests;
    decltype(&cupsCopyDestInfo) copyDestInfo;
    decltype(&cupsFreeDestInfo) freeDestInfo;
    decltype(&cupsGetDestMediaDefault) getDestMediaDefault;
    decltype(&cupsFindDestDefault) findDestDefault;
    decltype(&ippGetResolution) getResolution;
    decltype(&cupsCreateDestJob) createDestJob;
    decltype(&cupsStartDestDocument) startDestDocument;
    decltype(&cupsWriteRequestData) writeRequestData;
    decltype(&cupsFinishDestDocument) finishDestDocument;
    decltype(&cupsCancelDestJob) cancelDestJob;
};

// Null when the library cannot be loaded: then there are no queues.
const Cups* LoadCups() {
    static std::once_flag once;
    static Cups cups;
    static bool loaded = false;
    std::call_once(once, [] {
        loaded = plat::BindLibrary("libcups.so.2", {
            {"cupsLastError", &cups.lastError},
            {"cupsGetOption", &cups.getOption},
            {"httpConnect2", &cups.connect},
            {"httpClose", &cups.close},
            {"httpSetTimeout", &cups.setTimeout},
            {"cupsServer", &cups.server},
            {"cupsSetServer", &cups.setServer},
            {"ippPort", &cups.port},
            {"cupsEncryption", &cups.encryption},
            {"cupsGetDests2", &cups.getDests},
            {"cupsGetNamedDest", &cups.getNamedDest},
            {"cupsFreeDests", &cups.freeDests},
            {"cupsCopyDestInfo", &cups.copyDestInfo},
            {"cupsFreeDestInfo", &cups.freeDestInfo},
            {"cupsGetDestMediaDefault", &cups.getDestMediaDefault},
            {"cupsFindDestDefault", &cups.findDestDefault},
            {"ippGetResolution", &cups.getResolution},
            {"cupsCreateDestJob", &cups.createDestJob},
            {"cupsStartDestDocument", &cups.startDestDocument},
            {"cupsWriteRequestData", &cups.writeRequestData},
            {"cupsFinishDestDocument", &cups.finishDestDocument},
            {"cupsCancelDestJob", &cups.cancelDestJob},
        });
    });
    return loaded ? &cups : nullptr;
}

bool IsFailure(ipp_status_t status) { return status > IPP_STATUS_OK_EVENTS_COMPLETE; }

// What a conversation that ran past its bound, or was given up, failed with.
DWORD BoundError(const ServerBound& bound) { return bound.cancel ? ERROR_PRINT_CANCELLED : ERROR_SERVICE_NOT_ACTIVE; }

// Why the scheduler refused or failed a request.
DWORD CupsError(const Cups& cups, const ServerBound& bound) {
    if (bound.Over()) return BoundError(bound);
    ipp_status_t status = cups.lastError();
    if (status == IPP_STATUS_ERROR_NOT_FOUND) return ERROR_INVALID_PRINTER_NAME;
    if (status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS) return ERROR_NOT_READY;
    // The connection broke, or the scheduler is going away.
    if (status == IPP_STATUS_ERROR_INTERNAL || status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
        return ERROR_SERVICE_NOT_ACTIVE;
    return ERROR_GEN_FAILURE;
}

// Asked by libcups whenever a wait for the server has lasted a slice: 1 to
// wait on, 0 to fail the request.
int GoOn(http_t*, void* bound) { return static_cast<const ServerBound*>(bound)->Over() ? 0 : 1; }

// A connection of its own to the scheduler, whose every wait keeps to
// `bound` (which must outlive it). While it is open, libcups has no server
// to fall back on for this thread: when a request fails it may ask again on
// a default connection of its own, with no bound (cupsGetNamedDest looks for
// the destination once more), and that must fail at once instead.
class Conversation {
public:
    Conversation(const Cups& cups, const ServerBound& bound) : cups_(cups) {
        if (bound.Over()) return;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(bound.deadline - std::chrono::steady_clock::now());
        int ms = static_cast<int>(std::clamp<long long>(left.count(), 1, kConnectMs));
        http_ = cups.connect(cups.server(), cups.port(), nullptr, AF_UNSPEC, cups.encryption(), 1, ms, nullptr);
        if (!http_) return;
        cups.setTimeout(http_, kWaitSlice, GoOn, const_cast<ServerBound*>(&bound));
        cups.setServer("/nonexistent/cups.sock");
    }
    ~Conversation() {
        if (!http_) return;
        cups_.close(http_);
        cups_.setServer(nullptr);  // the thread's own server again
    }
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;

    http_t* Http() const { return http_; }

private:
    const Cups& cups_;
    http_t* http_ = nullptr;
};

// A stopped queue, or one that refuses jobs, would keep the page where
// nobody sees it: that is a failure to print, said as such.
bool IsReady(const Cups& cups, const cups_dest_t* dest) {
    const char* state = cups.getOption("printer-state", dest->num_options, dest->options);
    const char* accepting = cups.getOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    return !(state && std::strcmp(state, "5") == 0) && !(accepting && std::strcmp(accepting, "false") == 0);
}

DWORD SendToQueue(const PrintTarget& target, const std::string& title, const std::string& pdf,
                  const ServerBound& bound) {
    const Cups* loaded = LoadCups();
    if (!loaded) return ERROR_SERVICE_NOT_ACTIVE;
    const Cups& cups = *loaded;
    Conversation conversation(cups, bound);
    http_t* http = conversation.Http();
    if (!http) return bound.Over() ? BoundError(bound) : ERROR_SERVICE_NOT_ACTIVE;
    cups_dest_t* dest = cups.getNamedDest(http, target.queue.c_str(), target.instance.empty() ? nullptr
                                                                                             : target.instance.c_str());
    DWORD error = 0;
    cups_dinfo_t* info = nullptr;
    int job = 0;
    if (!dest) {
        error = CupsError(cups, bound);
    } else if (!IsReady(cups, dest)) {
        error = ERROR_NOT_READY;
    } else if (!(info = cups.copyDestInfo(http, dest))) {
        error = CupsError(cups, bound);
    } else if (bound.Over()) {
        error = BoundError(bound);  // the print has been told as failed: no job is made now
    } else if (IsFailure(cups.createDestJob(http, dest, info, &job, title.c_str(), 0, nullptr))) {
        error = CupsError(cups, bound);
    } else if (cups.startDestDocument(http, dest, info, job, title.c_str(), CUPS_FORMAT_PDF, 0, nullptr, 1) !=
               HTTP_STATUS_CONTINUE) {
        error = bound.Over() ? BoundError(bound) : ERROR_GEN_FAILURE;
    } else {
        for (size_t at = 0; at < pdf.size() && !error; at += kChunk) {
            if (bound.Over()) error = BoundError(bound);
            else if (cups.writeRequestData(http, pdf.data() + at, std::min(kChunk, pdf.size() - at)) !=
                     HTTP_STATUS_CONTINUE)
                error = bound.Over() ? BoundError(bound) : ERROR_GEN_FAILURE;
        }
        if (IsFailure(cups.finishDestDocument(http, dest, info)) && !error) error = CupsError(cups, bound);
        if (error) cups.cancelDestJob(http, dest, job);  // heard only by a server that answers at once
    }
    if (info) cups.freeDestInfo(info);
    if (dest) cups.freeDests(1, dest);
    return error;
}

// A new file only: an existing one (or a link in its place) is never overwritten.
DWORD WriteNewFile(const std::string& path, const std::string& pdf, const std::atomic<bool>& cancel) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return errno == EEXIST ? ERROR_FILE_EXISTS : plat::PathErrorFromErrno(errno, path);
    DWORD error = 0;
    for (size_t at = 0; at < pdf.size() && !error;) {
        if (cancel) {
            error = ERROR_PRINT_CANCELLED;
            break;
        }
        ssize_t n = write(fd, pdf.data() + at, std::min(kChunk, pdf.size() - at));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = plat::ErrorFromErrno(errno);
        else if (n == 0) error = ERROR_DISK_FULL;
        else at += size_t(n);
    }
    if (!error && fsync(fd) != 0) error = plat::ErrorFromErrno(errno);
    if (close(fd) != 0 && !error) error = plat::ErrorFromErrno(errno);
    if (error) unlink(path.c_str());  // no half-written page is left behind
    return error;
}

}  // namespace

DWORD DeliverPdf(const PrintTarget& target, const std::string& title, const std::string& pdf,
                 const ServerBound& bound) {
    if (target.queue.empty()) return WriteNewFile(target.pdfPath, pdf, bound.cancel);
    return SendToQueue(target, title, pdf, bound);
}

std::vector<PrintQueue> ListPrintQueues(const ServerBound& bound) {
    std::vector<PrintQueue> queues;
    const Cups* cups = LoadCups();
    if (!cups) return queues;
    cups_dest_t* dests = nullptr;
    int count = 0;
    {
        Conversation conversation(*cups, bound);
        if (!conversation.Http()) return queues;
        count = cups->getDests(conversation.Http(), &dests);
    }
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& d = dests[i];
        PrintQueue q;
        q.name = d.name;
        q.instance = d.instance ? d.instance : "";
        const char* info = cups->getOption("printer-info", d.num_options, d.options);
        q.description = info && *info ? info : d.name;
        if (!q.instance.empty()) q.description += " (" + q.instance + ")";
        q.isDefault = d.is_default != 0;
        queues.push_back(std::move(q));
    }
    cups->freeDests(count, dests);
    return queues;
}

bool QueueSheet(const PrintQueue& queue, SheetGeometry& sheet, const ServerBound& bound) {
    const Cups* cups = LoadCups();
    if (!cups) return false;
    Conversation conversation(*cups, bound);
    http_t* http = conversation.Http();
    if (!http) return false;
    cups_dest_t* dest =
        cups->getNamedDest(http, queue.name.c_str(), queue.instance.empty() ? nullptr : queue.instance.c_str());
    cups_dinfo_t* info = dest ? cups->copyDestInfo(http, dest) : nullptr;
    cups_size_t size{};
    bool ok = info && cups->getDestMediaDefault(http, dest, info, 0, &size) && size.width > 0 && size.length > 0;
    if (ok) {
        int dpiX = 300, dpiY = 300;
        if (ipp_attribute_t* res = cups->findDestDefault(http, dest, info, "printer-resolution")) {
            ipp_res_t units;
            int x = cups->getResolution(res, 0, &dpiY, &units);
            if (units == IPP_RES_PER_CM) {
                x = (x * 254 + 50) / 100;
                dpiY = (dpiY * 254 + 50) / 100;
            }
            if (x > 0 && dpiY > 0) dpiX = x;
            else dpiY = 300;
        }
        sheet = SheetFromMedia(size.width, size.length, size.left, size.top, size.right, size.bottom, dpiX, dpiY);
    }
    if (info) cups->freeDestInfo(info);
    if (dest) cups->freeDests(1, dest);
    return ok && !bound.Over();
}

}  // namespace gdi
