// Runs the whole program on the headless host and acts on it, for the tests
// that must end or kill the program's process from outside. It runs in the
// current folder and talks over stdin and stdout:
//
//   pages_driver colour       colours and turns pages for ever; says
//                             "ready" once colouring has begun and goes on
//                             when a byte arrives on stdin
//   pages_driver still        colours one region, says "ready" and waits to
//                             be ended from outside
//   pages_driver turns N      colours and turns N times, then quits
//   pages_driver options      chooses the third printing method in the
//                             Printing Options dialog, then quits
//   pages_driver soak N SEED  N random user actions; says "done K" with the
//                             actions taken when N are done or the program
//                             ended; then ends the program
//
// The exit code is the program's, or 2 when something did not happen in time.
#include <windows.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "testing/headless.h"

namespace {

constexpr int kPageX = 70, kPageY = 70, kPageWidth = 660, kPageHeight = 460;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "pages_driver: %s\n", what);
    std::_Exit(2);
}

void Idle() {
    if (!headless::WaitIdle(30000)) Fail("the program did not become idle");
}

void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void StartColouring() {
    headless::StartProgram();
    Idle();
    headless::Type(VK_RETURN, '\r');
    Idle();
}

int EndThroughTheFarewell() {
    headless::Type('Q', 'q');
    Idle();
    headless::Type(VK_RETURN, '\r');
    int code = headless::WaitExit(30000);
    if (code == -1) Fail("the program did not end");
    return code;
}

void WaitForGo() {
    char byte;
    if (read(0, &byte, 1) != 1) Fail("no go from the test");
}

int Colour() {
    StartColouring();
    Say("ready");
    WaitForGo();
    std::minstd_rand random(static_cast<unsigned>(getpid()));
    for (;;) {
        // Mostly turns, each of which saves; now and then a fill changes the page.
        if (random() % 4 == 0)
            headless::Click(kPageX + 1 + int(random() % (kPageWidth - 2)), kPageY + 1 + int(random() % (kPageHeight - 2)));
        headless::Type(random() % 2 ? VK_NEXT : VK_PRIOR, 0);
        Idle();
    }
}

int Still() {
    StartColouring();
    headless::Click(kPageX + 5, kPageY + 5);
    Idle();
    Say("ready");
    headless::WaitExit(120000);
    Fail("the program was not ended from outside");
}

int Turns(int n) {
    StartColouring();
    for (int i = 0; i < n; ++i) {
        headless::Click(kPageX + 5, kPageY + 5);
        Idle();
        headless::Type(VK_NEXT, 0);
        Idle();
    }
    return EndThroughTheFarewell();
}

void ClickAndWait(int x, int y) {
    headless::Click(x, y);
    Idle();
}

int Options() {
    StartColouring();
    ClickAndWait(740, 34);   // Info
    ClickAndWait(402, 279);  // Printing Options
    ClickAndWait(403, 306);  // the third method
    ClickAndWait(396, 443);  // OK
    ClickAndWait(402, 391);  // Done
    return EndThroughTheFarewell();
}

// One random action of a user who tries everything: clicks and drags
// anywhere, keys that mean something and keys that do not, leaving and coming
// back, closing the window.
void RandomAction(std::minstd_rand& random) {
    static const unsigned kKeys[] = {VK_RETURN, VK_SPACE, VK_ESCAPE, VK_UP, VK_DOWN, VK_PRIOR, VK_NEXT,
                                     VK_LEFT,   VK_TAB,   'C',       'I',   'P',     'X',     '1'};
    int x = int(random() % 800), y = int(random() % 600);
    unsigned roll = random() % 1000;
    if (roll < 450) {
        headless::Click(x, y);
    } else if (roll < 550) {
        headless::MouseMove(x, y);
    } else if (roll < 600) {
        headless::MouseDown(x, y);
        headless::MouseMove(int(random() % 800), int(random() % 600));
        headless::MouseUp(int(random() % 800), int(random() % 600));
    } else if (roll < 960) {
        unsigned vk = kKeys[random() % (sizeof kKeys / sizeof kKeys[0])];
        char ch = vk == VK_RETURN ? '\r' : vk == VK_SPACE ? ' ' : vk >= '0' && vk <= 'Z' ? char(vk | 0x20) : 0;
        headless::Type(vk, ch);
    } else if (roll < 985) {
        headless::SetActive(random() % 2);
    } else if (roll < 997) {
        headless::RequestClose();
    } else {
        headless::Type('Q', 'q');
    }
}

int Soak(int n, unsigned seed) {
    headless::StartProgram();
    Idle();
    std::minstd_rand random(seed);
    int done = 0;
    while (done < n && headless::WaitExit(0) == -1) {
        RandomAction(random);
        ++done;
        if (!headless::WaitIdle(30000) && headless::WaitExit(0) == -1) Fail("the program did not become idle");
    }
    std::printf("done %d\n", done);
    std::fflush(stdout);
    if (headless::WaitExit(0) != -1) return headless::WaitExit(0);
    headless::SetActive(true);
    // Whatever is in front goes away; then the farewell.
    for (int i = 0; i < 20 && headless::WaitExit(0) == -1; ++i) {
        headless::RequestClose();
        Idle();
        headless::Type(VK_RETURN, '\r');
        Idle();
    }
    int code = headless::WaitExit(30000);
    if (code == -1) Fail("the program did not end");
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "colour") return Colour();
    if (mode == "still") return Still();
    if (mode == "turns" && argc > 2) return Turns(std::atoi(argv[2]));
    if (mode == "options") return Options();
    if (mode == "soak" && argc > 3) return Soak(std::atoi(argv[2]), unsigned(std::strtoul(argv[3], nullptr, 10)));
    Fail("usage: pages_driver colour | still | turns N | options | soak N SEED");
}
