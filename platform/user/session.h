// The end of the session: SIGTERM (logout), SIGHUP (the terminal went away)
// and SIGINT (Ctrl+C) end the program the way the system ends a session. The
// main window gets WM_ENDSESSION, on the user-interface thread, from the
// next message call, and the process then ends with exit code 0. A display
// that goes away for good ends the session too, at once.
#pragma once

namespace user {

// Installs the signal handlers (once; the program's start calls it). Also
// ignores SIGXFSZ, so that a file-size limit fails a write instead of
// killing the program.
void EndSessionOnSignals();

// Called by the message calls on the user-interface thread: if a signal came,
// sends WM_ENDSESSION and ends the process.
void EndSessionIfAsked();

// Makes a lost display an orderly end (the program's start calls it once the
// host is open): the main window gets WM_ENDSESSION at once, from inside the
// host call that met the loss, and the process ends with exit code 0. Nothing
// can be shown any more; the window's handler saves what it keeps.
void EndSessionOnLostDisplay();

}  // namespace user
