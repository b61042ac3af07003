// The process entry: picks the host and hands over to the program's WinMain.
#include <windows.h>

#include "host/host.h"

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
}
