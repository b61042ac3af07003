// The process entry: starts the host, changes into the folder to play in and
// hands over to the program's WinMain.
#include <windows.h>

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/play_folder.h"
#include "kernel/files.h"
#include "kernel/shared_data.h"
#include "kernel/user_folder.h"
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
    plat::SetRuntimeFolder();  // before SDL looks for it
    std::string why;
    if (!host::Start(why)) {
        std::fprintf(stderr, "Quillon needs a graphical display (%s).\n", why.c_str());
        return 1;
    }
    user::EndSessionOnLostDisplay();
    std::string folderWhy;
    host::PlayFolder folder = host::EnterPlayFolder(folderWhy);
    if (folder != host::PlayFolder::Keeping) {
        // The shipped copies, or a folder that is not the program's: nothing is written.
        plat::WriteProtectFiles();
        std::string text = "Quillon cannot use its folder for the pages: " + folderWhy + ".";
        if (folder == host::PlayFolder::ShippedCopies)
            text += "\n\nThe child can colour the pages as they were shipped, but nothing is saved: the colours of "
                    "a page are lost when the child turns to another page and when Quillon ends.";
        MessageBoxA(nullptr, text.c_str(), "Quillon", MB_OK | MB_ICONEXCLAMATION);
    }
    // The copies of one pages folder share their data: the folder is the current one now.
    plat::ShareDataSection();
    user::EndSessionOnSignals();
    return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
}
