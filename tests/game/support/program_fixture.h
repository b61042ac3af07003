// The whole program on the headless host, in a fresh temporary directory:
// copy the files it needs, start it, drive it, and end it. Each test case
// runs in a process of its own, so one program run per test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "page/page.h"
#include "testing/headless.h"
#include "temp_dir.h"

class ProgramFixture : public ::testing::Test {
protected:
    // Copies shipped files (names as in resources/pages and resources/music).
    void CopyPages(std::initializer_list<const char*> names) {
        for (const char* name : names) CopyShipped(std::string("resources/pages/") + name, name);
    }
    void CopyAllPages() {
        for (const char* name : PageNames) CopyShipped(std::string("resources/pages/") + name, name);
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

    // The window in front, in words: which one a test left open.
    static std::string FrontWindow() {
        const HWND hwnd = GetActiveWindow();
        if (!hwnd) return "no window";
        char szText[128] = "";
        GetWindowTextA(hwnd, szText, sizeof szText);
        char szButton[64] = "";
        if (HWND hwndOk = GetDlgItem(hwnd, IDOK)) GetWindowTextA(hwndOk, szButton, sizeof szButton);
        RECT rc{};
        GetWindowRect(hwnd, &rc);
        char szWhat[320];
        std::snprintf(szWhat, sizeof szWhat, "the window at (%ld, %ld) %ld x %ld, caption \"%s\", OK button \"%s\"",
                      long(rc.left), long(rc.top), long(rc.right - rc.left), long(rc.bottom - rc.top), szText,
                      szButton);
        return szWhat;
    }

    // A test ends with the program still running: it is closed here. One
    // that cannot be closed fails the test and ends the process with an
    // error, as the static destructors cannot run under a live program.
    void TearDown() override {
        if (!started_ || headless::WaitExit(0) != -1) return;
        headless::WaitIdle();  // the window is asked for its text on this thread
        const std::string front = FrontWindow();
        if (Close() != -1) return;
        ADD_FAILURE() << "the program would not close; the test left " << front << " open";
        std::fflush(stdout);
        std::_Exit(1);
    }

private:
    void CopyShipped(const std::string& from, const char* to) {
        std::filesystem::copy_file(std::filesystem::path(QUILLON_SOURCE_DIR) / from, dir_.Path() / to,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    TempDir dir_;
    bool started_ = false;
};
