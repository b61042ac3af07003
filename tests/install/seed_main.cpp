// Enters the play folder as the program does first thing, and says how on
// stdout: "keeping", "shipped copies" or "none", then the current folder or
// why. For the tests that trace what a first start writes.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "host/play_folder.h"

int main() {
    std::string why;
    host::PlayFolder folder = host::EnterPlayFolder(why);
    const char* how = folder == host::PlayFolder::Keeping ? "keeping" :
                      folder == host::PlayFolder::ShippedCopies ? "shipped copies" : "none";
    std::printf("%s: %s\n", how, folder == host::PlayFolder::Keeping ? std::filesystem::current_path().c_str() : why.c_str());
    return 0;
}
