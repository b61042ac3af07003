// Shows one message box as the program shows its start-up messages (caption
// "Quillon", the exclamation icon, OK) on the headless host and saves the
// screen as a PNG file, for the tests that hold the real program's screen
// against it:  message_box_shot TEXT PNG
#include <windows.h>

#include <cstdio>

#include "testing/headless.h"

namespace {

const char* text = "";

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    MessageBoxA(nullptr, text, "Quillon", MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: message_box_shot TEXT PNG\n");
        return 2;
    }
    text = argv[1];
    headless::StartProgram();
    bool shot = headless::WaitIdle() && headless::SaveScreenshot(argv[2]);
    headless::Type(VK_RETURN, '\r');
    return shot && headless::WaitExit() == 0 ? 0 : 1;
}
