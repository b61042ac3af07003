// Printer DCs: their sheet, the document calls, and what EndDoc does when
// the document cannot go where it should; the print dialog driven by keys.
#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>

#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "pdf_raster.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/printer.h"
#include "private_server.h"
#include "testing/headless.h"
#include "testing/print_hold.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The folder of the CUPS server the print dialog tests talk to, through its cups.sock. The build
// sets it by a macro.
const std::string kCupsDir = QUILLON_CUPS_DIR;

// A small picture drawn on the page of a printer DC that writes a PDF file.
class PrinterDc : public ::testing::Test {
protected:
    // Leaves the document open with one finished page, so that the test itself calls EndDoc and
    // sees its result. Sizes are in hundredths of a millimetre: 21000 by 29700 is A4, here at 300
    // dpi with no margins. The DC stays in dc_, and TearDown deletes it.
    HDC Open(const std::string& pdfPath) {
        gdi::SheetGeometry sheet = gdi::SheetFromMedia(21000, 29700, 0, 0, 0, 0, 300, 300);
        dc_ = gdi::CreatePrinterDC({"", "", pdfPath}, sheet);
        DOCINFOA di{sizeof(DOCINFOA), "test", nullptr, nullptr, 0};
        EXPECT_GT(StartDocA(dc_, &di), 0);
        EXPECT_GT(StartPage(dc_), 0);
        // BITMAPINFO has room for one colour only, so this struct lays two behind the header, as
        // biClrUsed says. An RGBQUAD starts with blue, so {0, 0, 255, 0} is red.
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD colours[2];
        } bmi{{sizeof(BITMAPINFOHEADER), 4, 4, 1, 8, BI_RGB, 0, 0, 0, 2, 0}, {{0, 0, 0, 0}, {0, 0, 255, 0}}};
        // One byte a pixel, an index into the two colours. A row of 4 pixels is 4 bytes, which
        // already meets the four-byte alignment of DIB rows, so no padding is needed.
        BYTE bits[16] = {0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0};
        // The result counts rows of the source, so it is 4 although the picture covers 400 device
        // pixels.
        EXPECT_EQ(4, StretchDIBits(dc_, 100, 100, 400, 400, 0, 0, 4, 4, bits, reinterpret_cast<BITMAPINFO*>(&bmi),
                                   DIB_RGB_COLORS, SRCCOPY));
        EXPECT_GT(EndPage(dc_), 0);
        return dc_;
    }
    // Runs after a failed ASSERT too, so a test that stops half way still gives its DC back. dc_
    // is null when a test made none.
    void TearDown() override {
        if (dc_) DeleteDC(dc_);
    }
    TempDir dir_;
    HDC dc_ = nullptr;
};

TEST_F(PrinterDc, SheetFromMediaInDevicePixels) {
    // Hundredths of a millimetre become pixels by dpi / 2540: 21590 * 600 / 2540 = 5100, and the
    // margins 635 and 508 become 150 and 120. The printable width is 5100 - 2 * 150 = 4800, the
    // height 6600 - 2 * 120 = 6360. In points, 21590 * 72 / 2540 = 612.
    gdi::SheetGeometry s = gdi::SheetFromMedia(21590, 27940, 635, 508, 635, 508, 600, 600);
    EXPECT_EQ(5100, s.physicalWidth);
    EXPECT_EQ(6600, s.physicalHeight);
    EXPECT_EQ(150, s.offsetX);
    EXPECT_EQ(120, s.offsetY);
    EXPECT_EQ(4800, s.printableWidth);
    EXPECT_EQ(6360, s.printableHeight);
    EXPECT_NEAR(612, s.widthPoints, 0.01);
    EXPECT_NEAR(792, s.heightPoints, 0.01);
}

TEST_F(PrinterDc, CallsOutOfOrderFail) {
    gdi::SheetGeometry sheet = gdi::SheetFromMedia(21000, 29700, 0, 0, 0, 0, 300, 300);
    dc_ = gdi::CreatePrinterDC({"", "", (dir_.Path() / "x.pdf").string()}, sheet);
    // No StartDocA came before, so each step of a document has to refuse, and the refused EndDoc
    // must not leave a file behind either.
    EXPECT_LE(StartPage(dc_), 0);
    EXPECT_LE(EndPage(dc_), 0);
    EXPECT_LE(EndDoc(dc_), 0);
    HDC memory = CreateCompatibleDC(nullptr);
    EXPECT_FALSE(BitBlt(dc_, 0, 0, 1, 1, memory, 0, 0, SRCCOPY));  // not on a page
    DeleteDC(memory);
    EXPECT_FALSE(fs::exists(dir_.Path() / "x.pdf"));
}

TEST_F(PrinterDc, AnExistingFileIsNeverOverwritten) {
    fs::path pdf = dir_.Path() / "taken.pdf";
    // The unnamed stream closes at the end of this statement, so the four bytes are in the file
    // before EndDoc meets it. The size of 4 below shows that they stayed.
    std::ofstream(pdf) << "keep";
    Open(pdf.string());
    EXPECT_LE(EndDoc(dc_), 0);
    EXPECT_EQ(DWORD(ERROR_FILE_EXISTS), GetLastError());
    EXPECT_EQ(4u, fs::file_size(pdf));
}

TEST_F(PrinterDc, AMissingFolderFails) {
    // Open's own checks pass although the folder does not exist: the path matters only once EndDoc
    // delivers the document.
    Open((dir_.Path() / "gone" / "page.pdf").string());
    EXPECT_LE(EndDoc(dc_), 0);
    EXPECT_EQ(DWORD(ERROR_PATH_NOT_FOUND), GetLastError());
}

// A limit on file sizes is told as such, not as a full disk.
TEST_F(PrinterDc, AFileSizeLimitFailsAndLeavesNoHalfFile) {
    fs::path pdf = dir_.Path() / "page.pdf";
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with EFBIG instead, which EndDoc can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{512, 512};  // this process may write files of 512 bytes at most
    // Both the soft and the hard limit go down. A process without privileges cannot raise the hard
    // one again, so the limit holds until this process ends.
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
    Open(pdf.string());
    EXPECT_EQ(SP_ERROR, EndDoc(dc_));
    EXPECT_EQ(DWORD(ERROR_FILE_TOO_LARGE), GetLastError());
    EXPECT_FALSE(fs::exists(pdf));
}

TEST_F(PrinterDc, NoPrintingServiceFails) {
    // A value that starts with a slash names a socket file for CUPS. There is none at this path,
    // so connecting fails at once. Starting the document and its page still works, and only EndDoc
    // tells of the missing service.
    setenv("CUPS_SERVER", (dir_.Path() / "no-server.sock").c_str(), 1);
    gdi::SheetGeometry sheet = gdi::SheetFromMedia(21000, 29700, 0, 0, 0, 0, 300, 300);
    dc_ = gdi::CreatePrinterDC({"SOMEWHERE", "", ""}, sheet);
    DOCINFOA di{sizeof(DOCINFOA), "test", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc_, &di), 0);
    ASSERT_GT(StartPage(dc_), 0);
    ASSERT_GT(EndPage(dc_), 0);
    EXPECT_LE(EndDoc(dc_), 0);
    EXPECT_EQ(DWORD(ERROR_SERVICE_NOT_ACTIVE), GetLastError());
}

std::atomic<bool> held{false};
// Set as the delivery hook, this stretches the making of the document to at least 200 ms, so that
// EndDoc has time to call the abort procedure repeatedly.
void HoldAWhile() {
    held = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}
// Shared by both abort procedures and not reset between tests.
std::atomic<int> abortCalls{0};
BOOL CALLBACK CountingAbortProc(HDC, int) {
    ++abortCalls;
    return TRUE;
}
BOOL CALLBACK CancellingAbortProc(HDC, int) {
    ++abortCalls;
    // Counting from zero, two calls return TRUE and the third FALSE, well within the 200 ms hold.
    // If the counting test ran earlier in this process, the count is past 3 already and the first
    // call cancels; the outcome is the same.
    return abortCalls < 3;
}

TEST_F(PrinterDc, TheAbortProcedureRunsWhileTheDocumentIsMade) {
    fs::path pdf = dir_.Path() / "page.pdf";
    gdi::SetDeliveryHook(HoldAWhile);
    Open(pdf.string());
    SetAbortProc(dc_, CountingAbortProc);
    EXPECT_GT(EndDoc(dc_), 0);
    // The hook outlives the DC, so it is taken out here, or later documents of this process would
    // be held too.
    gdi::SetDeliveryHook(nullptr);
    EXPECT_TRUE(held);
    // Calls at about 0, 50, 100 and 150 ms make four.
    EXPECT_GE(abortCalls, 4);  // 200 ms held: at once, then at least every 50 ms
    EXPECT_GT(fs::file_size(pdf), 500u);
}

TEST_F(PrinterDc, AnAbortProcedureThatSaysStopCancels) {
    fs::path pdf = dir_.Path() / "page.pdf";
    gdi::SetDeliveryHook(HoldAWhile);
    Open(pdf.string());
    SetAbortProc(dc_, CancellingAbortProc);
    // A cancel has a result of its own, apart from SP_ERROR, and must leave no file under the
    // final name.
    EXPECT_EQ(SP_APPABORT, EndDoc(dc_));
    gdi::SetDeliveryHook(nullptr);
    EXPECT_FALSE(fs::exists(pdf));
}

// Every drawing call on a printer DC either puts its work on the sheet or
// fails and says why; none reports success and leaves the sheet as it was.
// Each call draws in a cell of its own, filled grey before, and the cell's
// middle on the PDF shows what became of it.
TEST_F(PrinterDc, EveryDrawingCallIsOnTheSheetOrFails) {
    // Put in as the last error before each call. A call that draws must leave it alone, and one
    // that fails must replace it with its reason.
    constexpr DWORD kUntouched = 0xC0DE;
    // Written as 0xRRGGBB, the order of the rasterised page and of 32-bit DIB pixels. RGB() puts
    // red in the lowest byte, so the brushes below are spelled out separately.
    constexpr uint32_t kGrey = 0x808080, kRed = 0xFF0000, kGreen = 0x00A000, kBlue = 0x0000FF, kOrange = 0xFF8000;
    gdi::SheetGeometry sheet = gdi::SheetFromMedia(21000, 29700, 0, 0, 0, 0, 300, 300);
    fs::path pdf = dir_.Path() / "calls.pdf";
    dc_ = gdi::CreatePrinterDC({"", "", pdf.string()}, sheet);
    DOCINFOA di{sizeof(DOCINFOA), "calls", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc_, &di), 0);
    ASSERT_GT(StartPage(dc_), 0);

    HBRUSH grey = CreateSolidBrush(RGB(0x80, 0x80, 0x80)), red = CreateSolidBrush(RGB(0xFF, 0, 0));
    HBRUSH green = CreateSolidBrush(RGB(0, 0xA0, 0)), blueBrush = CreateSolidBrush(RGB(0, 0, 0xFF));
    // The current brush of the printer DC: it fills Rectangle, Ellipse, Polygon and PATCOPY, which
    // is why the table expects green for them. FillRect is handed its own brush.
    SelectObject(dc_, green);
    HDC memory = CreateCompatibleDC(nullptr);
    const int w = 200;  // the side of a cell
    HBITMAP blue = CreateCompatibleBitmap(memory, w, w);
    SelectObject(memory, blue);
    RECT all{0, 0, w, w};
    FillRect(memory, &all, blueBrush);
    // All four pixels are alike, so neither scaling nor the bottom-up order of the rows can change
    // what the middle shows.
    struct {
        BITMAPINFOHEADER h;
        uint32_t pixels[4];
    } dib{{sizeof(BITMAPINFOHEADER), 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0}, {kOrange, kOrange, kOrange, kOrange}};
    const auto* info = reinterpret_cast<const BITMAPINFO*>(&dib);
    const uint32_t argb[4] = {0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00};

    struct Call {
        const char* name;
        std::function<bool(const RECT& cell)> draw;  // whether the call said it drew
        DWORD error;      // 0 where the call draws, or the error it fails with
        uint32_t middle;  // what it draws at the cell's middle
    };
    // The order counts: a call's index picks its cell, and the close look at SetDIBitsToDevice
    // below names index 10. New calls belong after that one. Calls expected to fail have grey as
    // their middle, the colour the cell had before.
    const std::vector<Call> calls = {
        {"FillRect", [&](const RECT& c) { return FillRect(dc_, &c, red) != 0; }, 0, kRed},
        {"Rectangle", [&](const RECT& c) { return Rectangle(dc_, c.left, c.top, c.right, c.bottom); }, 0, kGreen},
        {"Ellipse", [&](const RECT& c) { return Ellipse(dc_, c.left, c.top, c.right, c.bottom); }, 0, kGreen},
        {"Polygon",
         [&](const RECT& c) {
             // The corners lie at the middles of the cell's sides, so the diamond covers the
             // cell's middle.
             POINT diamond[4] = {{c.left + w / 2, c.top}, {c.right, c.top + w / 2}, {c.left + w / 2, c.bottom},
                                 {c.left, c.top + w / 2}};
             return Polygon(dc_, diamond, 4);
         },
         0, kGreen},
        {"BitBlt", [&](const RECT& c) { return BitBlt(dc_, c.left, c.top, w, w, memory, 0, 0, SRCCOPY); }, 0, kBlue},
        {"StretchBlt", [&](const RECT& c) { return StretchBlt(dc_, c.left, c.top, w, w, memory, 0, 0, 8, 8, SRCCOPY); },
         0, kBlue},
        {"BitBlt PATCOPY", [&](const RECT& c) { return BitBlt(dc_, c.left, c.top, w, w, nullptr, 0, 0, PATCOPY); }, 0,
         kGreen},
        {"BitBlt BLACKNESS", [&](const RECT& c) { return BitBlt(dc_, c.left, c.top, w, w, nullptr, 0, 0, BLACKNESS); },
         0, 0x000000},
        {"BitBlt WHITENESS", [&](const RECT& c) { return BitBlt(dc_, c.left, c.top, w, w, nullptr, 0, 0, WHITENESS); },
         0, 0xFFFFFF},
        {"StretchDIBits",
         [&](const RECT& c) {
             return StretchDIBits(dc_, c.left, c.top, w, w, 0, 0, 2, 2, dib.pixels, info, DIB_RGB_COLORS, SRCCOPY) == 2;
         },
         0, kOrange},
        {"SetDIBitsToDevice",
         [&](const RECT& c) {
             return SetDIBitsToDevice(dc_, c.left, c.top, 2, 2, 0, 0, 0, 2, dib.pixels, info, DIB_RGB_COLORS) == 2;
         },
         0, kGrey},  // two device pixels: too small to see at the middle, looked at below
        {"BitBlt SRCPAINT", [&](const RECT& c) { return BitBlt(dc_, c.left, c.top, w, w, memory, 0, 0, SRCPAINT); },
         ERROR_NOT_SUPPORTED, kGrey},
        {"BitBlt SRCAND", [&](const RECT& c) { return BitBlt(dc_, c.left, c.top, w, w, memory, 0, 0, SRCAND); },
         ERROR_NOT_SUPPORTED, kGrey},
        {"StretchDIBits SRCINVERT",
         [&](const RECT& c) {
             return StretchDIBits(dc_, c.left, c.top, w, w, 0, 0, 2, 2, dib.pixels, info, DIB_RGB_COLORS, SRCINVERT) != 0;
         },
         ERROR_NOT_SUPPORTED, kGrey},
        {"TextOutA", [&](const RECT& c) { return TextOutA(dc_, c.left, c.top, "WWW", 3); }, ERROR_NOT_SUPPORTED, kGrey},
        {"DrawTextA",
         [&](const RECT& c) {
             // DrawTextA takes a rectangle it may change, and the cell is const.
             RECT r = c;
             return DrawTextA(dc_, "WWW", -1, &r, DT_SINGLELINE) != 0;
         },
         ERROR_NOT_SUPPORTED, kGrey},
        {"SetPixel", [&](const RECT& c) { return SetPixel(dc_, c.left + w / 2, c.top + w / 2, 0) != CLR_INVALID; },
         ERROR_NOT_SUPPORTED, kGrey},
        {"GetPixel", [&](const RECT& c) { return GetPixel(dc_, c.left, c.top) != CLR_INVALID; }, ERROR_NOT_SUPPORTED,
         kGrey},
        {"DrawArgb", [&](const RECT& c) { return gdi::DrawArgb(dc_, c.left + w / 2 - 1, c.top + w / 2 - 1, 2, 2, argb); },
         ERROR_NOT_SUPPORTED, kGrey},
        {"BitBlt from the printer", [&](const RECT&) { return BitBlt(memory, 0, 0, 1, 1, dc_, 0, 0, SRCCOPY); },
         ERROR_NOT_SUPPORTED, kGrey},
    };
    // Eight cells to a row, 280 apart, which leaves 80 pixels between neighbours. Index 10 is at
    // left 100 + 2 * 280 = 660, top 100 + 280 = 380. Every edge is a multiple of 4, so it falls
    // between whole pixels at 75 dpi.
    auto cellOf = [&](size_t i) {
        int left = 100 + int(i % 8) * 280, top = 100 + int(i / 8) * 280;
        return RECT{left, top, left + w, top + w};
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(calls[i].name);
        RECT cell = cellOf(i);
        ASSERT_TRUE(FillRect(dc_, &cell, grey));
        // Set after the grey fill and right before the call, so that what is read afterwards comes
        // from the call under test.
        SetLastError(kUntouched);
        EXPECT_EQ(calls[i].draw(cell), calls[i].error == 0);
        EXPECT_EQ(GetLastError(), calls[i].error ? calls[i].error : kUntouched);
    }
    ASSERT_GT(EndPage(dc_), 0);

    // Off the page, nothing is drawn.
    RECT cell = cellOf(0);
    // The page has ended but the document has not. Drawing is refused here, and EndDoc below must
    // still succeed after these refusals.
    SetLastError(kUntouched);
    EXPECT_FALSE(FillRect(dc_, &cell, red));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_READY));
    EXPECT_FALSE(BitBlt(dc_, 0, 0, 1, 1, memory, 0, 0, SRCCOPY));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_READY));
    ASSERT_GT(EndDoc(dc_), 0);

    // At 75 dpi, four device pixels to one.
    Raster page = Rasterise(pdf, 75);
    ASSERT_GT(page.width, 0);
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(calls[i].name);
        RECT c = cellOf(i);
        EXPECT_PRED3(Near, page.At((c.left + w / 2) / 4, (c.top + w / 2) / 4), calls[i].middle, 2);
    }
    // At 300 dpi one raster pixel is one device pixel. Of this 4 x 4 window the first 2 x 2 are
    // the orange picture, so (0, 0) is orange and (3, 3) still grey.
    Raster corner = Rasterise(pdf, 300, cellOf(10).left, cellOf(10).top, 4, 4);  // SetDIBitsToDevice's 2 x 2
    ASSERT_GT(corner.width, 0);
    EXPECT_PRED3(Near, corner.At(0, 0), kOrange, 2);
    EXPECT_PRED3(Near, corner.At(3, 3), kGrey, 2);

    for (HGDIOBJ o : {HGDIOBJ(grey), HGDIOBJ(red), HGDIOBJ(blueBrush)}) DeleteObject(o);
    // GDI objects must not be deleted while selected into a DC. The stock brush takes green's
    // place first, and the memory DC goes before the bitmap it holds.
    SelectObject(dc_, GetStockObject(WHITE_BRUSH));
    DeleteObject(green);
    DeleteDC(memory);
    DeleteObject(blue);
}

// Every question to a server that has stopped answering comes back soon
// after its bound, as a failure: a thread the program has left waiting for
// it ends instead of hanging on.
TEST(PrintServer, AStoppedServerIsGivenUpSoonAfterTheBound) {
    PrivateServer server;
    ASSERT_TRUE(server.Start());
    // A stopped process still has its connections taken by the system, so the client gets no error
    // and waits for a reply. That makes the bound, not a refused connection, end each question
    // below.
    ASSERT_TRUE(server.Hang());
    using Clock = std::chrono::steady_clock;
    // kBound is the deadline handed to each question, and kSoon the slack for noticing it: an
    // answer must come in under 4 seconds.
    constexpr auto kBound = std::chrono::seconds(1), kSoon = std::chrono::seconds(3);
    std::atomic<bool> cancel{false};
    auto took = [](Clock::time_point since) { return Clock::now() - since; };

    Clock::time_point asked = Clock::now();
    // A listing has no error code to give; failure shows as an empty list.
    EXPECT_TRUE(gdi::ListPrintQueues({asked + kBound, cancel}).empty());
    EXPECT_LT(took(asked), kBound + kSoon) << "listing the queues";

    asked = Clock::now();
    gdi::SheetGeometry sheet;
    EXPECT_FALSE(gdi::QueueSheet({"DEFAULT", "", "DEFAULT", true}, sheet, {asked + kBound, cancel}));
    EXPECT_LT(took(asked), kBound + kSoon) << "asking for a sheet";

    asked = Clock::now();
    // The content need not be a PDF, since the server never answers and the job is not printed.
    EXPECT_EQ(DWORD(ERROR_SERVICE_NOT_ACTIVE),
              gdi::DeliverPdf({"DEFAULT", "", ""}, "test", std::string(1000, 'x'), {asked + kBound, cancel}));
    EXPECT_LT(took(asked), kBound + kSoon) << "sending a job";

    // Given up before its bound, a question ends as soon.
    asked = Clock::now();
    // The deadline of the next question is an hour away, so only this flag, raised after one
    // second, can end it in time. The error then says cancelled instead of service not active.
    std::thread giveUp([&] {
        std::this_thread::sleep_for(kBound);
        cancel = true;
    });
    EXPECT_EQ(DWORD(ERROR_PRINT_CANCELLED),
              gdi::DeliverPdf({"DEFAULT", "", ""}, "test", "x", {asked + std::chrono::hours(1), cancel}));
    // The thread writes to cancel, a local of this test, and must have ended before either goes
    // away.
    giveUp.join();
    EXPECT_LT(took(asked), kBound + kSoon) << "sending a job given up";
}

// The print dialog on the headless host, answered by keys queued before it opens.
class PrintDialog : public ::testing::Test {
protected:
    // Sets the environment anew for each test, so a changed LPDEST does not carry over. HOME and
    // XDG_CONFIG_HOME point into the test's folder to keep the user's own printer settings out,
    // and LPDEST names the default destination for CUPS.
    void SetUp() override {
        headless::InstallHost();
        setenv("CUPS_SERVER", (kCupsDir + "/cups.sock").c_str(), 1);
        setenv("HOME", dir_.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_.Path() / "config").c_str(), 1);
        setenv("LPDEST", "ALT1", 1);
    }
    // Everything not set here is zero, so a handle that is not null afterwards came from the
    // dialog. PD_RETURNDC asks for the printer DC along with the two blocks.
    static PRINTDLGA Settings() {
        PRINTDLGA pd{};
        pd.lStructSize = sizeof pd;
        pd.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | PD_HIDEPRINTTOFILE;
        pd.nCopies = 1;
        return pd;
    }
    TempDir dir_;
};

TEST_F(PrintDialog, AWrongStructureSizeIsRefused) {
    // No key is queued, because the call must return before it opens a dialog that would wait for
    // one.
    PRINTDLGA pd = Settings();
    pd.lStructSize = 20;
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(DWORD(CDERR_STRUCTSIZE), CommDlgExtendedError());
}

TEST_F(PrintDialog, EscapeCancelsWithoutAnError) {
    // PrintDlgA returns only once the dialog is answered, so the key has to be queued before the
    // call.
    headless::Type(VK_ESCAPE, 0x1B);
    PRINTDLGA pd = Settings();
    EXPECT_FALSE(PrintDlgA(&pd));
    // PrintDlgA returns FALSE both for a cancel and for an error; zero here is what marks a
    // cancel.
    EXPECT_EQ(0u, CommDlgExtendedError());
    EXPECT_EQ(nullptr, pd.hDC);
    EXPECT_EQ(nullptr, pd.hDevMode);
    EXPECT_EQ(nullptr, pd.hDevNames);
}

TEST_F(PrintDialog, PrintGivesTheDefaultQueueItsBlocksAndASheetFromItsMedia) {
    headless::Type(VK_RETURN, '\r');
    PRINTDLGA pd = Settings();
    ASSERT_TRUE(PrintDlgA(&pd));
    ASSERT_TRUE(pd.hDevNames && pd.hDevMode);
    auto* names = static_cast<const DEVNAMES*>(GlobalLock(pd.hDevNames));
    // The offsets in DEVNAMES count characters from the start of the block, which are bytes in
    // this ANSI version.
    EXPECT_STREQ("ALT1", reinterpret_cast<const char*>(names) + names->wDeviceOffset);
    EXPECT_EQ(DN_DEFAULTPRN, names->wDefault);
    GlobalUnlock(pd.hDevNames);
    auto* mode = static_cast<const DEVMODEA*>(GlobalLock(pd.hDevMode));
    EXPECT_STREQ("ALT1", reinterpret_cast<const char*>(mode->dmDeviceName));
    EXPECT_EQ(600, mode->dmPrintQuality);
    GlobalUnlock(pd.hDevMode);
    // GlobalFree returns null when it succeeds and the handle when it fails.
    EXPECT_EQ(nullptr, GlobalFree(pd.hDevNames));  // movable blocks of the caller's
    EXPECT_EQ(nullptr, GlobalFree(pd.hDevMode));
    ASSERT_NE(nullptr, pd.hDC);
    // Letter at 600 dpi with the margins of the SheetFromMedia test above: 5100 - 2 * 150 = 4800
    // and 6600 - 2 * 120 = 6360.
    EXPECT_EQ(4800, GetDeviceCaps(pd.hDC, HORZRES));
    EXPECT_EQ(6360, GetDeviceCaps(pd.hDC, VERTRES));
    EXPECT_EQ(600, GetDeviceCaps(pd.hDC, LOGPIXELSX));
    EXPECT_EQ(600, GetDeviceCaps(pd.hDC, LOGPIXELSY));
    EXPECT_EQ(5100, GetDeviceCaps(pd.hDC, PHYSICALWIDTH));
    EXPECT_EQ(6600, GetDeviceCaps(pd.hDC, PHYSICALHEIGHT));
    EXPECT_EQ(150, GetDeviceCaps(pd.hDC, PHYSICALOFFSETX));
    EXPECT_EQ(120, GetDeviceCaps(pd.hDC, PHYSICALOFFSETY));
    EXPECT_TRUE(DeleteDC(pd.hDC));
}

// Past the rows the dialog has, the default destination takes the last row.
TEST_F(PrintDialog, ADefaultQueuePastTheRowsIsStillChosen) {
    // Replaces the ALT1 that SetUp chose, and has to come before PrintDlgA looks up the default
    // destination.
    setenv("LPDEST", "TAIL", 1);
    headless::Type(VK_RETURN, '\r');
    PRINTDLGA pd = Settings();
    ASSERT_TRUE(PrintDlgA(&pd));
    ASSERT_TRUE(pd.hDevNames);
    auto* names = static_cast<const DEVNAMES*>(GlobalLock(pd.hDevNames));
    EXPECT_STREQ("TAIL", reinterpret_cast<const char*>(names) + names->wDeviceOffset);
    // The queue in the last row must still be marked as the default, not only be named.
    EXPECT_EQ(DN_DEFAULTPRN, names->wDefault);
    GlobalUnlock(pd.hDevNames);
    GlobalFree(pd.hDevNames);
    GlobalFree(pd.hDevMode);
    EXPECT_TRUE(DeleteDC(pd.hDC));
}

}  // namespace
