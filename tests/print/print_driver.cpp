// Runs the whole program on the headless host and prints, for the tests that
// end the program's process from outside while it waits for a print server
// they have stopped. It runs in the current folder, prints to the default
// queue of the server that CUPS_SERVER names, and talks over stdin and stdout.
// It colours a region of the first page, then, by the wait asked for:
//
//   print_driver dialog  says "stop" and waits for a byte (the test stops the
//                        server meanwhile); presses P: the dialog looks for
//                        printers
//   print_driver sheet   presses P and lets the dialog list the printers; says
//                        "stop" and waits for a byte; presses Print: the dialog
//                        asks the queue for its sheet
//   print_driver job     presses P and Print; says "stop" while the job is being
//                        made and waits for a byte; the job goes to the server
//
// and says "ready" once the program waits for the server, then waits to be
// ended from outside. The exit code is the program's, or 2 when something did
// not happen in time.
#include <windows.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/gdi/print_errand.h"
#include "platform/gdi/printer.h"
#include "testing/headless.h"
#include "testing/print_hold.h"

namespace {

constexpr int kPageX = 70, kPageY = 70;
constexpr uint32_t kPanel = 0xFDFDFB;  // the print dialog's panel

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "print_driver: %s\n", what);
    std::_Exit(2);
}

void Idle() {
    if (!headless::WaitIdle(30000)) Fail("the program did not become idle");
}

void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void WaitForGo() {
    char byte;
    if (read(0, &byte, 1) != 1) Fail("no go from the test");
}

template <class Condition>
void WaitUntil(Condition done, const char* what) {
    for (int i = 0; i < 3000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done()) Fail(what);
}

std::atomic<bool> jobLetGo{false};

// The job waits here, on its way to the server, until the test has stopped it.
void HoldJob() {
    Say("stop");
    WaitForGo();
    jobLetGo = true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string wait = argc > 1 ? argv[1] : "";
    if (wait != "dialog" && wait != "sheet" && wait != "job") Fail("usage: print_driver dialog | sheet | job");
    if (wait == "job") gdi::SetDeliveryHook(HoldJob);
    headless::StartProgram();
    Idle();
    headless::Type(VK_RETURN, '\r');
    Idle();
    headless::Click(kPageX + 5, kPageY + 5);
    Idle();
    if (wait == "dialog") {
        Say("stop");
        WaitForGo();
    }
    headless::Type('P', 'p');
    if (wait == "dialog") {
        WaitUntil([] { return headless::Pixel(640, 300) == kPanel; }, "the print dialog did not open");
    } else {
        Idle();
        if (wait == "sheet") {
            Say("stop");
            WaitForGo();
        }
        headless::Type(VK_RETURN, '\r');
        if (wait == "sheet") WaitUntil([] { return gdi::errandsAwaited.load() > 0; }, "the queue was not asked");
        else WaitUntil([] { return jobLetGo.load(); }, "the job was not made");
    }
    Say("ready");
    headless::WaitExit(120000);
    Fail("the program was not ended from outside");
}
