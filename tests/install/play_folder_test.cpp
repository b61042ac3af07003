// The folder the program plays in: the per-user folder seeded from the
// shipped files (here the build folder's share/quillon/shipped, beside this test),
// never replacing a file that is there, or the folder it was started from
// when that holds the game's files; the shipped files themselves when the
// per-user folder cannot be had.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "host/play_folder.h"
#include "page/pagelist.h"
#include "support/durable_renames.h"

namespace fs = std::filesystem;

namespace {

// What the build ships: the game's pages and its song.
const std::vector<std::string> kShipped = [] {
    std::vector<std::string> names(std::begin(PageNames), std::end(PageNames));
    names.push_back("quillon.mid");
    return names;
}();

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

constexpr host::PlayFolder kKeeping = host::PlayFolder::Keeping;
constexpr host::PlayFolder kShippedCopies = host::PlayFolder::ShippedCopies;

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
    ASSERT_EQ(host::EnterPlayFolder(why), kKeeping) << why;
    EXPECT_EQ(fs::current_path(), fs::canonical(user_));
    for (const std::string& name : kShipped) EXPECT_EQ(Read(user_ / name), Read(shipped_ / name)) << name;
    // Nothing but the shipped files: no temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(user_), fs::directory_iterator()), std::size(kShipped));
}

TEST_F(PlayFolder, AChildsPageIsKeptAndOnlyMissingFilesAreCopied) {
    fs::create_directories(user_);
    Write(user_ / "page05.qpg", "coloured by a child");
    Write(user_ / "printer.dta", "1234");
    std::string why;
    ASSERT_EQ(host::EnterPlayFolder(why), kKeeping) << why;
    EXPECT_EQ(Read(user_ / "page05.qpg"), "coloured by a child");
    EXPECT_EQ(Read(user_ / "printer.dta"), "1234");
    EXPECT_EQ(Read(user_ / "page13.qpg"), Read(shipped_ / "page13.qpg"));
    EXPECT_EQ(Read(user_ / "quillon.mid"), Read(shipped_ / "quillon.mid"));
}

TEST_F(PlayFolder, AFolderThatHoldsTheGamesFilesIsPlayedIn) {
    Write("page22.qpg", "a page of this folder");
    std::string why;
    ASSERT_EQ(host::EnterPlayFolder(why), kKeeping) << why;
    EXPECT_EQ(fs::current_path(), fs::canonical(root_ / "elsewhere"));
    EXPECT_FALSE(fs::exists(user_));
    EXPECT_EQ(Read("page22.qpg"), "a page of this folder");
}

TEST_F(PlayFolder, StartedInTheShippedFolderItStillPlaysInTheUserFolder) {
    fs::current_path(shipped_);
    std::string why;
    ASSERT_EQ(host::EnterPlayFolder(why), kKeeping) << why;
    EXPECT_EQ(fs::current_path(), fs::canonical(user_));
}

TEST_F(PlayFolder, ARelativeDataHomeIsIgnoredForTheHomeFolder) {
    setenv("XDG_DATA_HOME", "relative/data", 1);
    setenv("HOME", (root_ / "home").c_str(), 1);
    std::string why;
    ASSERT_EQ(host::EnterPlayFolder(why), kKeeping) << why;
    EXPECT_EQ(fs::current_path(), fs::canonical(root_ / "home" / ".local" / "share" / "quillon"));
    EXPECT_FALSE(fs::exists(root_ / "elsewhere" / "relative"));
}

// Each case spoils the per-user folder: the shipped copies are played, and
// the grown-up is told why in words.
TEST_F(PlayFolder, AUserFolderThatCannotBeHadIsToldAndTheShippedCopiesArePlayed) {
    const fs::path data = root_ / "data";
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::string why;
    };
    const Case cases[] = {
        {"a file where the data folder should be", [&] { Write(data, "a file"); },
         data.string() + " is a file, not a folder"},
        {"a link to nowhere", [&] {
             fs::create_directories(data);
             fs::create_symlink(root_ / "nowhere", user_);
         },
         user_.string() + " is a link to " + (root_ / "nowhere").string() + ", which is not there"},
        {"a link to a file", [&] {
             fs::create_directories(data);
             Write(root_ / "a-file", "x");
             fs::create_symlink(root_ / "a-file", user_);
         },
         user_.string() + " is a link to " + (root_ / "a-file").string() + ", which is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::current_path(root_ / "elsewhere");
        fs::remove_all(data);
        c.spoil();
        const std::vector<std::string> before = Names(root_);
        std::string why;
        EXPECT_EQ(host::EnterPlayFolder(why), kShippedCopies);
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(fs::current_path(), shipped_);
        EXPECT_EQ(Names(root_), before) << "nothing was made";
    }
}

// Root passes every permission check: the check runs as nobody.
TEST_F(PlayFolder, AReadOnlyUserFolderThatLacksAPageIsToldAndTheShippedCopiesArePlayed) {
    fs::create_directories(user_);
    for (const std::string& name : kShipped)
        if (name != "page13.qpg") Write(user_ / name, "coloured");
    fs::permissions(root_, fs::perms(0755));
    fs::permissions(root_ / "data", fs::perms(0755));
    fs::permissions(user_, fs::perms(0555));
    pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        std::string why;
        int failures = host::EnterPlayFolder(why) != kShippedCopies;
        failures |= (why != "page13.qpg cannot be copied into " + user_.string() + " (Permission denied)") << 1;
        failures |= (fs::current_path() != shipped_) << 2;
        if (failures) std::fprintf(stderr, "%s\n", why.c_str());
        _exit(failures);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "bits: 1 how it plays, 2 why, 4 where";
    fs::permissions(user_, fs::perms(0755));
    EXPECT_EQ(Names(user_), (std::vector<std::string>{"buy_me.qpg", "page05.qpg", "page22.qpg", "page26.qpg",
                                                       "page44.qpg", "quillon.mid"}));
}

// A first start that was cut off leaves its temporary copy: the next start
// removes it, and only what is plainly such a file of this user.
TEST_F(PlayFolder, LeftoversOfAFirstStartThatWasCutOffAreRemovedAndNothingElse) {
    fs::create_directories(user_);
    Write(user_ / "page05.qpg", "coloured by a child");
    Write(user_ / ".seed-Ab12Cd", "half a page");
    Write(user_ / ".seed-Zz9999", "x");
    Write(root_ / "victim", "kept");
    fs::create_directory(user_ / ".seed-Fo1der");
    fs::create_symlink(root_ / "victim", user_ / ".seed-L1nkxx");
    const char* kept[] = {".seed-Fo1der", ".seed-L1nkxx", ".seed-toolong", ".seed-short", "x.seed-Ab12Cd"};
    for (const char* name : {".seed-toolong", ".seed-short", "x.seed-Ab12Cd"}) Write(user_ / name, "not ours");
    std::string why;
    ASSERT_EQ(host::EnterPlayFolder(why), kKeeping) << why;
    EXPECT_FALSE(fs::exists(user_ / ".seed-Ab12Cd"));
    EXPECT_FALSE(fs::exists(user_ / ".seed-Zz9999"));
    for (const char* name : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(user_ / name))) << name;
    EXPECT_EQ(Read(root_ / "victim"), "kept");
    EXPECT_EQ(Read(user_ / "page05.qpg"), "coloured by a child");
    EXPECT_EQ(Read(user_ / "page13.qpg"), Read(shipped_ / "page13.qpg"));
}

// Another copy that fills the folder at the same time holds its lock: its
// temporary file is its work in progress and stays (this copy waits a while
// and then fills the folder without removing anything).
TEST_F(PlayFolder, TheTemporaryFileOfACopyFillingTheFolderMeanwhileIsLeftAlone) {
    fs::create_directories(user_);
    int other = open(user_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    Write(user_ / ".seed-Wr1tin", "being written");
    std::string why;
    EXPECT_EQ(host::EnterPlayFolder(why), kKeeping) << why;
    EXPECT_EQ(Read(user_ / ".seed-Wr1tin"), "being written");
    EXPECT_EQ(Read(user_ / "page13.qpg"), Read(shipped_ / "page13.qpg"));
    close(other);
}

// Each copy reaches the disk before its name does, and its name before the
// next copy is named: a power cut during the first start leaves whole files.
TEST_F(PlayFolder, EverySeededCopyIsFlushedBeforeItsRenameAndTheFolderAfter) {
    if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
    const std::string trace = (root_ / "trace.log").string();
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 /usr/bin/strace -f -qq -y -o " + trace +
                                " -e trace=fsync,fdatasync,rename,renameat,renameat2,link,linkat " PLAY_FOLDER_SEED;
    ASSERT_EQ(std::system(command.c_str()), 0);
    durable::Renames renames = durable::Check(trace, fs::canonical(user_).string());
    EXPECT_EQ(renames.faults, std::vector<std::string>{});
    for (const std::string& name : kShipped) EXPECT_EQ(renames.names[name], 1) << name;
    EXPECT_EQ(renames.names.size(), std::size(kShipped));
}

}  // namespace
