// Printer device contexts. What is drawn on one is recorded, image by image,
// and EndDoc replays the record into a PDF document that goes to a CUPS
// queue or to a file; no raster of the whole sheet is ever held.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace gdi {

// Where a document goes: a CUPS destination, or a PDF file when queue is empty.
struct PrintTarget {
    std::string queue;
    std::string instance;
    std::string pdfPath;
};

// The sheet in device pixels; (0, 0) of the device context is the top-left
// corner of the printable area, which lies at (offsetX, offsetY) on the sheet.
struct SheetGeometry {
    int dpiX = 300, dpiY = 300;
    int physicalWidth = 0, physicalHeight = 0;
    int offsetX = 0, offsetY = 0;
    int printableWidth = 0, printableHeight = 0;
    double widthPoints = 0, heightPoints = 0;  // the page of the PDF
};

// A sheet of width x length with the given margins, all in hundredths of a
// millimetre (as CUPS gives media), at a resolution.
SheetGeometry SheetFromMedia(int width, int length, int left, int top, int right, int bottom, int dpiX, int dpiY);

// One image placed on the sheet: the destination rectangle (device pixels)
// and the image, kept at the size of its distinct pixels (a block that is
// an exact whole-number enlargement is stored once, small).
struct PrintedImage {
    int x = 0, y = 0, width = 0, height = 0;
    int imageWidth = 0, imageHeight = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
};
using PrintedPage = std::vector<PrintedImage>;

// A printer device context for a target with a given sheet; null if out of memory.
HDC CreatePrinterDC(const PrintTarget& target, const SheetGeometry& sheet);

// The pages recorded so far on a printer DC (the finished ones and the one
// being drawn); null for other DCs.
const std::vector<PrintedPage>* PrintedPages(HDC dc);

// Records `width` x `height` source pixels, read row by row through
// row(y, out) (y from 0 at the top), stretched onto the destination
// rectangle of a printer DC. False if the DC is not drawing a page.
template <class RowReader>
bool RecordImage(HDC dc, int x, int y, int dw, int dh, int width, int height, RowReader&& row);

// ---- the document's way out (print_pdf.cpp, print_queue.cpp) ----

// The pages as a PDF document; 0 or a Win32 error code. Stops early when
// `cancel` becomes true.
DWORD MakePdf(const SheetGeometry& sheet, const std::string& title, const std::vector<PrintedPage>& pages,
              const std::atomic<bool>& cancel, std::string& pdf);

// How long the print server is waited for, for any one question or job:
// a server that has not answered by then counts as one that does not answer.
constexpr std::chrono::seconds kServerBound{5};

// A conversation with the print server goes on until its deadline, or
// until `cancel` gives it up. Every call below that asks the server keeps
// to its bound; each may take some time, so the window's thread makes them
// on an Errand (print_errand.h).
struct ServerBound {
    std::chrono::steady_clock::time_point deadline;
    const std::atomic<bool>& cancel;
    bool Over() const { return cancel || std::chrono::steady_clock::now() >= deadline; }
};

// Sends a PDF document to a CUPS queue, or writes it to a new file; 0 or a
// Win32 error code. A file is written whatever the deadline, until cancelled.
DWORD DeliverPdf(const PrintTarget& target, const std::string& title, const std::string& pdf,
                 const ServerBound& bound);

// The CUPS destinations of this system, the default one first marked; none
// where the server cannot be asked within the bound.
struct PrintQueue {
    std::string name, instance;
    std::string description;  // what the system calls it, for people
    bool isDefault = false;
};
std::vector<PrintQueue> ListPrintQueues(const ServerBound& bound);

// The default media, printable area and resolution of a queue (300 dpi where
// it names none); false if the queue cannot be asked.
bool QueueSheet(const PrintQueue& queue, SheetGeometry& sheet, const ServerBound& bound);

// What the printer tells whoever listens: EndDoc's errand is about to make
// the document. The program installs no listener; tests install one that
// holds the job there to act while it runs.
class PrintListener {
public:
    virtual void MakingDocument() = 0;  // on the errand's thread

protected:
    ~PrintListener() = default;
};

// Installs the listener; it must live until the process ends. Null removes it.
void SetPrintListener(PrintListener* listener);

// ---- details of RecordImage ----
std::vector<uint32_t>* BeginRecord(HDC dc, int x, int y, int dw, int dh, int width, int height);
void EndRecord(HDC dc);

template <class RowReader>
bool RecordImage(HDC dc, int x, int y, int dw, int dh, int width, int height, RowReader&& row) {
    std::vector<uint32_t>* pixels = BeginRecord(dc, x, y, dw, dh, width, height);
    if (!pixels) return false;
    for (int r = 0; r < height; ++r) row(r, pixels->data() + size_t(r) * width);
    EndRecord(dc);
    return true;
}

}  // namespace gdi
