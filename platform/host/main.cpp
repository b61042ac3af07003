// The process entry: starts the host and hands over to the program's WinMain.
#include <windows.h>

#include <cstdio>
#include <string>

#include "host/host.h"
#include "kernel/shared_data.h"

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    plat::ShareDataSection();
    std::string why;
    if (!host::Start(why)) {
        std::fprintf(stderr, "Quillon needs a graphical display (%s).\n", why.c_str());
        return 1;
    }
    return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
}
