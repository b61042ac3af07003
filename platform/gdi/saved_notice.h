// The desktop told that a document has been saved as a file.
#pragma once

#include <string>

namespace gdi {

// Shows a desktop notification that names the file and its folder, through
// the notification service of the session bus, off the calling thread: the
// caller never waits for it. With no session bus (or no notification
// library) nothing is shown, and nothing is said.
void TellFileSaved(const std::string& path);

}  // namespace gdi
