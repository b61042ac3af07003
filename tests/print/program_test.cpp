// The whole program printing, as a grown-up does it: P (or the Print
// button) opens the print dialog, Enter prints on the chosen destination.
// The private CUPS server of these tests writes each queue's jobs to
// cups/out/QUEUE.pdf, which is rasterised with pdftoppm and held against
// the page: the page turned a quarter turn (its top edge along the left of
// the sheet), framed in black, placed on Letter at 600 dpi as each renderer
// places it.
#include <cups/cups.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "app/app.h"
#include "page/page.h"
#include "pdf_raster.h"
#include "platform/gdi/print_errand.h"
#include "platform/gdi/printer.h"
#include "private_server.h"
#include "program_fixture.h"
#include "screens/dialogs.h"
#include "testing/print_hold.h"

namespace {

namespace fs = std::filesystem;

const std::string kCupsDir = QUILLON_CUPS_DIR;
// Letter at 600 dpi: the printable area starts 0.25 inch from the left, 0.2 inch from the top.
constexpr int kOffsetX = 150, kOffsetY = 120;
constexpr uint32_t kPanel = 0xFDFDFB;  // the print dialog's and message box's panel

// The jobs of a queue, the active ones unless `which` says otherwise.
int Jobs(const std::string& queue, int which = CUPS_WHICHJOBS_ACTIVE) {
    cups_job_t* jobs = nullptr;
    int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, which);
    cupsFreeJobs(n, jobs);
    return n;
}

// Where the page was placed on the printable area (device pixels) and the
// image it was placed as: the turned page inside a frame `border` pixels wide.
struct Placement {
    int x, y, width, height;
    int border, imageWidth, imageHeight;
};
constexpr Placement kDefault{729, 795, 3341, 4770, 4, 468, 668};
constexpr Placement kAlternate1{731, 795, 3337, 4770, 3, 466, 666};
constexpr Placement kAlternate2{536, 516, 3728, 5328, 3, 466, 666};

class PrintProgram : public ProgramFixture {
protected:
    void SetUp() override {
        setenv("CUPS_SERVER", (kCupsDir + "/cups.sock").c_str(), 1);
        setenv("HOME", Dir().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (Dir() / "config").c_str(), 1);
        // A session bus nobody listens on: a saved file's notification goes nowhere.
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (Dir() / "no-bus").string()).c_str(), 1);
        CopyAllPages();
    }

    // Starts on the colouring screen with the print option, printing to `queue` by default.
    void StartWith(int option, const std::string& queue) {
        setenv("LPDEST", queue.c_str(), 1);
        std::ofstream(Dir() / "printer.dta", std::ios::binary).write(reinterpret_cast<const char*>(&option), 4);
        queue_ = queue;
        std::error_code ec;
        fs::remove(Output(), ec);
        Start();
        StartColouring();
    }

    fs::path Output() const { return fs::path(cupsDir_) / "out" / (queue_ + ".pdf"); }

    static void Click(int pageX, int pageY) {
        headless::Click(PAGE_X + pageX, PAGE_Y + pageY);
        ASSERT_TRUE(headless::WaitIdle());
    }
    static BYTE PagePixel(int x, int y) { return lpDib[size_t(PAGE_HEIGHT - 1 - y) * PAGE_WIDTH + x]; }

    // The first page's file holds its colours, not the shipped blank page.
    void ExpectPageSaved() const {
        std::ifstream saved(Dir() / "page05.qpg", std::ios::binary);
        std::ifstream shipped(fs::path(QUILLON_SOURCE_DIR) / "resources/pages/page05.qpg", std::ios::binary);
        bool kept = std::string(std::istreambuf_iterator<char>(shipped), {}) !=
                    std::string(std::istreambuf_iterator<char>(saved), {});
        EXPECT_TRUE(kept) << "the coloured page was not saved";
    }
    static bool DialogShown() { return headless::Pixel(640, 300) == kPanel; }

    void OpenDialog() {
        headless::Type('P', 'p');
        ASSERT_TRUE(headless::WaitIdle());
        ASSERT_TRUE(DialogShown());
    }

    // Enter on the dialog; the job's document once the queue has written it.
    void PrintAndWait() {
        headless::Type(VK_RETURN, '\r');
        ASSERT_TRUE(headless::WaitIdle());
        for (int i = 0; i < 200 && (Jobs(queue_) > 0 || !fs::exists(Output())); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(fs::exists(Output())) << "no job reached " << Output();
        ASSERT_EQ(0, Jobs(queue_));
    }

    // The sheet against the page: every page point whose surroundings are
    // of one colour shows that colour where the placement puts it.
    void ExpectSheetShowsPage(const Placement& p) {
        constexpr int kDpi = 150, kDiv = 600 / kDpi;
        Raster sheet = Rasterise(Output(), kDpi);
        ASSERT_EQ(1275, sheet.width);  // Letter
        ASSERT_EQ(1650, sheet.height);
        int black = 0, white = 0, coloured = 0, wrong = 0;
        for (int y = 4; y < PAGE_HEIGHT - 4; y += 6) {
            for (int x = 4; x < PAGE_WIDTH - 4; x += 6) {
                BYTE v = PagePixel(x, y);
                bool uniform = true;
                for (int dy = -3; dy <= 3 && uniform; ++dy)
                    for (int dx = -3; dx <= 3 && uniform; ++dx) uniform = PagePixel(x + dx, y + dy) == v;
                if (!uniform) continue;
                const RGBQUAD& q = bmiPage.bmiColors[v == PIXEL_PAPER ? 56 : v];
                uint32_t expected = uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
                // Page (x, y) is image column y and row 659 - x, inside the frame.
                double c = y + p.border + 0.5, r = (PAGE_WIDTH - 1 - x) + p.border + 0.5;
                int sx = int((kOffsetX + p.x + c * p.width / p.imageWidth) / kDiv);
                int sy = int((kOffsetY + p.y + r * p.height / p.imageHeight) / kDiv);
                if (!Near(sheet.At(sx, sy), expected, 8)) {
                    if (++wrong <= 5) ADD_FAILURE() << "page (" << x << ", " << y << ") index " << int(v) << std::hex
                                                    << " printed " << sheet.At(sx, sy) << " not " << expected;
                }
                (v == PIXEL_LINE_ART ? black : v == PIXEL_PAPER ? white : coloured)++;
            }
        }
        EXPECT_EQ(0, wrong);
        EXPECT_GT(black, 20);
        EXPECT_GT(white, 100);
        EXPECT_GT(coloured, 100);
        // The frame runs all round; beyond it the sheet is white.
        // (Alternate 2's blocks are separate images, smoothed where they meet at this resolution.)
        int mid = p.border * p.width / p.imageWidth / 2;
        auto dark = [](uint32_t c) { return Near(c, 0, 80); };
        for (int t = 1; t < 10; ++t) {
            int along = p.height * t / 10, across = p.width * t / 10;
            EXPECT_TRUE(dark(sheet.At((kOffsetX + p.x + mid) / kDiv, (kOffsetY + p.y + along) / kDiv)));
            EXPECT_TRUE(dark(sheet.At((kOffsetX + p.x + p.width - 1 - mid) / kDiv, (kOffsetY + p.y + along) / kDiv)));
            EXPECT_TRUE(dark(sheet.At((kOffsetX + p.x + across) / kDiv, (kOffsetY + p.y + mid) / kDiv)));
            EXPECT_TRUE(dark(sheet.At((kOffsetX + p.x + across) / kDiv, (kOffsetY + p.y + p.height - 1 - mid) / kDiv)));
            EXPECT_EQ(0xFFFFFFu, sheet.At((kOffsetX + p.x - 20) / kDiv, (kOffsetY + p.y + along) / kDiv));
            EXPECT_EQ(0xFFFFFFu, sheet.At((kOffsetX + p.x + across) / kDiv, (kOffsetY + p.y + p.height + 20) / kDiv));
        }
    }

    // The picture's corners at 600 dpi, to the pixel: black just inside, white just outside.
    void ExpectPlacedExactly(const Placement& p) {
        int left = kOffsetX + p.x, top = kOffsetY + p.y;
        int right = left + p.width, bottom = top + p.height;
        for (auto [cx, cy] : {std::pair{left, top}, std::pair{right, bottom}, std::pair{left, bottom},
                              std::pair{right, top}}) {
            Raster r = Rasterise(Output(), 600, cx - 8, cy - 8, 16, 16);
            ASSERT_EQ(16, r.width);
            bool atLeft = cx == left, atTop = cy == top;
            int inX = atLeft ? 9 : 6, outX = atLeft ? 6 : 9;  // a pixel of slack each way
            int inY = atTop ? 9 : 6, outY = atTop ? 6 : 9;
            EXPECT_EQ(0u, r.At(inX, inY)) << "corner " << cx << ", " << cy;
            EXPECT_EQ(0xFFFFFFu, r.At(outX, inY)) << "corner " << cx << ", " << cy;
            EXPECT_EQ(0xFFFFFFu, r.At(inX, outY)) << "corner " << cx << ", " << cy;
        }
    }

    // Prints the first page, with its sky filled, and holds the sheet against it.
    void PrintsAsPlaced(int option, const std::string& queue, const Placement& placement) {
        StartWith(option, queue);
        Click(380, 30);  // the sky
        ASSERT_NE(PIXEL_PAPER, PagePixel(380, 30));
        OpenDialog();
        PrintAndWait();
        EXPECT_FALSE(DialogShown());
        EXPECT_NE(LoadCursorA(nullptr, IDC_WAIT), headless::ShownCursor());
        ExpectSheetShowsPage(placement);
        ExpectPlacedExactly(placement);
        EXPECT_EQ(0, Close());
    }

    std::string queue_;
    std::string cupsDir_ = kCupsDir;
};

TEST_F(PrintProgram, DefaultPrintsOneStretchedImage) { PrintsAsPlaced(PRINT_DEFAULT, "DEFAULT", kDefault); }
TEST_F(PrintProgram, AlternateOnePrintsTwoHalves) { PrintsAsPlaced(PRINT_ALT1, "ALT1", kAlternate1); }
TEST_F(PrintProgram, AlternateTwoPrintsMagnifiedBlocks) { PrintsAsPlaced(PRINT_ALT2, "ALT2", kAlternate2); }

TEST_F(PrintProgram, CancelLeavesEverythingAsBefore) {
    StartWith(PRINT_DEFAULT, "CANCEL");
    OpenDialog();
    headless::Type(VK_ESCAPE, 0x1B);
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_FALSE(DialogShown());
    EXPECT_NE(LoadCursorA(nullptr, IDC_WAIT), headless::ShownCursor());
    Click(380, 30);  // input works at once
    EXPECT_NE(PIXEL_PAPER, PagePixel(380, 30));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(Output()));
    EXPECT_EQ(0, Jobs(queue_));
    EXPECT_EQ(0, Close());
}

// Held while the job is being made, so that input arrives during the print.
std::atomic<bool> jobHeld{false}, jobReleased{false};
void HoldJob() {
    jobHeld = true;
    while (!jobReleased) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST_F(PrintProgram, InputDuringThePrintHasNoEffect) {
    gdi::SetDeliveryHook(HoldJob);
    StartWith(PRINT_DEFAULT, "KEYS");
    OpenDialog();
    headless::Type(VK_RETURN, '\r');
    for (int i = 0; i < 400 && !jobHeld; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(jobHeld);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // what the dialog uncovered is painted
    EXPECT_FALSE(IsWindowEnabled(hwndMain));     // and the window stays disabled
    headless::Click(PAGE_X + 380, PAGE_Y + 30);  // would fill the sky
    headless::Type('C', 'c');                    // would clear
    headless::Type('P', 'p');                    // would print again
    headless::KeyDown(VK_DOWN);                  // would turn the page
    headless::KeyUp(VK_DOWN);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the abort procedure pumps meanwhile
    jobReleased = true;
    ASSERT_TRUE(headless::WaitIdle());
    for (int i = 0; i < 200 && (Jobs(queue_) > 0 || !fs::exists(Output())); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fs::exists(Output()));
    EXPECT_EQ(PIXEL_PAPER, PagePixel(380, 30));
    EXPECT_EQ(0, nCurPage);
    EXPECT_FALSE(DialogShown());
    EXPECT_NE(LoadCursorA(nullptr, IDC_WAIT), headless::ShownCursor());
    Click(380, 30);  // and afterwards input works again
    EXPECT_NE(PIXEL_PAPER, PagePixel(380, 30));
    gdi::SetDeliveryHook(nullptr);
    EXPECT_EQ(0, Close());
}

// A close request during the print ends it: the document being made is
// given up (the farewell screen waits only for that), nothing reaches the
// queue, and the page is saved on the way out.
TEST_F(PrintProgram, ACloseDuringThePrintEndsIt) {
    jobHeld = false;
    jobReleased = false;
    gdi::SetDeliveryHook(HoldJob);
    StartWith(PRINT_DEFAULT, "CLOSE");
    Click(380, 30);  // the sky, to be saved on the way out
    OpenDialog();
    headless::Type(VK_RETURN, '\r');
    for (int i = 0; i < 400 && !jobHeld; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(jobHeld);
    headless::RequestClose();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the abort procedure pumps meanwhile
    EXPECT_NE(nullptr, std::atomic_ref<LPBYTE>(lpDib).load());     // the page outlives the print
    jobReleased = true;
    ASSERT_TRUE(headless::WaitIdle());
    gdi::SetDeliveryHook(nullptr);
    EXPECT_NE(hwndMain, GetActiveWindow()) << "the farewell screen is up";
    ExpectPageSaved();
    EXPECT_FALSE(fs::exists(Output()));
    EXPECT_EQ(0, Jobs(queue_, CUPS_WHICHJOBS_ALL));
    headless::Type(VK_RETURN, '\r');
    EXPECT_EQ(0, headless::WaitExit());
}

// The keyboard walks the dialog: the arrows choose among the destinations,
// Tab and Shift+Tab go from the chosen one to the buttons and back, and
// Enter presses the button that has the focus.
TEST_F(PrintProgram, TheKeyboardMovesAroundTheDialog) {
    StartWith(PRINT_DEFAULT, "SAVE");
    OpenDialog();
    auto press = [](unsigned vk) {
        headless::KeyDown(vk);
        headless::KeyUp(vk);
        ASSERT_TRUE(headless::WaitIdle());
    };
    auto checked = [](HWND h) { return SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED; };
    const HWND chosen = GetFocus();
    ASSERT_TRUE(checked(chosen));
    press(VK_DOWN);
    const HWND next = GetFocus();
    EXPECT_NE(chosen, next);
    EXPECT_TRUE(checked(next));
    EXPECT_FALSE(checked(chosen));
    press(VK_UP);
    EXPECT_EQ(chosen, GetFocus());
    EXPECT_TRUE(checked(chosen));
    press(VK_TAB);  // the file's field is off for a printer
    EXPECT_EQ(IDOK, GetDlgCtrlID(GetFocus()));
    press(VK_RIGHT);
    EXPECT_EQ(IDCANCEL, GetDlgCtrlID(GetFocus()));
    headless::KeyDown(VK_SHIFT);
    press(VK_TAB);
    EXPECT_EQ(IDOK, GetDlgCtrlID(GetFocus()));
    press(VK_TAB);
    headless::KeyUp(VK_SHIFT);
    EXPECT_EQ(chosen, GetFocus());  // back on the chosen destination
    press(VK_TAB);
    press(VK_TAB);
    EXPECT_EQ(IDCANCEL, GetDlgCtrlID(GetFocus()));
    headless::Type(VK_RETURN, '\r');  // Cancel
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_FALSE(DialogShown());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(Output()));
    EXPECT_EQ(0, Close());
}

// The dialog's default button says what it will do with the chosen
// destination: "Print" for a printer, "Save" for "Save as PDF".
TEST_F(PrintProgram, TheDefaultButtonSaysPrintOrSave) {
    StartWith(PRINT_DEFAULT, "CANCEL");  // a queue this test never prints on
    OpenDialog();
    auto text = [](HWND h) {
        char szText[64] = "";
        GetWindowTextA(h, szText, sizeof szText);
        return std::string(szText);
    };
    auto press = [](unsigned vk) {
        headless::KeyDown(vk);
        headless::KeyUp(vk);
        ASSERT_TRUE(headless::WaitIdle());
    };
    const HWND button = GetDlgItem(GetActiveWindow(), IDOK);
    EXPECT_EQ("Print", text(button));  // the default printer is chosen
    for (int i = 0; i < 10 && text(GetFocus()) != "Save as PDF"; ++i) press(VK_DOWN);
    ASSERT_EQ("Save as PDF", text(GetFocus()));
    EXPECT_EQ(BST_CHECKED, SendMessageA(GetFocus(), BM_GETCHECK, 0, 0));
    EXPECT_EQ("Save", text(button));
    press(VK_UP);  // a printer again
    EXPECT_EQ("Print", text(button));
    headless::Type(VK_ESCAPE, 0x1B);
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(0, Close());
}

// Many panel pixels in the middle of the screen: a message box or the dialog.
int PanelPixels() {
    int n = 0;
    for (int y = 250; y < 350; ++y)
        for (int x = 300; x < 500; ++x) n += headless::Pixel(x, y) == kPanel;
    return n;
}

TEST_F(PrintProgram, AStoppedPrinterIsToldAndNothingIsLeftWaiting) {
    StartWith(PRINT_DEFAULT, "STOPPED");
    int before = PanelPixels();
    OpenDialog();
    headless::Type(VK_RETURN, '\r');
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_GT(PanelPixels(), before + 5000);  // the message box
    EXPECT_EQ(0, Jobs(queue_));         // no job waits in the stopped queue
    headless::Type(VK_RETURN, '\r');
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(before, PanelPixels());
    EXPECT_NE(LoadCursorA(nullptr, IDC_WAIT), headless::ShownCursor());
    EXPECT_FALSE(fs::exists(Output()));
    EXPECT_EQ(0, Close());
}

// With no CUPS server the dialog offers "Save as PDF", chosen already; the
// file goes to the documents folder that xdg-user-dir names, under a name
// no file has yet.
class SaveAsPdf : public PrintProgram {
protected:
    void SetUp() override {
        PrintProgram::SetUp();
        setenv("CUPS_SERVER", (Dir() / "no-server.sock").c_str(), 1);
        fs::create_directories(Dir() / "config");
        fs::create_directories(Docs());
        std::ofstream(Dir() / "config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n";
    }
    fs::path Docs() const { return Dir() / "Docs"; }

    std::vector<fs::path> Pdfs() const {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(Docs()))
            if (e.path().extension() == ".pdf") found.push_back(e.path());
        std::sort(found.begin(), found.end());
        return found;
    }

    static std::string Stamp(int minutesFromNow) {
        time_t t = time(nullptr) + 60 * minutesFromNow;
        tm local{};
        localtime_r(&t, &local);
        char s[64];
        strftime(s, sizeof s, "Quillon page %Y-%m-%d %H-%M", &local);
        return s;
    }

    // A valid one-page A4 PDF (the paper of the C locale).
    static void ExpectPdf(const fs::path& pdf) {
        Raster r = Rasterise(pdf, 72);
        EXPECT_NEAR(595, r.width, 1) << pdf;
        EXPECT_NEAR(842, r.height, 1) << pdf;
    }
};

TEST_F(SaveAsPdf, WritesANewFileInTheDocumentsFolder) {
    // Files of the names the dialog would choose this minute or the next are kept.
    for (int m : {0, 1}) std::ofstream(Docs() / (Stamp(m) + ".pdf")) << "keep";
    StartWith(PRINT_DEFAULT, "");
    OpenDialog();
    headless::Type(VK_RETURN, '\r');
    ASSERT_TRUE(headless::WaitIdle());
    std::vector<fs::path> pdfs = Pdfs();
    ASSERT_EQ(3u, pdfs.size());
    int made = 0;
    for (const fs::path& p : pdfs) {
        if (fs::file_size(p) == 4) continue;  // "keep", untouched
        ++made;
        EXPECT_EQ(" (2).pdf", p.filename().string().substr(p.filename().string().size() - 8)) << p;
        ExpectPdf(p);
    }
    EXPECT_EQ(1, made);
    EXPECT_EQ(0, Close());
}

TEST_F(SaveAsPdf, ANameThatIsTakenMeanwhileIsRefusedAndItsFileKept) {
    StartWith(PRINT_DEFAULT, "");
    OpenDialog();
    // A file of the offered name comes while the dialog is open (of this
    // minute or, should the minute have turned, of the one before).
    for (int m : {-1, 0}) std::ofstream(Docs() / (Stamp(m) + ".pdf")) << "keep";
    headless::Type(VK_RETURN, '\r');
    ASSERT_TRUE(headless::WaitIdle());
    // The grown-up is told, and past the message the dialog asks again.
    headless::Type(VK_RETURN, '\r');
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_TRUE(DialogShown());
    headless::Type(VK_ESCAPE, 0x1B);
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_FALSE(DialogShown());
    std::vector<fs::path> pdfs = Pdfs();
    EXPECT_EQ(2u, pdfs.size());
    for (const fs::path& p : pdfs) EXPECT_EQ(4u, fs::file_size(p)) << p;
    EXPECT_EQ(0, Close());
}

TEST_F(SaveAsPdf, TheGrownUpChangesTheName) {
    StartWith(PRINT_ALT1, "");
    OpenDialog();
    headless::Click(600, 344);  // the file's field
    headless::KeyDown(VK_END);
    headless::KeyUp(VK_END);
    for (int i = 0; i < 4; ++i) headless::Type(VK_BACK, '\b');  // ".pdf"
    for (char c : std::string(" mine.pdf")) headless::Type(c == ' ' ? VK_SPACE : c == '.' ? 0xBE : toupper(c), c);
    ASSERT_TRUE(headless::WaitIdle());
    headless::Type(VK_RETURN, '\r');
    ASSERT_TRUE(headless::WaitIdle());
    std::vector<fs::path> pdfs = Pdfs();
    ASSERT_EQ(1u, pdfs.size());
    EXPECT_NE(std::string::npos, pdfs[0].filename().string().find(" mine.pdf")) << pdfs[0];
    ExpectPdf(pdfs[0]);
    EXPECT_EQ(0, Close());
}

// ---- a print server that stops answering ----

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Waits until `done` holds, looking every 10 ms; whether it came within `limit`.
template <class Condition>
bool WaitUntil(Condition done, Clock::duration limit) {
    for (Clock::time_point end = Clock::now() + limit; Clock::now() < end;) {
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

// How long the program may take beyond the server's bound to give up on it:
// a few looks at the answer, on a busy machine.
constexpr Clock::duration kGivingUp = 3s;

// What a grown-up takes for "at once": well below the server's bound, and
// many times what the program takes (tens of milliseconds on a quiet
// machine; up to a second when every core is busy with other tests).
constexpr Clock::duration kAtOnce = 2s;

int Ms(Clock::duration d) { return int(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()); }

// "Save as PDF" with a private session bus whose notification service
// writes down what it is asked to show (notice_listener.py).
class SavedNotice : public SaveAsPdf {
protected:
    void SetUp() override {
        SaveAsPdf::SetUp();
        fs::create_directories(Bus());
        std::string folder = Bus().string();
        char* args[] = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>(NOTICE_LISTENER), folder.data(),
                        nullptr};
        ASSERT_EQ(0, posix_spawn(&listener_, args[0], nullptr, nullptr, args, environ));
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(Bus() / "ready") || Ended(); }, 30s));
        ASSERT_FALSE(Ended()) << "the notification listener did not start";
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (Bus() / "bus").string()).c_str(), 1);
    }
    void TearDown() override {
        if (listener_ > 0 && !Ended()) {
            kill(listener_, SIGTERM);
            int status = 0;
            ASSERT_EQ(listener_, waitpid(listener_, &status, 0));
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the listener did not end cleanly";
        }
        SaveAsPdf::TearDown();
    }
    fs::path Bus() const { return Dir() / "session"; }
    // Whether the listener has ended (reaped here).
    bool Ended() {
        int status;
        if (listener_ <= 0 || waitpid(listener_, &status, WNOHANG) != listener_) return false;
        listener_ = -1;
        return true;
    }
    std::string Notices() const {
        std::ifstream in(Bus() / "notices");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    pid_t listener_ = -1;
};

TEST_F(SavedNotice, NamesTheSavedFileAndItsFolder) {
    StartWith(PRINT_DEFAULT, "");
    OpenDialog();
    headless::Type(VK_RETURN, '\r');
    ASSERT_TRUE(headless::WaitIdle());
    std::vector<fs::path> pdfs = Pdfs();
    ASSERT_EQ(1u, pdfs.size());
    ASSERT_TRUE(WaitUntil([&] { return Notices().find('\n') != std::string::npos; }, 20s)) << "no notification";
    EXPECT_EQ("Quillon\tSaved \"" + pdfs[0].filename().string() + "\"\tIn the folder " + Docs().string() + "\n",
              Notices());
    EXPECT_EQ(0, Close());
}

// The program against a server of the test's own, which the test makes hang.
class HungServer : public PrintProgram {
protected:
    void SetUp() override {
        PrintProgram::SetUp();
        ASSERT_TRUE(server_.Start());
        cupsDir_ = server_.Dir();
    }
    void TearDown() override {
        server_.Answer();  // whatever the program still waits for comes now
        PrintProgram::TearDown();
    }
    // Whether the window in front is a message box with this caption.
    static bool MessageBoxShown(const std::string& caption) {
        return FrontWindow().find("caption \"" + caption + "\", OK button \"OK\"") != std::string::npos;
    }
    PrivateServer server_;
};

TEST_F(HungServer, ThePrintDialogOpensAtOnceAndSavesAsPdf) {
    StartWith(PRINT_DEFAULT, "DEFAULT");
    ASSERT_TRUE(server_.Hang());
    Clock::time_point pressed = Clock::now();
    headless::Type('P', 'p');
    ASSERT_TRUE(WaitUntil(DialogShown, gdi::kServerBound + kGivingUp));
    Clock::duration shown = Clock::now() - pressed;
    std::printf("the dialog was on the screen after %d ms\n", Ms(shown));
    EXPECT_LT(shown, kAtOnce) << "the dialog waited for the server";
    EXPECT_GT(gdi::errandsAwaited.load(), 0) << "and it is still looking for printers";
    // The server is given up within its bound; "Save as PDF" is there and works.
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_LT(Clock::now() - pressed, gdi::kServerBound + kGivingUp);
    EXPECT_TRUE(DialogShown());
    headless::Type(VK_RETURN, '\r');
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_FALSE(DialogShown());
    std::vector<fs::path> pdfs;
    for (const auto& e : fs::directory_iterator(Dir()))
        if (e.path().extension() == ".pdf") pdfs.push_back(e.path());
    ASSERT_EQ(1u, pdfs.size());
    EXPECT_GT(fs::file_size(pdfs[0]), 500u);
    EXPECT_EQ(0, Close());
}

TEST_F(HungServer, TheDestinationsFillInWhenTheServerAnswersLate) {
    StartWith(PRINT_ALT1, "DEFAULT");
    Click(380, 30);  // the sky
    ASSERT_TRUE(server_.Hang());
    headless::Type('P', 'p');
    ASSERT_TRUE(WaitUntil(DialogShown, gdi::kServerBound));
    std::this_thread::sleep_for(500ms);  // the dialog looks for printers meanwhile
    server_.Answer();
    ASSERT_TRUE(headless::WaitIdle());
    const HWND chosen = GetFocus();  // the default destination, chosen as the list came
    char szLabel[64] = "";
    GetWindowTextA(chosen, szLabel, sizeof szLabel);
    EXPECT_STREQ("DEFAULT", szLabel);
    EXPECT_EQ(BST_CHECKED, SendMessageA(chosen, BM_GETCHECK, 0, 0));
    PrintAndWait();
    ExpectSheetShowsPage(kAlternate1);
    EXPECT_EQ(0, Close());
}

TEST_F(HungServer, AQueueThatStopsAnsweringCannotBeReached) {
    StartWith(PRINT_DEFAULT, "DEFAULT");
    OpenDialog();
    ASSERT_TRUE(server_.Hang());
    headless::Type(VK_RETURN, '\r');
    ASSERT_TRUE(headless::WaitIdle(Ms(gdi::kServerBound + kGivingUp)));
    EXPECT_TRUE(MessageBoxShown("Print")) << FrontWindow();  // "... cannot be reached ..."
    headless::Type(VK_RETURN, '\r');
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_TRUE(DialogShown());  // back in the dialog, where "Save as PDF" is at hand
    headless::Type(VK_ESCAPE, 0x1B);
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_FALSE(DialogShown());
    server_.Answer();
    EXPECT_EQ(0, Jobs(queue_, CUPS_WHICHJOBS_ALL));
    EXPECT_EQ(0, Close());
}

// The server stops while the job is on its way to it.
class HungJob : public HungServer {
protected:
    void SendJobToHungServer() {
        jobHeld = false;
        jobReleased = false;
        gdi::SetDeliveryHook(HoldJob);
        StartWith(PRINT_DEFAULT, "DEFAULT");
        Click(380, 30);  // the sky
        OpenDialog();
        headless::Type(VK_RETURN, '\r');
        ASSERT_TRUE(WaitUntil([] { return jobHeld.load(); }, 5s));
        ASSERT_TRUE(server_.Hang());
        jobReleased = true;
    }
    void TearDown() override {
        gdi::SetDeliveryHook(nullptr);
        HungServer::TearDown();
    }
};

TEST_F(HungJob, IsToldAsAFailedPrintWithinItsBound) {
    SendJobToHungServer();
    Clock::time_point sent = Clock::now();
    ASSERT_TRUE(headless::WaitIdle(Ms(gdi::kServerBound + kGivingUp)));
    // "The page was not printed. The printing service of this computer (CUPS) does not answer. ..."
    EXPECT_TRUE(MessageBoxShown("Quillon")) << FrontWindow();
    std::printf("told as failed %d ms after the job was let go\n", Ms(Clock::now() - sent));
    headless::Type(VK_RETURN, '\r');
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_NE(LoadCursorA(nullptr, IDC_WAIT), headless::ShownCursor());
    // The job given up never reaches the queue, even once the server answers again.
    server_.Answer();
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(0, Jobs(queue_, CUPS_WHICHJOBS_ALL));
    EXPECT_FALSE(fs::exists(Output()));
    EXPECT_EQ(0, Close());
}

TEST_F(HungJob, ACloseRequestShowsTheFarewellAtOnceWithThePageSaved) {
    SendJobToHungServer();
    std::this_thread::sleep_for(300ms);  // the job is sent meanwhile
    Clock::time_point asked = Clock::now();
    headless::RequestClose();
    ASSERT_TRUE(headless::WaitIdle());
    std::printf("the farewell screen was up %d ms after the close request\n", Ms(Clock::now() - asked));
    EXPECT_LT(Clock::now() - asked, kAtOnce) << "the close waited for the server";
    EXPECT_NE(hwndMain, GetActiveWindow()) << "the farewell screen is up";
    ExpectPageSaved();
    headless::Type(VK_RETURN, '\r');
    EXPECT_EQ(0, headless::WaitExit());
}

}  // namespace
