// What a host's keys and text are to a Windows program: virtual-key codes,
// and characters in the ANSI code page (1252).
#pragma once

#include <string>

#include "host/keys.h"

namespace user {

// The virtual-key code of a host's key; 0 for Key::None.
unsigned VirtualKey(host::Key key);

// The host's key of a virtual-key code; Key::None for one no host reports.
host::Key KeyOfVirtualKey(unsigned vk);

// The first character of UTF-8 text in code page 1252; 0 if it has none there.
unsigned Cp1252FromUtf8(const char* text);

// A character of code page 1252 as UTF-8; "" for 0 and the code page's gaps.
std::string Utf8FromCp1252(unsigned char ch);

}  // namespace user
