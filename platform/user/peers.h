// Windows of the user's other running copies. A window handle names a window
// of the process that made it; a handle this process does not know may be a
// window of another copy of the same user, read from shared data. The calls
// that work on such windows travel to their owner over its channel: a Unix
// socket in the user's folder, keyed to the pages folder, 0600, whose ends
// check each other's user id.
#pragma once

#include <windows.h>

namespace user {

enum class PeerCall : uint32_t {
    Owns = 1,  // whether the window is the peer's own
    IsIconic,
    ShowWindow,
    SetForegroundWindow,
    EnableWindow,
};

// Opens this process's channel, once, when its first top-level window exists.
void OpenPeerChannel();

// Carries out a request that came over the channel, on the user-interface
// thread; the message loops call it, and it costs one atomic load when
// nothing waits.
void RunPeerRequests();

// Makes the call on the other copy that owns hwnd. False when no other copy
// of this user owns it (or none answered); result is the call's result.
bool CallPeerWindow(PeerCall call, HWND hwnd, int arg, int& result);

}  // namespace user
