// Named mutexes: one name per user and pages folder, held by its creator
// until it closes the handle or its process ends; the user's folder must be
// the user's alone.
#include <gtest/gtest.h>
#include <windows.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "kernel/user_folder.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

// Gives each test a private user folder, "runtime", inside the fresh current directory, so names
// cannot meet mutexes made elsewhere.
class Mutexes : public TempDirTest {
protected:
    void SetUp() override {
        // The base class has to run first: "runtime" is a relative path and must land in the new
        // directory.
        TempDirTest::SetUp();
        fs::create_directory("runtime");
        // A new directory's mode depends on the umask, 0755 under 022 for instance, and a folder
        // that others may enter is refused.
        chmod("runtime", 0700);
        plat::UseUserFolder((dir_ / "runtime").string());
    }
    void TearDown() override {
        // The folder is given up before the base class deletes the directory that holds it.
        plat::UseUserFolder("");
        TempDirTest::TearDown();
    }
};

TEST_F(Mutexes, ASecondCreateOfANameFindsItUntilTheCreatorClosesIt) {
    HANDLE first = CreateMutexA(nullptr, TRUE, "Name-1");
    ASSERT_TRUE(first);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(ReleaseMutex(first));
    // Ownership was taken once, by the TRUE at creation, so one release uses it up.
    EXPECT_FALSE(ReleaseMutex(first));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

    HANDLE second = CreateMutexA(nullptr, TRUE, "Name-1");
    ASSERT_TRUE(second);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(ReleaseMutex(second));  // an existing mutex is not given to the opener
    HANDLE other = CreateMutexA(nullptr, FALSE, "Name-2");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    EXPECT_TRUE(CloseHandle(second));
    EXPECT_TRUE(CloseHandle(first));
    // A closed handle is no longer valid, so closing it twice reports failure.
    EXPECT_FALSE(CloseHandle(first));
    HANDLE again = CreateMutexA(nullptr, FALSE, "Name-1");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(again);
    CloseHandle(other);
}

TEST_F(Mutexes, AProcessThatEndsWithoutClosingFreesTheName) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    // The child leaves through _exit, so it never runs the test framework's remaining code or exit
    // handlers.
    if (child == 0) {
        HANDLE h = CreateMutexA(nullptr, TRUE, "Held");
        char created = h && GetLastError() == ERROR_SUCCESS ? 1 : 0;
        if (write(ready[1], &created, 1) != 1) _exit(1);
        pause();  // until killed
        _exit(0);
    }
    char created = 0;
    // Blocks until the child has reported, so the parent cannot create the name first.
    ASSERT_EQ(read(ready[0], &created, 1), 1);
    ASSERT_EQ(created, 1);
    HANDLE seen = CreateMutexA(nullptr, FALSE, "Held");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(seen);
    // SIGKILL gives the child no chance to clean up, so the name can only be freed by the end of
    // the process. waitpid then makes sure that end has come before the name is tried again.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    HANDLE mine = CreateMutexA(nullptr, FALSE, "Held");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(mine);
    close(ready[0]);
    close(ready[1]);
}

TEST_F(Mutexes, NamesStayInsideTheUsersFolderAndGoWithTheirCreator) {
    HANDLE h = CreateMutexA(nullptr, FALSE, "../../Local\\escape/..");
    ASSERT_TRUE(h);
    EXPECT_FALSE(fs::exists(dir_ / "escape"));
    EXPECT_FALSE(fs::exists(dir_ / "runtime" / "escape"));
    // Separators are written as percent codes, "/" as %2F and "\" as %5C, and so is a leading dot,
    // as %2E. The whole name thus becomes one file name that cannot climb out of the folder.
    const fs::path file = dir_ / "runtime" / (plat::PagesKey() + "-mutex-%2E.%2F..%2FLocal%5Cescape%2F..");
    EXPECT_TRUE(fs::exists(file));
    CloseHandle(h);
    EXPECT_FALSE(fs::exists(file));
}

// The copies of one pages folder (their current directory) share a name;
// those of another folder do not meet them.
TEST_F(Mutexes, ANameIsKeyedToTheFolderItIsCreatedIn) {
    HANDLE here = CreateMutexA(nullptr, FALSE, "Pages");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    fs::create_directory("other");
    // The user folder was set as an absolute path, so this changes only the pages folder that the
    // key is made from.
    fs::current_path("other");
    HANDLE other = CreateMutexA(nullptr, FALSE, "Pages");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    fs::current_path(dir_);
    HANDLE again = CreateMutexA(nullptr, FALSE, "Pages");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    for (HANDLE h : {again, other, here}) CloseHandle(h);
}

TEST_F(Mutexes, AFolderOthersMayEnterIsNotUsed) {
    EXPECT_EQ(plat::UserFolder(), (dir_ / "runtime").string());
    // The folder was accepted a line earlier, so its mode must be checked again at each use rather
    // than remembered.
    chmod("runtime", 0755);
    EXPECT_EQ(plat::UserFolder(), "");
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "Name"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}
