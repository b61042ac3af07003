// The folder of this user's own where the platform keeps what the user's
// running programs share: named mutexes, shared data, window channels.
#pragma once

#include <string>

namespace plat {

// "<home>/.local/share/quillon/.running" in the home of the user's account,
// or "/run/user/<uid>/quillon" where that cannot be had. Neither depends on
// the environment, and no other user can make either first: each folder
// from the home (or /run/user/<uid>) down must be a real folder of this
// user's that nobody else may write to, and the last one nobody else may
// enter; missing ones are made so. Empty if neither can be had.
std::string UserFolder();

// What the names of a copy's files in the user folder begin with: a key of
// the folder the copy plays in, its current directory, so that the copies
// of one pages folder meet and those of other folders do not. Empty if the
// current directory cannot be read.
std::string PagesKey();

// Sets XDG_RUNTIME_DIR where the session has not set it: to /run/user/<uid>
// when that is the user's own, the folder a login session would have named,
// otherwise to a private folder "runtime" in the user folder. Libraries look
// there for the user's compositor, sound server and session bus (finding
// none in the latter), and some complain when no folder is named.
void SetRuntimeFolder();

// For tests that run side by side: from now on the user folder of this
// process is `folder`, a private folder of its own, so that it meets no
// other copy.
void UseUserFolder(const std::string& folder);

// A name made safe as one file name: letters, digits, '-', '_' and '.' are
// kept, every other byte becomes %XX.
std::string FileNameFor(const std::string& name);

}  // namespace plat
