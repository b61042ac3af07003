// What the program meets around it: a folder whose name holds a backslash,
// full paths, and a machine without a sound card.
#include <gtest/gtest.h>

#include <windows.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/sdl/sdl_audio.h"
#include "mm/mixer.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The music path is the current folder and the file's name joined with a
// backslash: it names the file even when the folder's own name holds one.
TEST(Environment, APathBuiltFromTheCurrentFolderFindsItsFileWhenTheFolderNameHoldsABackslash) {
    TempDir dir;
    fs::create_directory("a\\b");
    fs::current_path("a\\b");
    std::ofstream("quillon.mid") << "MThd";
    char szDir[MAX_PATH];
    DWORD cch = GetCurrentDirectoryA(MAX_PATH, szDir);
    ASSERT_GT(cch, 0u);
    ASSERT_LT(cch, DWORD(MAX_PATH));
    std::string path = std::string(szDir) + "\\quillon.mid";
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    char magic[4];
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(h, magic, 4, &n, nullptr));
    EXPECT_EQ(std::string(magic, n), "MThd");
    CloseHandle(h);
    fs::current_path(dir.Path());
}

// Saves replace their page by its full path.
TEST(Environment, FullPathsJoinTheCurrentFolderAndTakeDotsAway) {
    TempDir dir;
    const std::string here = fs::current_path().string();
    struct Case {
        const char* name;
        std::string full;
    };
    const Case cases[] = {
        {"page05.qpg", here + "/page05.qpg"},
        {".\\page05.qpg.0000abcd.new", here + "/page05.qpg.0000abcd.new"},
        {"sub\\..\\printer.dta", here + "/printer.dta"},
        {"/a/b/../c", "/a/c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[MAX_PATH];
        LPSTR part = nullptr;
        DWORD n = GetFullPathNameA(c.name, MAX_PATH, buffer, &part);
        EXPECT_EQ(std::string(buffer), c.full);
        EXPECT_EQ(n, DWORD(c.full.size()));
        EXPECT_STREQ(part, fs::path(c.full).filename().string().c_str());
        EXPECT_EQ(GetFullPathNameA(c.name, n, buffer, nullptr), n + 1) << "too small a buffer tells the size";
    }
}

// Runs EnsureAudio with stderr going to a file; what was written there.
std::string StderrOfOpeningAudio() {
    std::fflush(stderr);
    int saved = dup(2);
    std::string log = (fs::temp_directory_path() / ("quillon-alsa-" + std::to_string(getpid()))).string();
    FILE* f = std::fopen(log.c_str(), "w");
    dup2(fileno(f), 2);
    host::InstallAudio(host::CreateSdlAudio());
    int rate = 0;
    mm::EnsureAudio(rate);
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(f);
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    fs::remove(log);
    return text;
}

TEST(Environment, AlsaComplaintsAboutAMissingSoundCardGoToTheLogNotTheTerminal) {
    if (access("/dev/snd", F_OK) == 0) GTEST_SKIP() << "this machine has a sound card";
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    unsetenv("QUILLON_DEBUG");
    EXPECT_EQ(StderrOfOpeningAudio().find("ALSA lib"), std::string::npos);
}

TEST(Environment, AlsaComplaintsAppearInTheLogWhenItIsOn) {
    if (access("/dev/snd", F_OK) == 0) GTEST_SKIP() << "this machine has a sound card";
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("QUILLON_DEBUG", "1", 1);
    std::string text = StderrOfOpeningAudio();
    EXPECT_EQ(text.find("ALSA lib"), std::string::npos);
    EXPECT_NE(text.find("quillon: ALSA "), std::string::npos) << text;
}

}  // namespace
