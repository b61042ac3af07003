// Enters the play folder as the program does first thing, and says how on
// stdout: "keeping", "shipped copies" or "none", then the current folder or
// why. For the tests that trace what a first start writes.

#include <cstdio>
#include <filesystem>
#include <string>

#include "host/play_folder.h"

int main() {
    std::string why;
    host::PlayFolder folder = host::EnterPlayFolder(why);
    const char* how = folder == host::PlayFolder::Keeping ? "keeping" :
                      folder == host::PlayFolder::ShippedCopies ? "shipped copies" : "none";
    if (folder == host::PlayFolder::Keeping) why = std::filesystem::current_path().string();
    std::printf("%s: %s\n", how, why.c_str());
    return 0;
}
