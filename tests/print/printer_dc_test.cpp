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
#include <thread>

#include "platform/gdi/printer.h"
#include "private_server.h"
#include "testing/headless.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string kCupsDir = QUILLON_CUPS_DIR;

// A small picture drawn on the page of a printer DC that writes a PDF file.
class PrinterDc : public ::testing::Test {
protected:
    HDC Open(const std::string& pdfPath) {
        gdi::SheetGeometry sheet = gdi::SheetFromMedia(21000, 29700, 0, 0, 0, 0, 300, 300);
        dc_ = gdi::CreatePrinterDC({"", "", pdfPath}, sheet);
        DOCINFOA di{sizeof(DOCINFOA), "test", nullptr, nullptr, 0};
        EXPECT_GT(StartDocA(dc_, &di), 0);
        EXPECT_GT(StartPage(dc_), 0);
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD colours[2];
        } bmi{{sizeof(BITMAPINFOHEADER), 4, 4, 1, 8, BI_RGB, 0, 0, 0, 2, 0}, {{0, 0, 0, 0}, {0, 0, 255, 0}}};
        BYTE bits[16] = {0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0};
        EXPECT_EQ(4, StretchDIBits(dc_, 100, 100, 400, 400, 0, 0, 4, 4, bits, reinterpret_cast<BITMAPINFO*>(&bmi),
                                   DIB_RGB_COLORS, SRCCOPY));
        EXPECT_GT(EndPage(dc_), 0);
        return dc_;
    }
    void TearDown() override {
        if (dc_) DeleteDC(dc_);
    }
    TempDir dir_;
    HDC dc_ = nullptr;
};

TEST_F(PrinterDc, SheetFromMediaInDevicePixels) {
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
    std::ofstream(pdf) << "keep";
    Open(pdf.string());
    EXPECT_LE(EndDoc(dc_), 0);
    EXPECT_EQ(DWORD(ERROR_FILE_EXISTS), GetLastError());
    EXPECT_EQ(4u, fs::file_size(pdf));
}

TEST_F(PrinterDc, AMissingFolderFails) {
    Open((dir_.Path() / "gone" / "page.pdf").string());
    EXPECT_LE(EndDoc(dc_), 0);
    EXPECT_EQ(DWORD(ERROR_PATH_NOT_FOUND), GetLastError());
}

// A limit on file sizes is told as such, not as a full disk.
TEST_F(PrinterDc, AFileSizeLimitFailsAndLeavesNoHalfFile) {
    fs::path pdf = dir_.Path() / "page.pdf";
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{512, 512};  // this process may write files of 512 bytes at most
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
    Open(pdf.string());
    EXPECT_EQ(SP_ERROR, EndDoc(dc_));
    EXPECT_EQ(DWORD(ERROR_FILE_TOO_LARGE), GetLastError());
    EXPECT_FALSE(fs::exists(pdf));
}

TEST_F(PrinterDc, NoPrintingServiceFails) {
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
void HoldAWhile() {
    held = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}
std::atomic<int> abortCalls{0};
BOOL CALLBACK CountingAbortProc(HDC, int) {
    ++abortCalls;
    return TRUE;
}
BOOL CALLBACK CancellingAbortProc(HDC, int) {
    ++abortCalls;
    return abortCalls < 3;
}

TEST_F(PrinterDc, TheAbortProcedureRunsWhileTheDocumentIsMade) {
    fs::path pdf = dir_.Path() / "page.pdf";
    gdi::SetDeliveryHook(HoldAWhile);
    Open(pdf.string());
    SetAbortProc(dc_, CountingAbortProc);
    EXPECT_GT(EndDoc(dc_), 0);
    gdi::SetDeliveryHook(nullptr);
    EXPECT_TRUE(held);
    EXPECT_GE(abortCalls, 4);  // 200 ms held: at once, then at least every 50 ms
    EXPECT_GT(fs::file_size(pdf), 500u);
}

TEST_F(PrinterDc, AnAbortProcedureThatSaysStopCancels) {
    fs::path pdf = dir_.Path() / "page.pdf";
    gdi::SetDeliveryHook(HoldAWhile);
    Open(pdf.string());
    SetAbortProc(dc_, CancellingAbortProc);
    EXPECT_EQ(SP_APPABORT, EndDoc(dc_));
    gdi::SetDeliveryHook(nullptr);
    EXPECT_FALSE(fs::exists(pdf));
}

// Every question to a server that has stopped answering comes back soon
// after its bound, as a failure: a thread the program has left waiting for
// it ends instead of hanging on.
TEST(PrintServer, AStoppedServerIsGivenUpSoonAfterTheBound) {
    PrivateServer server;
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(server.Hang());
    using Clock = std::chrono::steady_clock;
    constexpr auto kBound = std::chrono::seconds(1), kSoon = std::chrono::seconds(3);
    std::atomic<bool> cancel{false};
    auto took = [](Clock::time_point since) { return Clock::now() - since; };

    Clock::time_point asked = Clock::now();
    EXPECT_TRUE(gdi::ListPrintQueues({asked + kBound, cancel}).empty());
    EXPECT_LT(took(asked), kBound + kSoon) << "listing the queues";

    asked = Clock::now();
    gdi::SheetGeometry sheet;
    EXPECT_FALSE(gdi::QueueSheet({"DEFAULT", "", "DEFAULT", true}, sheet, {asked + kBound, cancel}));
    EXPECT_LT(took(asked), kBound + kSoon) << "asking for a sheet";

    asked = Clock::now();
    EXPECT_EQ(DWORD(ERROR_SERVICE_NOT_ACTIVE),
              gdi::DeliverPdf({"DEFAULT", "", ""}, "test", std::string(1000, 'x'), {asked + kBound, cancel}));
    EXPECT_LT(took(asked), kBound + kSoon) << "sending a job";

    // Given up before its bound, a question ends as soon.
    asked = Clock::now();
    std::thread giveUp([&] {
        std::this_thread::sleep_for(kBound);
        cancel = true;
    });
    EXPECT_EQ(DWORD(ERROR_PRINT_CANCELLED),
              gdi::DeliverPdf({"DEFAULT", "", ""}, "test", "x", {asked + std::chrono::hours(1), cancel}));
    giveUp.join();
    EXPECT_LT(took(asked), kBound + kSoon) << "sending a job given up";
}

// The print dialog on the headless host, answered by keys queued before it opens.
class PrintDialog : public ::testing::Test {
protected:
    void SetUp() override {
        headless::InstallHost();
        setenv("CUPS_SERVER", (kCupsDir + "/cups.sock").c_str(), 1);
        setenv("HOME", dir_.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_.Path() / "config").c_str(), 1);
        setenv("LPDEST", "ALT1", 1);
    }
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
    PRINTDLGA pd = Settings();
    pd.lStructSize = 20;
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(DWORD(CDERR_STRUCTSIZE), CommDlgExtendedError());
}

TEST_F(PrintDialog, EscapeCancelsWithoutAnError) {
    headless::Type(VK_ESCAPE, 0x1B);
    PRINTDLGA pd = Settings();
    EXPECT_FALSE(PrintDlgA(&pd));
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
    EXPECT_STREQ("ALT1", reinterpret_cast<const char*>(names) + names->wDeviceOffset);
    EXPECT_EQ(DN_DEFAULTPRN, names->wDefault);
    GlobalUnlock(pd.hDevNames);
    auto* mode = static_cast<const DEVMODEA*>(GlobalLock(pd.hDevMode));
    EXPECT_STREQ("ALT1", reinterpret_cast<const char*>(mode->dmDeviceName));
    EXPECT_EQ(600, mode->dmPrintQuality);
    GlobalUnlock(pd.hDevMode);
    EXPECT_EQ(nullptr, GlobalFree(pd.hDevNames));  // movable blocks of the caller's
    EXPECT_EQ(nullptr, GlobalFree(pd.hDevMode));
    ASSERT_NE(nullptr, pd.hDC);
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

}  // namespace
