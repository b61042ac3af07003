// Closing a mutex handle, for CloseHandle.
#pragma once

#include <windows.h>

namespace plat {

// Closes the handle if it is a mutex; false if it is not one.
bool CloseMutex(HANDLE handle);

}  // namespace plat
