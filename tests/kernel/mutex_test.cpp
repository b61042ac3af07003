// Named mutexes: one name per user, held by its creator until it closes the
// handle or its process ends; the user's folder must be the user's alone.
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

class Mutexes : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        fs::create_directory("runtime");
        chmod("runtime", 0700);
        setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
    }
};

TEST_F(Mutexes, ASecondCreateOfANameFindsItUntilTheCreatorClosesIt) {
    HANDLE first = CreateMutexA(nullptr, TRUE, "Name-1");
    ASSERT_TRUE(first);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(ReleaseMutex(first));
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
    if (child == 0) {
        HANDLE h = CreateMutexA(nullptr, TRUE, "Held");
        char created = h && GetLastError() == ERROR_SUCCESS ? 1 : 0;
        if (write(ready[1], &created, 1) != 1) _exit(1);
        pause();  // until killed
        _exit(0);
    }
    char created = 0;
    ASSERT_EQ(read(ready[0], &created, 1), 1);
    ASSERT_EQ(created, 1);
    HANDLE seen = CreateMutexA(nullptr, FALSE, "Held");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(seen);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    HANDLE mine = CreateMutexA(nullptr, FALSE, "Held");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(mine);
    close(ready[0]);
    close(ready[1]);
}

TEST_F(Mutexes, NamesStayInsideTheUsersFolder) {
    HANDLE h = CreateMutexA(nullptr, FALSE, "../../Local\\escape/..");
    ASSERT_TRUE(h);
    EXPECT_FALSE(fs::exists(dir_ / "escape"));
    EXPECT_FALSE(fs::exists(dir_ / "runtime" / "escape"));
    EXPECT_TRUE(fs::exists(dir_ / "runtime" / "quillon" / "mutex-%2E.%2F..%2FLocal%5Cescape%2F.."));
    CloseHandle(h);
}

TEST_F(Mutexes, ARuntimeFolderOthersMayEnterIsNotUsed) {
    EXPECT_EQ(plat::UserFolder(), (dir_ / "runtime" / "quillon").string());
    chmod("runtime", 0755);
    std::string fallback = "/tmp/quillon-" + std::to_string(geteuid());
    EXPECT_EQ(plat::UserFolder(), fallback);
    struct stat st;
    ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
}
