// What the platform's file functions may do beyond what their callers ask.
#pragma once

namespace plat {

// From now on the file functions only read: every call that would write,
// make, truncate, rename or delete a file fails with ERROR_WRITE_PROTECT, as
// on a write-protected medium. For a session that plays from copies that
// must stay as they are; there is no way back.
void WriteProtectFiles();

}  // namespace plat
