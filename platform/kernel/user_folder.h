// The folder of this user's own where the platform keeps what the user's
// running programs share: named mutexes, shared data, window channels.
#pragma once

#include <string>

namespace plat {

// "$XDG_RUNTIME_DIR/quillon" when the runtime folder is the user's own and
// closed to others, otherwise "/tmp/quillon-<uid>"; created 0700 and checked
// to be a real folder of this user that nobody else may enter. Empty if
// neither can be had.
std::string UserFolder();

// A name made safe as one file name: letters, digits, '-', '_' and '.' are
// kept, every other byte becomes %XX.
std::string FileNameFor(const std::string& name);

}  // namespace plat
