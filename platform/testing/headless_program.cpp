// Running the program's WinMain on the headless host. Kept apart from the
// rest of the test API so that only tests that run a program need a WinMain.
#include <atomic>
#include <cstdlib>
#include <thread>

#include "kernel/shared_data.h"
#include "testing/headless.h"
#include "testing/headless_host.h"
#include "user/session.h"

namespace headless {
namespace {

std::atomic<std::thread::id> programThread;

// At process exit the program's thread may still run (a test that did not
// close it): stop it at its next call into the host, so that it touches
// nothing while the process tears its objects down. The program's own end
// of the session ends the process from that thread.
void StopProgramAtExit() {
    if (std::this_thread::get_id() != programThread.load()) Host().Freeze(2000);
}

}  // namespace

void StartProgram(Copies copies) {
    host::HeadlessHost& h = Host();
    if (copies == Copies::Alone) KeepToOwnFolder();
    plat::ShareDataSection();
    std::atexit(StopProgramAtExit);
    user::EndSessionOnSignals();
    std::thread([&h] {
        programThread.store(std::this_thread::get_id());
        int code = WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
        h.SetEnded(code);
    }).detach();
}

}  // namespace headless
