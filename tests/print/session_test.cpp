// The end of the session while the program waits for a print server that has
// stopped answering: the program in a process of its own (print_driver),
// against a server of the test's own stopped with SIGSTOP, ended with SIGTERM
// in each of its waits. It saves the page and ends at once, with exit code 0,
// whatever the server does.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "child.h"
#include "page/pagelist.h"
#include "platform/gdi/printer.h"
#include "private_server.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class EndingTheSession : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        for (const char* name : PageNames)
            fs::copy_file(fs::path(QUILLON_SOURCE_DIR) / "resources/pages" / name, dir_.Path() / name);
        setenv("HOME", dir_.Path().c_str(), 1);
        setenv("LPDEST", "DEFAULT", 1);
        ASSERT_TRUE(server_.Start());
    }
    TempDir dir_;
    PrivateServer server_;
};

TEST_P(EndingTheSession, WhileThePrintWaitsForAStoppedServerSavesThePageAndEndsAtOnce) {
    Child driver({PRINT_DRIVER, GetParam()}, dir_.Path().string());
    ASSERT_EQ("stop", driver.ReadLine(60000));
    ASSERT_TRUE(server_.Hang());
    driver.Write('g');
    ASSERT_EQ("ready", driver.ReadLine(30000));
    Clock::time_point signalled = Clock::now();
    driver.Signal(SIGTERM);
    // Its output ends with the process, within a second: many times what the
    // program takes, and less than any wait for the server.
    EXPECT_EQ("", driver.ReadLine(int(std::chrono::milliseconds(gdi::kServerBound).count())));
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - signalled);
    std::printf("ended %lld ms after SIGTERM\n", (long long)took.count());
    ASSERT_LT(took, std::chrono::seconds(1)) << "the program waited for the server";
    int status = driver.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(0, WEXITSTATUS(status));
    std::ifstream in(dir_.Path() / "page05.qpg", std::ios::binary);
    std::vector<char> saved(std::istreambuf_iterator<char>(in), {});
    ASSERT_EQ(1078u + 303600u, saved.size());
    EXPECT_EQ(29, saved[1078 + 459 * 660 + 5]) << "the region coloured before the print";
}

INSTANTIATE_TEST_SUITE_P(Waits, EndingTheSession, ::testing::Values("dialog", "sheet", "job"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
