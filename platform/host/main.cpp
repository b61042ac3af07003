// The process entry: picks the host and hands over to the program's WinMain.
#include <windows.h>

#include <cstdio>
#include <string>

#include "host/host.h"
#include "host/sdl/sdl_host.h"
#include "kernel/shared_data.h"
#include "user/session.h"

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    plat::ShareDataSection();
    if (!host::HeadlessRequested()) {
        std::string why;
        if (!host::DisplayAvailable(why)) {
            std::fprintf(stderr, "Quillon needs a graphical display (%s).\n", why.c_str());
            return 1;
        }
        host::Host* sdl = host::CreateSdlHost();
        if (!sdl->Open()) {
            std::fprintf(stderr, "Quillon needs a graphical display (%s).\n", host::SdlOpenError().c_str());
            delete sdl;
            return 1;
        }
        host::Install(sdl);
    }
    user::EndSessionOnSignals();
    return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
}
