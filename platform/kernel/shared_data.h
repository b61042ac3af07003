// The program's shared data section: variables it declares in the section
// ".shared" are one and the same in every running copy of this user.
#pragma once

namespace plat {

// Maps the user's shared-memory object of this program over the section's
// pages. Called once at start-up, before the program runs; a program
// without the section, or a failure (said on stderr), leaves the section
// private to this copy.
void ShareDataSection();

}  // namespace plat
