// The last-error code of the calling thread, and how system errors map onto
// the Win32 codes the program and the rest of the platform test for.
#pragma once

#include <windows.h>

#include <string>

namespace plat {

// The Win32 error code for an errno value.
DWORD ErrorFromErrno(int err);

// As ErrorFromErrno, for a call that named `path`: a missing file is
// ERROR_FILE_NOT_FOUND when its folder exists, ERROR_PATH_NOT_FOUND when not.
DWORD PathErrorFromErrno(int err, const std::string& path);

// A path as the program writes it ("dir\\name") in the form the system takes.
std::string HostPath(LPCSTR path);

}  // namespace plat
