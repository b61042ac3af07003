// Printer device contexts: their sheet, the images drawn on them, the
// document and page calls, and EndDoc, which makes and sends the document on
// errands of their own while the abort procedure keeps the program's window
// alive, and tells the desktop where a saved file went.
#include "gdi/printer.h"

#include <chrono>
#include <cstring>
#include <new>
#include <numeric>
#include <optional>

#include "gdi/dc.h"
#include "gdi/print_errand.h"
#include "gdi/saved_notice.h"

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

std::atomic<PrintListener*> printListener{nullptr};

std::shared_ptr<PrinterJob> JobOf(HDC hdc) {
    DeviceContext* dc = FindDC(hdc);
    return dc ? dc->printer : nullptr;
}

// Waits for an errand of EndDoc, calling the abort procedure at once (so that
// what the print dialog uncovered is painted again) and then every 20 ms. The
// abort procedure saying stop gives the errand up. Writing a file is waited
// for until it has stopped, as it stops soon and takes its half-written file
// away; the print server is never waited for past `deadline` or past a stop,
// nor is the making of the document past a stop (a sheet at the printer's
// resolution takes cairo a while to compress, and nothing else waits for
// it). False when the errand was left unfinished.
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

// Drawing on a printer DC records what it can as images on the page:
// fills and copies. What would read the sheet back (text, blending, ROPs
// that combine with what is there) it cannot do. Drawing belongs on a page.
bool PrinterReady(const DeviceContext& dc) { return dc.printer->inPage ? true : Failed(ERROR_NOT_READY, false); }

// A fill is a one-pixel image stretched over its rectangle.
void PrinterFill(const DeviceContext& dc, const host::Rect& area, uint32_t pixel) {
    if (IsEmpty(area)) return;
    RecordImage(dc.handle, area.left, area.top, area.right - area.left, area.bottom - area.top, 1, 1,
                [pixel](int, uint32_t* out) { *out = pixel; });
}

// A copy records the source rectangle, cut to where the source has pixels,
// with its share of the destination.
bool PrinterCopy(const DeviceContext& dc, const host::Rect& dest, const SourceRows& src, int sx, int sy, int sw,
                 int sh, DWORD rop) {
    if (rop != SRCCOPY) return Failed(ERROR_NOT_SUPPORTED, false);
    if (IsEmpty(dest) || sw <= 0 || sh <= 0) return true;
    int dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    int left = std::max(sx, 0), top = std::max(sy, src.FirstRow());
    int right = std::min(sx + sw, src.Width()), bottom = std::min(sy + sh, src.EndRow());
    if (left >= right || top >= bottom) return true;  // nothing there to print
    int x0 = dest.left + int(int64_t(left - sx) * dw / sw), x1 = dest.left + int(int64_t(right - sx) * dw / sw);
    int y0 = dest.top + int(int64_t(top - sy) * dh / sh), y1 = dest.top + int(int64_t(bottom - sy) * dh / sh);
    if (x1 <= x0 || y1 <= y0) return true;  // less than a device pixel of it
    int n = right - left;
    bool recorded = RecordImage(dc.handle, x0, y0, x1 - x0, y1 - y0, n, bottom - top, [&](int r, uint32_t* out) {
        const uint32_t* p = src.Row(top + r, left, n, out);
        if (p != out) std::memcpy(out, p, size_t(n) * sizeof(uint32_t));
    });
    return recorded ? true : Failed(ERROR_NOT_ENOUGH_MEMORY, false);
}

int PrinterCaps(const DeviceContext& dc, int index) {
    const SheetGeometry& s = dc.printer->sheet;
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

const DeviceOps kPrinterOps = {
    .ready = PrinterReady,
    .fill = PrinterFill,
    .copy = PrinterCopy,
    .pixels = nullptr,
    .caps = PrinterCaps,
};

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
    auto dc = std::make_unique<DeviceContext>();
    dc->ops = &kPrinterOps;
    dc->printer = std::make_shared<PrinterJob>();
    dc->printer->target = target;
    dc->printer->sheet = sheet;
    return NewDC(std::move(dc));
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

void SetPrintListener(PrintListener* listener) { printListener = listener; }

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
        if (PrintListener* listener = printListener) listener->MakingDocument();
        Made made;
        made.error = MakePdf(sheet, title, pages, cancel, made.pdf);
        return made;
    });
    job->pages.clear();
    WaitForErrand(making, hdc, job->abortProc, cancelled, std::chrono::steady_clock::time_point::max());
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
    if (job->target.queue.empty()) TellFileSaved(job->target.pdfPath);
    return 1;
}
