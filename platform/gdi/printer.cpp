// Printer device contexts: their sheet, the images drawn on them, the
// document and page calls, and EndDoc, which makes and sends the document on
// errands of their own while the abort procedure keeps the program's window
// alive.
#include "gdi/printer.h"

#include <chrono>
#include <cstring>
#include <new>
#include <numeric>
#include <optional>

#include "gdi/dc.h"
#include "gdi/print_errand.h"

namespace gdi {

struct PrinterJob {
    PrintTarget target;
    SheetGeometry sheet;
    ABORTPROC abortProc = nullptr;
    bool inDoc = false, inPage = false;
    std::string title;
    std::vector<PrintedPage> pages;
    PrintedImage drawing;            // the image being recorded: its destination
    std::vector<uint32_t> fullSize;  // and its pixels before they are reduced
};

namespace {

std::atomic<DeliveryHook> deliveryHook{nullptr};

std::shared_ptr<PrinterJob> JobOf(HDC hdc) {
    DeviceContext* dc = FindDC(hdc);
    return dc ? dc->printer : nullptr;
}

// Waits for an errand of EndDoc, calling the abort procedure at once (so that
// what the print dialog uncovered is painted again) and then every 20 ms. The
// abort procedure saying stop gives the errand up. Work of this process's own
// (making the document, writing a file) is waited for until it has stopped,
// as it stops soon; the print server is never waited for past `deadline` or
// past a stop. False when the errand was left unfinished.
template <class Result>
bool WaitForErrand(Errand<Result>& errand, HDC hdc, ABORTPROC abortProc, bool& cancelled,
                   std::optional<std::chrono::steady_clock::time_point> deadline) {
    auto stopAsked = [&] { return abortProc && !abortProc(hdc, 0); };
    if (!cancelled && stopAsked()) cancelled = true;
    for (;;) {
        if (cancelled) errand.GiveUp();
        if (cancelled && deadline) return errand.Done();
        if (errand.WaitFor(std::chrono::milliseconds(20))) return true;
        if (deadline && std::chrono::steady_clock::now() >= *deadline) {
            errand.GiveUp();
            return errand.Done();
        }
        if (!cancelled && stopAsked()) cancelled = true;
    }
}

int ToPixels(int hundredthsOfMm, int dpi) { return int((int64_t(hundredthsOfMm) * dpi + 1270) / 2540); }

// The largest factor by which every run of equal pixels along a row (kx),
// and every run of equal rows (ky), is a whole multiple: the image is then
// exactly its (width / kx) x (height / ky) pixels, each repeated.
void RepeatFactors(const std::vector<uint32_t>& p, int width, int height, int& kx, int& ky) {
    kx = width;
    for (int y = 0; y < height && kx > 1; ++y) {
        const uint32_t* row = p.data() + size_t(y) * width;
        int run = 1;
        for (int x = 1; x < width; ++x) {
            if (row[x] == row[x - 1]) {
                ++run;
                continue;
            }
            kx = std::gcd(kx, run);
            run = 1;
        }
        kx = std::gcd(kx, run);
    }
    ky = height;
    int run = 1;
    for (int y = 1; y < height && ky > 1; ++y) {
        if (std::memcmp(p.data() + size_t(y) * width, p.data() + size_t(y - 1) * width, size_t(width) * 4) == 0) {
            ++run;
            continue;
        }
        ky = std::gcd(ky, run);
        run = 1;
    }
    ky = std::gcd(ky, run);
}

}  // namespace

SheetGeometry SheetFromMedia(int width, int length, int left, int top, int right, int bottom, int dpiX, int dpiY) {
    SheetGeometry s;
    s.dpiX = dpiX;
    s.dpiY = dpiY;
    s.physicalWidth = ToPixels(width, dpiX);
    s.physicalHeight = ToPixels(length, dpiY);
    s.offsetX = ToPixels(left, dpiX);
    s.offsetY = ToPixels(top, dpiY);
    s.printableWidth = ToPixels(width - left - right, dpiX);
    s.printableHeight = ToPixels(length - top - bottom, dpiY);
    s.widthPoints = width * 72.0 / 2540;
    s.heightPoints = length * 72.0 / 2540;
    return s;
}

HDC CreatePrinterDC(const PrintTarget& target, const SheetGeometry& sheet) {
    HDC hdc = CreateCompatibleDC(nullptr);
    DeviceContext* dc = FindDC(hdc);
    if (!dc) return nullptr;
    dc->bitmap = nullptr;  // a printer DC draws into no bitmap
    dc->printer = std::make_shared<PrinterJob>();
    dc->printer->target = target;
    dc->printer->sheet = sheet;
    return hdc;
}

const std::vector<PrintedPage>* PrintedPages(HDC hdc) {
    DeviceContext* dc = FindDC(hdc);
    return dc && dc->printer ? &dc->printer->pages : nullptr;
}

std::vector<uint32_t>* BeginRecord(HDC hdc, int x, int y, int dw, int dh, int width, int height) {
    std::shared_ptr<PrinterJob> job = JobOf(hdc);
    if (!job || !job->inPage || width <= 0 || height <= 0 || dw <= 0 || dh <= 0) return nullptr;
    try {
        job->fullSize.resize(size_t(width) * height);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    job->drawing = PrintedImage{x, y, dw, dh, width, height, {}};
    return &job->fullSize;
}

void EndRecord(HDC hdc) {
    std::shared_ptr<PrinterJob> job = JobOf(hdc);
    if (!job) return;
    PrintedImage image = std::move(job->drawing);
    int kx, ky;
    RepeatFactors(job->fullSize, image.imageWidth, image.imageHeight, kx, ky);
    int w = image.imageWidth / kx, h = image.imageHeight / ky;
    try {
        image.pixels.resize(size_t(w) * h);
        for (int r = 0; r < h; ++r) {
            const uint32_t* from = job->fullSize.data() + size_t(r) * ky * image.imageWidth;
            for (int c = 0; c < w; ++c) image.pixels[size_t(r) * w + c] = from[size_t(c) * kx];
        }
        image.imageWidth = w;
        image.imageHeight = h;
        job->pages.back().push_back(std::move(image));
    } catch (const std::bad_alloc&) {
        // the sheet goes without this image, as a driver out of memory would print it
    }
    // A large image's pixels are not kept for the next one.
    if (job->fullSize.size() > (1u << 16)) std::vector<uint32_t>().swap(job->fullSize);
}

void SetDeliveryHook(DeliveryHook hook) { deliveryHook = hook; }

int PrinterCaps(const PrinterJob& job, int index) {
    const SheetGeometry& s = job.sheet;
    switch (index) {
        case HORZRES: return s.printableWidth;
        case VERTRES: return s.printableHeight;
        case LOGPIXELSX: return s.dpiX;
        case LOGPIXELSY: return s.dpiY;
        case PHYSICALWIDTH: return s.physicalWidth;
        case PHYSICALHEIGHT: return s.physicalHeight;
        case PHYSICALOFFSETX: return s.offsetX;
        case PHYSICALOFFSETY: return s.offsetY;
        case BITSPIXEL: return 24;
        case PLANES: return 1;
        default: return 0;
    }
}

}  // namespace gdi

using namespace gdi;

int WINAPI StartDocA(HDC hdc, const DOCINFOA* info) {
    std::shared_ptr<PrinterJob> job = JobOf(hdc);
    if (!job || job->inDoc) return SP_ERROR;
    job->title = info && info->lpszDocName ? info->lpszDocName : "Document";
    job->pages.clear();
    job->inDoc = true;
    return 1;
}

int WINAPI StartPage(HDC hdc) {
    std::shared_ptr<PrinterJob> job = JobOf(hdc);
    if (!job || !job->inDoc || job->inPage) return SP_ERROR;
    job->pages.emplace_back();
    job->inPage = true;
    return 1;
}

int WINAPI EndPage(HDC hdc) {
    std::shared_ptr<PrinterJob> job = JobOf(hdc);
    if (!job || !job->inPage) return SP_ERROR;
    job->inPage = false;
    return 1;
}

int WINAPI AbortDoc(HDC hdc) {
    std::shared_ptr<PrinterJob> job = JobOf(hdc);
    if (!job) return SP_ERROR;
    job->inDoc = job->inPage = false;
    job->pages.clear();
    return 1;
}

int WINAPI SetAbortProc(HDC hdc, ABORTPROC proc) {
    std::shared_ptr<PrinterJob> job = JobOf(hdc);
    if (!job) return SP_ERROR;
    job->abortProc = proc;
    return 1;
}

int WINAPI EndDoc(HDC hdc) {
    // Held here, so that the job outlives a DeleteDC from inside the abort procedure.
    std::shared_ptr<PrinterJob> job = JobOf(hdc);
    if (!job || !job->inDoc) return SP_ERROR;
    job->inPage = false;

    // Each errand gets its own copy of what it works on: one left behind
    // never reads the job, which the program may delete or start again.
    struct Made {
        DWORD error = ERROR_GEN_FAILURE;
        std::string pdf;
    };
    bool cancelled = false;
    Errand<Made> making([sheet = job->sheet, title = job->title,
                         pages = std::move(job->pages)](const std::atomic<bool>& cancel) {
        if (DeliveryHook hook = deliveryHook) hook();
        Made made;
        made.error = MakePdf(sheet, title, pages, cancel, made.pdf);
        return made;
    });
    job->pages.clear();
    WaitForErrand(making, hdc, job->abortProc, cancelled, std::nullopt);
    Made made = making.Take();
    DWORD error = made.error;

    if (!error && !cancelled) {
        // A file is this process's own work; a queue's server is waited for only so long.
        std::optional<std::chrono::steady_clock::time_point> deadline;
        if (!job->target.queue.empty()) deadline = std::chrono::steady_clock::now() + kServerBound;
        Errand<DWORD> delivering([target = job->target, title = job->title, pdf = std::move(made.pdf),
                                  until = deadline.value_or(std::chrono::steady_clock::time_point::max())](
                                     const std::atomic<bool>& cancel) {
            return DeliverPdf(target, title, pdf, ServerBound{until, cancel});
        });
        error = WaitForErrand(delivering, hdc, job->abortProc, cancelled, deadline) ? delivering.Take()
                                                                                     : ERROR_SERVICE_NOT_ACTIVE;
    }
    job->inDoc = false;
    if (cancelled) {
        SetLastError(ERROR_PRINT_CANCELLED);
        return SP_APPABORT;
    }
    if (error) {
        SetLastError(error);
        return error == ERROR_DISK_FULL ? SP_OUTOFDISK : SP_ERROR;
    }
    return 1;
}
