// Where the program plays: the folder whose pages, music and printer.dta it
// reads and writes as files of its current directory.
#pragma once

#include <string>

namespace host {

enum class PlayFolder {
    Keeping,        // a folder of the program's own or the one it was started from
    ShippedCopies,  // the shipped files themselves, which must then only be read
    None,           // not even those: it stays where it was started
};

// Changes into the folder to play in, before WinMain runs:
// - a program without shipped files (a bare copy) stays where it was started;
// - started from a folder that already holds some of its files, it plays there;
// - otherwise it plays in the per-user folder ($XDG_DATA_HOME/quillon, by
//   default ~/.local/share/quillon), first copying in each shipped file that
//   is missing there. A file already there is never replaced, and each copy
//   reaches the disk before its name does.
// The shipped files lie in share/quillon/shipped of the install prefix
// (beside bin/), or in share/quillon/shipped beside a program in its build
// folder. When the per-user folder cannot be made or filled, it plays from
// the shipped files, and `why` says why in words for a grown-up.
PlayFolder EnterPlayFolder(std::string& why);

}  // namespace host
