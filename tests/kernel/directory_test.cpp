/*
 * Checks the current-directory calls against std::filesystem, which sees the same working
 * directory of the process: what one side sets, the other must report. Relative folder names
 * resolve below dir_.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "temp_dir.h"

using DirectoryTest = TempDirTest;

TEST_F(DirectoryTest, GetCurrentDirectoryBufferSizes) {
    std::string cwd = std::filesystem::current_path().string();
    DWORD len = static_cast<DWORD>(cwd.size());

    char buf[4096];
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), len);
    EXPECT_EQ(std::string(buf), cwd);
    EXPECT_EQ(cwd.find('\\'), std::string::npos);

    // One short (no room for the zero): the size needed, and nothing written.
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(GetCurrentDirectoryA(len, buf), len + 1);
    EXPECT_EQ(std::string(buf, len + 8), std::string(len + 8, '#'));
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), len + 1);

    // Success counts the characters without the zero, a short buffer's answer includes it: for a
    // 7-character path a buffer of 7 returns 8, and one of 8 returns 7.
    EXPECT_EQ(GetCurrentDirectoryA(len + 1, buf), len);
    EXPECT_EQ(std::string(buf), cwd);
}

TEST_F(DirectoryTest, SetCurrentDirectory) {
    std::filesystem::create_directories("pages/inner");
    EXPECT_TRUE(SetCurrentDirectoryA("pages\\inner"));
    EXPECT_EQ(std::filesystem::current_path(), dir_ / "pages" / "inner");

    SetLastError(0);
    EXPECT_FALSE(SetCurrentDirectoryA("missing"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(std::filesystem::current_path(), dir_ / "pages" / "inner");
}

TEST_F(DirectoryTest, DeletedCurrentDirectoryIsAFailure) {
    std::filesystem::create_directory("gone");
    ASSERT_TRUE(SetCurrentDirectoryA("gone"));
    // Removed by its absolute path while the process still stands in it, which leaves a working
    // directory without a name to report.
    std::filesystem::remove(dir_ / "gone");
    char buf[MAX_PATH] = "untouched";
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), 0u);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
}
