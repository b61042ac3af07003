// The process entry: starts the host, changes into the folder to play in and
// hands over to the program's WinMain.
#include <windows.h>

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/play_folder.h"
#include "kernel/shared_data.h"
#include "user/session.h"

int main(int argc, char** argv) {
    // The one setting of the host: how the screen meets the display.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--screen=", 9) == 0) {
            setenv("QUILLON_SCREEN", argv[i] + 9, 1);
        } else {
            std::fprintf(stderr, "Usage: quillon [--screen=full|switch|window]\n");
            return 2;
        }
    }
    plat::ShareDataSection();
    std::string why;
    if (!host::Start(why)) {
        std::fprintf(stderr, "Quillon needs a graphical display (%s).\n", why.c_str());
        return 1;
    }
    user::EndSessionOnLostDisplay();
    std::string folderWhy;
    if (!host::EnterPlayFolder(folderWhy)) {
        std::string text = "Quillon cannot keep the pages in its folder: " + folderWhy +
                           ".\n\nThe child can colour, but the pages will not be kept.";
        MessageBoxA(nullptr, text.c_str(), "Quillon", MB_OK | MB_ICONEXCLAMATION);
    }
    user::EndSessionOnSignals();
    return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
}
