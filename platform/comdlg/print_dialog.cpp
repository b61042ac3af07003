// The print dialog: the system's CUPS destinations and "Save as PDF", which
// is always there, on a panel in the look of the platform's message boxes.
// Print hands back the chosen destination (and a printer DC for it).
//
// The print server is asked on errands (gdi/print_errand.h), each within its
// bound: the dialog opens at once, "Looking for printers..." until the
// destinations come, and a queue that does not say its sheet in time counts
// as one that cannot be reached.
#include <windows.h>
#include <commdlg.h>

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "gdi/print_errand.h"
#include "gdi/printer.h"
#include "user/panel.h"

extern char** environ;

namespace comdlg {
namespace {

thread_local DWORD extendedError = 0;

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 520;
constexpr int kMargin = 28;  // from the window's edge to the panel's content
constexpr int kRowHeight = 28;
constexpr int kMaxQueues = 8;  // listed; the default one always among them
constexpr int kButtonWidth = 90, kButtonHeight = 30, kButtonGap = 10;
constexpr int kFirstChoice = 1000;  // the queues, then "Save as PDF"
constexpr int kFileField = 1100;
constexpr int kFileLabel = 1101;
constexpr int kIntro = 1102;
constexpr int kPdfDpi = 600;
constexpr UINT_PTR kAnswerTimer = 1;  // while the server is asked: how often the answer is looked for
constexpr UINT kAnswerTimerMs = 50;
constexpr int kNoChoice = -1;  // while looking for printers, until one is chosen

struct Dialog {
    std::vector<gdi::PrintQueue> queues;
    int chosen = kNoChoice;  // an index into queues; queues.size() is "Save as PDF"
    std::string pdfPath;
    gdi::SheetGeometry sheet;
    user::Panel panel;
    HWND hwnd = nullptr;
    // The destinations, until they come or their bound has passed.
    std::optional<gdi::Errand<std::vector<gdi::PrintQueue>>> listing;
    Clock::time_point listingEnds;
    bool printWhenListed = false;  // Print was pressed before the destination to start from was known
    // The chosen queue's sheet, once Print is pressed on it.
    std::optional<gdi::Errand<std::optional<gdi::SheetGeometry>>> asking;
    Clock::time_point askingEnds;
};
Dialog* current = nullptr;  // the dialog is modal: one at a time

bool IsFolder(const std::string& path) {
    struct stat st;
    return !path.empty() && path[0] == '/' && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// What `xdg-user-dir DOCUMENTS` answers, run without a shell; empty if it
// cannot run or says nothing within two seconds.
std::string AskXdgDocuments() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char program[] = "xdg-user-dir", which[] = "DOCUMENTS";
    char* argv[] = {program, which, nullptr};
    pid_t pid;
    int spawned = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    if (spawned == 0) {
        char buffer[512];
        pollfd p{fds[0], POLLIN, 0};
        while (out.size() < 4096 && poll(&p, 1, 2000) > 0) {
            ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            out.append(buffer, size_t(n));
        }
        kill(pid, SIGKILL);  // gone already, unless it hung
        waitpid(pid, nullptr, 0);
    }
    close(fds[0]);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

std::string DocumentsFolder() {
    std::string folder = AskXdgDocuments();
    if (IsFolder(folder)) return folder;
    if (const char* home = getenv("HOME"); home && IsFolder(home)) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && IsFolder(pw->pw_dir)) return pw->pw_dir;
    return "/tmp";
}

// A name no file has yet, such as "Quillon page 2026-12-20 14-05.pdf".
std::string FreshPdfPath() {
    std::string folder = DocumentsFolder();
    if (folder.back() != '/') folder += '/';
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    strftime(stamp, sizeof stamp, "Quillon page %Y-%m-%d %H-%M", &local);
    std::string path = folder + stamp + ".pdf";
    for (int n = 2; Exists(path) && n < 1000; ++n) path = folder + stamp + " (" + std::to_string(n) + ").pdf";
    return path;
}

// The paper of the user's locale (A4 or Letter, as set), printable to its edges.
gdi::SheetGeometry PdfSheet() {
    int widthMm = 210, heightMm = 297;
    if (locale_t loc = newlocale(LC_PAPER_MASK, "", nullptr)) {
        int w = static_cast<int>(reinterpret_cast<intptr_t>(nl_langinfo_l(_NL_PAPER_WIDTH, loc)));
        int h = static_cast<int>(reinterpret_cast<intptr_t>(nl_langinfo_l(_NL_PAPER_HEIGHT, loc)));
        if (w > 0 && h > 0) {
            widthMm = w;
            heightMm = h;
        }
        freelocale(loc);
    }
    // Letter is 215.9 x 279.4 mm; the locale rounds it to whole millimetres.
    int width = widthMm == 216 ? 21590 : widthMm * 100, length = heightMm == 279 ? 27940 : heightMm * 100;
    return gdi::SheetFromMedia(width, length, 0, 0, 0, 0, kPdfDpi, kPdfDpi);
}

int SaveAsPdfChoice(const Dialog& d) { return static_cast<int>(d.queues.size()); }

// What the dialog starts from: the system's default destination, else "Save as PDF".
int DefaultChoice(const Dialog& d) {
    for (size_t i = 0; i < d.queues.size(); ++i)
        if (d.queues[i].isDefault) return static_cast<int>(i);
    return SaveAsPdfChoice(d);
}

HWND AddControl(HWND dialog, const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id) {
    HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, dialog,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(user::PanelTextFont()), FALSE);
    return c;
}

// The choices, the file's field and the default button take input, or wait
// while a queue is asked. The button says what it will do: print, or save the file.
void ShowChoice(Dialog& d, int choice) {
    d.chosen = choice;
    CheckRadioButton(d.hwnd, kFirstChoice, kFirstChoice + SaveAsPdfChoice(d), kFirstChoice + choice);
    bool asking = d.asking.has_value();
    for (int i = 0; i <= SaveAsPdfChoice(d); ++i) EnableWindow(GetDlgItem(d.hwnd, kFirstChoice + i), !asking);
    HWND button = GetDlgItem(d.hwnd, IDOK);
    SetWindowTextA(button, choice == SaveAsPdfChoice(d) ? "Save" : "Print");
    EnableWindow(button, !asking);
    bool pdf = choice == SaveAsPdfChoice(d) && !asking;
    EnableWindow(GetDlgItem(d.hwnd, kFileField), pdf);
    EnableWindow(GetDlgItem(d.hwnd, kFileLabel), pdf);
}

int Layout(Dialog& d) {
    HWND h = d.hwnd;
    int x = kMargin, width = kWidth - 2 * kMargin, y = kMargin + 34;
    const char* intro = d.listing          ? "Looking for printers..."
                        : d.queues.empty() ? "No printer was found on this computer. The page can be saved as a PDF file."
                                           : "Where should the page go?";
    AddControl(h, "static", intro, SS_LEFT, x, y, width, 40, kIntro);
    y += d.queues.empty() && !d.listing ? 44 : 26;
    int choices = SaveAsPdfChoice(d);
    for (int i = 0; i <= choices; ++i) {
        std::string label = i == choices ? "Save as PDF" : d.queues[size_t(i)].description;
        AddControl(h, "button", label.c_str(), BS_RADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0), x + 4, y,
                   width - 4, kRowHeight, kFirstChoice + i);
        y += kRowHeight;
    }
    y += 6;
    AddControl(h, "static", "The PDF file will be saved as:", SS_LEFT | WS_GROUP, x + 22, y, width - 22, 20, kFileLabel);
    y += 22;
    AddControl(h, "edit", d.pdfPath.c_str(), WS_TABSTOP, x + 22, y, width - 22, 28, kFileField);
    y += 28 + 20;
    int bx = kWidth - kMargin - 2 * kButtonWidth - kButtonGap;
    AddControl(h, "button", "Print", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, bx, y, kButtonWidth, kButtonHeight, IDOK);
    AddControl(h, "button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, bx + kButtonWidth + kButtonGap, y, kButtonWidth,
               kButtonHeight, IDCANCEL);
    return y + kButtonHeight + kMargin - 4;
}

// Makes the controls for what is known now and centres the panel; the focus
// goes to the chosen destination (to Print while there is none).
void InitDialog(Dialog& d) {
    d.panel.width = kWidth;
    d.panel.height = Layout(d);
    RECT onScreen;
    onScreen.left = (GetSystemMetrics(SM_CXSCREEN) - d.panel.width) / 2;
    onScreen.top = (GetSystemMetrics(SM_CYSCREEN) - d.panel.height) / 2;
    onScreen.right = onScreen.left + d.panel.width;
    onScreen.bottom = onScreen.top + d.panel.height;
    MoveWindow(d.hwnd, onScreen.left, onScreen.top, d.panel.width, d.panel.height, TRUE);
    ShowChoice(d, d.chosen);
    SetFocus(GetDlgItem(d.hwnd, d.chosen == kNoChoice ? IDOK : kFirstChoice + d.chosen));
}

// The destinations have come (none, if the server did not answer within its
// bound): the dialog is made again with them, the file's name as typed, the
// focus where the grown-up had put it unless that was on the choices.
void Listed(Dialog& d, std::vector<gdi::PrintQueue> queues) {
    // Only so many rows fit; the default destination stays among them.
    if (queues.size() > kMaxQueues) {
        for (size_t i = kMaxQueues; i < queues.size(); ++i)
            if (queues[i].isDefault) std::swap(queues[kMaxQueues - 1], queues[i]);
        queues.resize(kMaxQueues);
    }
    HWND focus = GetFocus();
    int focusId = focus && GetParent(focus) == d.hwnd ? GetDlgCtrlID(focus) : 0;
    bool keepFocus = focusId == kFileField || focusId == IDCANCEL;
    char path[1100] = "";
    GetWindowTextA(GetDlgItem(d.hwnd, kFileField), path, sizeof path);
    d.pdfPath = path;
    bool pdfChosen = d.chosen != kNoChoice;  // "Save as PDF" was the one choice there was
    for (int id : {kIntro, kFileLabel, kFileField, static_cast<int>(IDOK), static_cast<int>(IDCANCEL)})
        DestroyWindow(GetDlgItem(d.hwnd, id));
    for (int i = 0; i <= SaveAsPdfChoice(d); ++i) DestroyWindow(GetDlgItem(d.hwnd, kFirstChoice + i));

    d.queues = std::move(queues);
    d.chosen = pdfChosen ? SaveAsPdfChoice(d) : DefaultChoice(d);
    InitDialog(d);
    if (keepFocus) SetFocus(GetDlgItem(d.hwnd, focusId));
}

void Print(Dialog& d);

// The queue has said its sheet, or has not within the bound.
void Asked(Dialog& d, const std::optional<gdi::SheetGeometry>& sheet) {
    ShowChoice(d, d.chosen);
    if (sheet) {
        d.sheet = *sheet;
        EndDialog(d.hwnd, IDOK);
        return;
    }
    std::string text = "The printer \"" + d.queues[size_t(d.chosen)].description +
                       "\" cannot be reached. Check that it is switched on, or choose \"Save as PDF\".";
    MessageBoxA(d.hwnd, text.c_str(), "Print", MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(d.hwnd, kFirstChoice + d.chosen));
}

// Looks whether the server has answered, or its bound has passed.
void CheckAnswers(Dialog& d) {
    Clock::time_point now = Clock::now();
    if (d.listing && (d.listing->Done() || now >= d.listingEnds)) {
        bool answered = d.listing->Done();
        std::vector<gdi::PrintQueue> queues;
        if (answered) queues = d.listing->Take();
        d.listing.reset();
        Listed(d, std::move(queues));
        // A Print pressed meanwhile goes where the dialog would have started
        // from; after a server that did not answer, the grown-up chooses.
        if (d.printWhenListed && answered) Print(d);
        d.printWhenListed = false;
    }
    if (d.asking && (d.asking->Done() || now >= d.askingEnds)) {
        std::optional<gdi::SheetGeometry> sheet;
        if (d.asking->Done()) sheet = d.asking->Take();
        d.asking.reset();
        Asked(d, sheet);
    }
    if (!d.listing && !d.asking) KillTimer(d.hwnd, kAnswerTimer);
}

// The chosen queue is asked for its sheet; the dialog waits for the answer
// with Cancel still at hand.
void AskSheet(Dialog& d) {
    d.askingEnds = Clock::now() + gdi::kServerBound;
    d.asking.emplace([queue = d.queues[size_t(d.chosen)], until = d.askingEnds](const std::atomic<bool>& cancel) {
        std::optional<gdi::SheetGeometry> answer;
        gdi::SheetGeometry sheet;
        if (gdi::QueueSheet(queue, sheet, gdi::ServerBound{until, cancel})) answer = sheet;
        return answer;
    });
    ShowChoice(d, d.chosen);
    SetTimer(d.hwnd, kAnswerTimer, kAnswerTimerMs, nullptr);
}

// Print pressed: a queue is asked for its sheet; a PDF file must be new and its folder there.
void Print(Dialog& d) {
    if (d.asking) return;  // pressed again while the queue is asked (Enter reaches a disabled Print)
    if (d.chosen == kNoChoice) {
        d.printWhenListed = true;
        return;
    }
    if (d.chosen < SaveAsPdfChoice(d)) {
        AskSheet(d);
        return;
    }
    char path[1100] = "";
    GetWindowTextA(GetDlgItem(d.hwnd, kFileField), path, sizeof path);
    d.pdfPath = path;
    size_t slash = d.pdfPath.find_last_of('/');
    const char* problem = nullptr;
    if (d.pdfPath.empty() || d.pdfPath[0] != '/' || slash == d.pdfPath.size() - 1)
        problem = "Please give the whole path of the PDF file, starting with \"/\".";
    else if (!IsFolder(slash == 0 ? "/" : d.pdfPath.substr(0, slash)))
        problem = "The folder of that file is not there. Please choose another place.";
    else if (Exists(d.pdfPath))
        problem = "A file of that name is already there. Please choose another name.";
    if (problem) {
        MessageBoxA(d.hwnd, problem, "Save as PDF", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    d.sheet = PdfSheet();
    EndDialog(d.hwnd, IDOK);
}

void PaintContent(HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old = SelectObject(dc, user::PanelCaptionFont());
    SetTextColor(dc, RGB(34, 48, 74));
    RECT caption{kMargin, kMargin - 6, kWidth - kMargin, kMargin + 22};
    DrawTextA(dc, "Print", -1, &caption, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, old);
}

INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    Dialog* d = current;
    if (!d) return FALSE;
    switch (message) {
    case WM_INITDIALOG:
        d->hwnd = hwnd;
        InitDialog(*d);
        if (d->listing) SetTimer(hwnd, kAnswerTimer, kAnswerTimerMs, nullptr);
        return FALSE;  // the focus is set
    case WM_TIMER:
        if (wParam == kAnswerTimer) CheckAnswers(*d);
        return TRUE;
    case WM_ERASEBKGND:
        user::PaintPanel(d->panel, reinterpret_cast<HDC>(wParam));
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        PaintContent(dc);
        EndPaint(hwnd, &ps);
        return TRUE;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<INT_PTR>(user::PanelBrush());
    case WM_CTLCOLOREDIT:
        return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        if (id >= kFirstChoice && id <= kFirstChoice + SaveAsPdfChoice(*d)) ShowChoice(*d, id - kFirstChoice);
        else if (id == IDCANCEL) EndDialog(hwnd, IDCANCEL);
        else if (id == IDOK) Print(*d);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// A template with no items: the dialog makes its controls when it starts.
std::vector<WORD> EmptyTemplate() {
    std::vector<WORD> t(sizeof(DLGTEMPLATE) / 2 + 3, 0);  // then no menu, the standard class, no title
    DLGTEMPLATE header{};
    header.style = WS_POPUP;
    header.cx = kWidth / 2;
    header.cy = 100;
    std::memcpy(t.data(), &header, sizeof header);
    return t;
}

HGLOBAL NewBlock(const void* data, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!block) return nullptr;
    std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    return block;
}

// The device-names and device-mode blocks of the chosen destination.
bool HandBack(const Dialog& d, PRINTDLGA& pd) {
    bool pdf = d.chosen == SaveAsPdfChoice(d);
    std::string device = pdf ? "Save as PDF" : d.queues[size_t(d.chosen)].name;
    std::string output = pdf ? d.pdfPath : "";
    std::string names(sizeof(DEVNAMES), '\0');
    DEVNAMES dn{};
    dn.wDriverOffset = static_cast<WORD>(names.size());
    names += std::string("winspool") + '\0';
    dn.wDeviceOffset = static_cast<WORD>(names.size());
    names += device + '\0';
    dn.wOutputOffset = static_cast<WORD>(names.size());
    names += output + '\0';
    dn.wDefault = !pdf && d.queues[size_t(d.chosen)].isDefault ? DN_DEFAULTPRN : 0;
    std::memcpy(names.data(), &dn, sizeof dn);

    DEVMODEA dm{};
    std::strncpy(reinterpret_cast<char*>(dm.dmDeviceName), device.c_str(), CCHDEVICENAME - 1);
    dm.dmSpecVersion = 0x0401;
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_ORIENTATION | DM_COPIES | DM_PRINTQUALITY | DM_YRESOLUTION;
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmCopies = 1;
    dm.dmPrintQuality = static_cast<short>(d.sheet.dpiX);
    dm.dmYResolution = static_cast<short>(d.sheet.dpiY);

    pd.hDevNames = NewBlock(names.data(), names.size());
    pd.hDevMode = NewBlock(&dm, sizeof dm);
    if (pd.hDevNames && pd.hDevMode) return true;
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    pd.hDevNames = pd.hDevMode = nullptr;
    return false;
}

}  // namespace
}  // namespace comdlg

using namespace comdlg;

BOOL WINAPI PrintDlgA(LPPRINTDLGA pd) {
    extendedError = 0;
    if (!pd || pd->lStructSize != sizeof(PRINTDLGA)) {
        extendedError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (current) {  // one print dialog at a time
        extendedError = CDERR_INITIALIZATION;
        return FALSE;
    }
    Dialog d;
    d.listingEnds = Clock::now() + gdi::kServerBound;
    d.listing.emplace([until = d.listingEnds](const std::atomic<bool>& cancel) {
        return gdi::ListPrintQueues(gdi::ServerBound{until, cancel});
    });
    d.pdfPath = FreshPdfPath();
    std::vector<WORD> dialogTemplate = EmptyTemplate();
    current = &d;
    INT_PTR result = DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(dialogTemplate.data()),
                                             pd->hwndOwner, DialogProc, 0);
    current = nullptr;
    if (result != IDOK) {
        if (result == -1) extendedError = CDERR_INITIALIZATION;
        return FALSE;  // cancelled: no error
    }
    if (!HandBack(d, *pd)) {
        extendedError = CDERR_MEMALLOCFAILURE;
        return FALSE;
    }
    pd->hDC = nullptr;
    if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
        gdi::PrintTarget target;
        if (d.chosen == SaveAsPdfChoice(d)) {
            target.pdfPath = d.pdfPath;
        } else {
            target.queue = d.queues[size_t(d.chosen)].name;
            target.instance = d.queues[size_t(d.chosen)].instance;
        }
        pd->hDC = gdi::CreatePrinterDC(target, d.sheet);
        if (!pd->hDC) {
            GlobalFree(pd->hDevNames);
            GlobalFree(pd->hDevMode);
            pd->hDevNames = pd->hDevMode = nullptr;
            extendedError = PDERR_CREATEICFAILURE;
            return FALSE;
        }
    }
    pd->nCopies = 1;
    return TRUE;
}

DWORD WINAPI CommDlgExtendedError(void) { return extendedError; }
