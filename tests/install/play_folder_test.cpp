// The folder the program plays in: the per-user folder seeded from the
// shipped files (here the build folder's share/quillon/shipped, beside this test),
// never replacing a file that is there, or the folder it was started from
// when that holds the game's files.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/play_folder.h"

namespace fs = std::filesystem;

namespace {

const char* const kShipped[] = {"page05.qpg", "page13.qpg", "page22.qpg", "page26.qpg",
                                "page44.qpg", "buy_me.qpg", "quillon.mid"};

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class PlayFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "play-folder-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        shipped_ = fs::canonical(fs::read_symlink("/proc/self/exe").parent_path() / "share" / "quillon" / "shipped");
        fs::create_directories(root_ / "elsewhere");
        fs::current_path(root_ / "elsewhere");
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        user_ = root_ / "data" / "quillon";
    }
    void TearDown() override {
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(root_);
    }

    fs::path root_, shipped_, user_;
};

TEST_F(PlayFolder, FirstStartSeedsTheUserFolderAndPlaysThere) {
    std::string why;
    ASSERT_TRUE(host::EnterPlayFolder(why)) << why;
    EXPECT_EQ(fs::current_path(), fs::canonical(user_));
    for (const char* name : kShipped) EXPECT_EQ(Read(user_ / name), Read(shipped_ / name)) << name;
    // Nothing but the shipped files: no temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(user_), fs::directory_iterator()), std::size(kShipped));
}

TEST_F(PlayFolder, AChildsPageIsKeptAndOnlyMissingFilesAreCopied) {
    fs::create_directories(user_);
    Write(user_ / "page05.qpg", "coloured by a child");
    Write(user_ / "printer.dta", "1234");
    std::string why;
    ASSERT_TRUE(host::EnterPlayFolder(why)) << why;
    EXPECT_EQ(Read(user_ / "page05.qpg"), "coloured by a child");
    EXPECT_EQ(Read(user_ / "printer.dta"), "1234");
    EXPECT_EQ(Read(user_ / "page13.qpg"), Read(shipped_ / "page13.qpg"));
    EXPECT_EQ(Read(user_ / "quillon.mid"), Read(shipped_ / "quillon.mid"));
}

TEST_F(PlayFolder, AFolderThatHoldsTheGamesFilesIsPlayedIn) {
    Write("page22.qpg", "a page of this folder");
    std::string why;
    ASSERT_TRUE(host::EnterPlayFolder(why)) << why;
    EXPECT_EQ(fs::current_path(), fs::canonical(root_ / "elsewhere"));
    EXPECT_FALSE(fs::exists(user_));
    EXPECT_EQ(Read("page22.qpg"), "a page of this folder");
}

TEST_F(PlayFolder, StartedInTheShippedFolderItStillPlaysInTheUserFolder) {
    fs::current_path(shipped_);
    std::string why;
    ASSERT_TRUE(host::EnterPlayFolder(why)) << why;
    EXPECT_EQ(fs::current_path(), fs::canonical(user_));
}

TEST_F(PlayFolder, ARelativeDataHomeIsIgnoredForTheHomeFolder) {
    setenv("XDG_DATA_HOME", "relative/data", 1);
    setenv("HOME", (root_ / "home").c_str(), 1);
    std::string why;
    ASSERT_TRUE(host::EnterPlayFolder(why)) << why;
    EXPECT_EQ(fs::current_path(), fs::canonical(root_ / "home" / ".local" / "share" / "quillon"));
    EXPECT_FALSE(fs::exists(root_ / "elsewhere" / "relative"));
}

TEST_F(PlayFolder, AUserFolderThatCannotBeMadeIsToldAndTheShippedFilesArePlayed) {
    Write(root_ / "data", "a file where the folder should be");
    std::string why;
    EXPECT_FALSE(host::EnterPlayFolder(why));
    EXPECT_NE(why.find(user_.string()), std::string::npos) << why;
    EXPECT_EQ(fs::current_path(), shipped_);
}

}  // namespace
