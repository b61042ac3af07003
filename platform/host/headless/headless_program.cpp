// Running the program's WinMain on the headless host. Kept apart from the
// rest of the test API so that only tests that run a program need a WinMain.
#include <stdlib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "host/headless/headless.h"
#include "host/headless/headless_host.h"
#include "kernel/shared_data.h"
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

// Test programs run side by side: each is a user of its own, with a runtime
// folder of its own in its directory, so that none takes another for its
// running copy.
std::string privateFolder;

void RemovePrivateFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(privateFolder, ignored);
}

void UsePrivateFolder() {
    std::error_code ignored;
    std::string pattern = (std::filesystem::current_path(ignored) / ".runtime-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;  // then it meets the other copies after all
    privateFolder = pattern;
    setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
    std::atexit(RemovePrivateFolder);
}

}  // namespace

void StartProgram(Copies copies) {
    host::HeadlessHost& h = Host();
    if (copies == Copies::Alone) UsePrivateFolder();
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
