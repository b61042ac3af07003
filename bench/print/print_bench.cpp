// Prints a shipped page, partly coloured, with each renderer on Letter at
// 600 dpi into a PDF file ("Save as PDF"), as the Print command does after
// the dialog: the drawing, then EndDoc making and writing the document.
// Prints the time, the peak memory above what the program held before, and
// the size of the PDF. Given a folder, it keeps the PDFs there (to look at
// the sheets); otherwise they go when it ends.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "page/page.h"
#include "platform/gdi/printer.h"
#include "print/print.h"
#include "screens/dialogs.h"

namespace {

long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    InitPalette();
    if (!AllocPageBuffers() || !LoadPage(QUILLON_SOURCE_DIR "/resources/pages/page05.qpg")) return 1;
    for (int i = 0; i < PAGE_BYTES / 3; ++i)  // the top third of the paper painted
        if (lpDib[PAGE_BYTES - 1 - i] == PIXEL_PAPER) lpDib[PAGE_BYTES - 1 - i] = BYTE(1 + (i / 660 / 20) % 224);
    bool keep = argc > 1;
    fs::path dir = keep ? fs::path(argv[1])
                        : fs::temp_directory_path() / ("quillon-print-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    gdi::SheetGeometry letter = gdi::SheetFromMedia(21590, 27940, 635, 508, 635, 508, 600, 600);
    std::printf("Letter at 600 dpi, printable %d x %d\n", letter.printableWidth, letter.printableHeight);
    const char* names[] = {"Default", "Alternate 1", "Alternate 2"};
    for (int option : {PRINT_DEFAULT, PRINT_ALT1, PRINT_ALT2}) {
        for (int run = 0; run < 3; ++run) {
            fs::path pdf = dir / ("option" + std::to_string(option) + "-" + std::to_string(run) + ".pdf");
            fs::remove(pdf);
            nPrintOption = option;
            std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
            long before = StatusKb("VmRSS:");
            auto start = std::chrono::steady_clock::now();
            HDC dc = gdi::CreatePrinterDC({"", "", pdf.string()}, letter);
            DOCINFOA di{sizeof(DOCINFOA), "Quillon: Printing", nullptr, nullptr, 0};
            StartDocA(dc, &di);
            StartPage(dc);
            if (option == PRINT_DEFAULT) PrintDefault(dc, letter.printableWidth, letter.printableHeight);
            else PrintAlternate(dc, letter.printableWidth, letter.printableHeight);
            EndPage(dc);
            int ended = EndDoc(dc);
            DeleteDC(dc);
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            long peak = StatusKb("VmHWM:");
            std::printf("%-12s run %d: %s, %7.1f ms, peak extra memory %6.1f MiB, PDF %7.1f KB\n", names[option], run,
                        ended > 0 ? "printed" : "FAILED", ms, (peak - before) / 1024.0,
                        fs::exists(pdf) ? fs::file_size(pdf) / 1024.0 : 0.0);
        }
    }
    if (!keep) fs::remove_all(dir);
    FreePageBuffers();
    return 0;
}
