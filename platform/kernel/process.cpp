// The process: its id, and ending it.
#include <windows.h>

#include <cstdlib>
#include <unistd.h>

DWORD WINAPI GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }

// Ends the process from whatever the calling thread is doing; files the
// program wrote are closed by the system, as on Windows.
void WINAPI ExitProcess(UINT uExitCode) { std::exit(static_cast<int>(uExitCode)); }
