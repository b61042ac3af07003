// One copy of the game on the headless host, started as a process of its own
// by the single-instance tests; "--folder=PATH" gives it PATH for the guard's
// files instead of the user's own folder. It says on stdout how its start went:
//   "ready <main window handle>"   it runs as the first copy
//   "ended <exit code>"            WinMain returned (then the process ends)
// and takes commands on stdin, one a line:
//   "state"      answers "state iconic=I enabled=E raises=R"
//   "enter"      Enter, as on the intro; answers "done"
//   "shot PATH"  the screen as a PNG file; answers "done"
//   "close"      ends the game through its farewell screen
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "app/app.h"
#include "kernel/user_folder.h"
#include "testing/headless.h"

namespace {

int Ended() {
    int code = headless::WaitExit();
    std::printf("ended %d\n", code);
    std::fflush(stdout);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strncmp(argv[1], "--folder=", 9) == 0) plat::UseUserFolder(argv[1] + 9);
    headless::StartProgram(headless::Copies::Together);
    if (!headless::WaitIdle() || headless::WaitExit(0) != -1) return Ended();
    std::printf("ready %llu\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hwndMain)));
    std::fflush(stdout);
    std::string command;
    while (std::getline(std::cin, command)) {
        if (command == "state") {
            headless::WaitIdle();
            std::printf("state iconic=%d enabled=%d raises=%d\n", IsIconic(hwndMain), IsWindowEnabled(hwndMain),
                        headless::RaiseCount());
            std::fflush(stdout);
        } else if (command == "enter") {
            headless::Type(VK_RETURN, '\r');
            headless::WaitIdle();
            std::printf("done\n");
            std::fflush(stdout);
        } else if (command.rfind("shot ", 0) == 0) {
            headless::WaitIdle();
            std::printf(headless::SaveScreenshot(command.substr(5)) ? "done\n" : "failed\n");
            std::fflush(stdout);
        } else if (command == "close") {
            headless::RequestClose();
            headless::WaitIdle();
            headless::Type(VK_RETURN, '\r');
            return Ended();
        }
    }
    return 0;
}
