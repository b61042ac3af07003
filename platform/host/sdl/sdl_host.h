// The real display host: a borderless SDL window, its mouse and keyboard
// and cursor shapes.
#pragma once

#include <string>

#include "host/host.h"

namespace host {

Host* CreateSdlHost();

// Why the last Open of an SDL host failed.
std::string SdlOpenError();

}  // namespace host
