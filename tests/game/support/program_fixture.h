// The whole program on the headless host, in a fresh temporary directory:
// copy the files it needs, start it, drive it, and end it. Each test case
// runs in a process of its own, so one program run per test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "testing/headless.h"
#include "temp_dir.h"

class ProgramFixture : public ::testing::Test {
protected:
    static constexpr const char* kAllPages[] = {"page05.qpg", "page13.qpg", "page22.qpg",
                                                "page26.qpg", "page44.qpg", "buy_me.qpg"};

    // Copies shipped files (names as in resources/pages and resources/music).
    void CopyPages(std::initializer_list<const char*> names) {
        for (const char* name : names) CopyShipped(std::string("resources/pages/") + name, name);
    }
    void CopyAllPages() {
        for (const char* name : kAllPages) CopyShipped(std::string("resources/pages/") + name, name);
    }
    void CopyMusic() { CopyShipped("resources/music/quillon.mid", "quillon.mid"); }

    // Starts the program in the temporary directory and waits for its intro.
    void Start() {
        headless::StartProgram();
        started_ = true;
        ASSERT_TRUE(headless::WaitIdle());
    }

    // Enter on the intro: the colouring screen with its first page.
    void StartColouring() {
        headless::Type(VK_RETURN, '\r');
        ASSERT_TRUE(headless::WaitIdle());
    }

    // Ends the program through the farewell screen; its exit code.
    int Close() {
        headless::RequestClose();
        EXPECT_TRUE(headless::WaitIdle());
        headless::Type(VK_RETURN, '\r');
        int code = headless::WaitExit();
        started_ = code == -1;
        return code;
    }

    const std::filesystem::path& Dir() const { return dir_.Path(); }

    void TearDown() override {
        if (started_ && headless::WaitExit(0) == -1) Close();
        // A program that will not end cannot be left to the static destructors.
        if (started_) std::_Exit(HasFailure() ? 1 : 0);
    }

private:
    void CopyShipped(const std::string& from, const char* to) {
        std::filesystem::copy_file(std::filesystem::path(QUILLON_SOURCE_DIR) / from, dir_.Path() / to,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    TempDir dir_;
    bool started_ = false;
};
