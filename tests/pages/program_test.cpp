// The program in a process of its own: killed at random moments, ended by
// signals, its flushes traced, and soaked in random user actions. After each,
// every page file is whole (as shipped, or a saved page with the same line
// art) and, once the program has started again, no temporary file is left.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <thread>

#include "child.h"
#include "page/pagelist.h"
#include "support/durable_renames.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

constexpr size_t kSavedSize = 1078 + 303600;

int Setting(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

class Pages : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : PageNames) {
            std::vector<uint8_t> file = ReadFile((fs::path(QUILLON_SOURCE_DIR) / "resources/pages" / name).string());
            lineArt_[name] = LineArt(file);
            shipped_[name] = std::move(file);
        }
        CopyPages(".");
    }

    static void CopyPages(const fs::path& folder) {
        for (const char* name : PageNames) fs::copy_file(fs::path(QUILLON_SOURCE_DIR) / "resources/pages" / name, folder / name);
    }

    // The line art of a shipped 1-bit page: one flag a pixel, rows bottom-up.
    static std::vector<bool> LineArt(const std::vector<uint8_t>& file) {
        uint32_t offBits;
        memcpy(&offBits, &file[10], 4);
        std::vector<bool> art(660 * 460);
        for (int r = 0; r < 460; ++r)
            for (int x = 0; x < 660; ++x)
                art[r * 660 + x] = !((file[offBits + r * 84 + x / 8] >> (7 - x % 8)) & 1);
        return art;
    }

    // "" when whole, else what is wrong.
    std::string Damage(const fs::path& folder, const char* name) const {
        std::vector<uint8_t> file = ReadFile((folder / name).string());
        if (file == shipped_.at(name)) return "";
        if (file.size() != kSavedSize) return "size " + std::to_string(file.size());
        if (file[0] != 'Q' || file[1] != 'P' || file[10] != 0x36 || file[11] != 0x04 || file[28] != 8)
            return "header";
        const std::vector<bool>& art = lineArt_.at(name);
        for (size_t i = 0; i < art.size(); ++i)
            if ((file[1078 + i] == 0) != art[i]) return "pixel " + std::to_string(i);
        return "";
    }

    void ExpectEveryPageWhole(const fs::path& folder = ".") const {
        for (const char* name : PageNames) EXPECT_EQ(Damage(folder, name), "") << folder / name;
    }

    static std::vector<std::string> TemporaryFiles(const fs::path& folder = ".") {
        std::vector<std::string> found;
        for (const fs::directory_entry& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".new") found.push_back(e.path().filename().string());
        return found;
    }

    TempDir dir_;
    std::map<std::string, std::vector<uint8_t>> shipped_;
    std::map<std::string, std::vector<bool>> lineArt_;
};

// Copies of the program run side by side, each in a folder of its own.
TEST_F(Pages, KilledAtRandomMomentsEveryPageStaysWholeAndTheNextStartLeavesNoTemporaryFile) {
    const int kills = Setting("QUILLON_PAGE_KILLS", 240);
    constexpr int kSideBySide = 4;
    std::atomic<int> killed{0}, duringSave{0};
    auto run = [&](int n) {
        fs::path folder = fs::current_path() / ("copy" + std::to_string(n));
        fs::create_directory(folder);
        CopyPages(folder);
        std::minstd_rand random(12345 + n);
        for (int i = n; i < kills && !HasFailure(); i += kSideBySide) {
            Child driver({PAGES_DRIVER, "colour"}, folder.string());
            std::string line = driver.ReadLine(30000);
            EXPECT_EQ(line, "ready") << folder;
            if (line != "ready") return;
            EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>{}) << folder << ", the start after a kill";
            ExpectEveryPageWhole(folder);
            driver.Write('g');
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 200000));
            driver.Signal(SIGKILL);
            int status = driver.Wait();
            EXPECT_TRUE(WIFSIGNALED(status)) << "the driver ended by itself: " << status;
            ExpectEveryPageWhole(folder);
            ++killed;
            duringSave += !TemporaryFiles(folder).empty();
        }
    };
    std::vector<std::thread> copies;
    for (int n = 0; n < kSideBySide; ++n) copies.emplace_back(run, n);
    for (std::thread& t : copies) t.join();
    EXPECT_EQ(killed.load(), kills);
    std::printf("%d kills, %d of them during a save\n", killed.load(), duringSave.load());
}

class EndingSignal : public Pages, public ::testing::WithParamInterface<int> {};

TEST_P(EndingSignal, SavesThePageAndEndsWithCodeZero) {
    Child driver({PAGES_DRIVER, "still"});
    ASSERT_EQ(driver.ReadLine(30000), "ready");
    driver.Signal(GetParam());
    int status = driver.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::vector<uint8_t> saved = ReadFile("page05.qpg");
    ASSERT_EQ(saved.size(), kSavedSize);
    EXPECT_EQ(saved[1078 + 459 * 660 + 5], 29) << "the region filled in the first colour";
    EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(TermHupInt, EndingSignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

// Runs the driver with `mode` under strace and holds every save it makes to
// the rule: a file reaches its name only after its data is on the disk, and
// the folder is flushed after the rename. How often each file was saved.
std::map<std::string, int> TraceSaves(const std::vector<std::string>& mode) {
    std::vector<std::string> argv = {"/usr/bin/strace", "-f", "-qq", "-y", "-o", "trace.log", "-e",
                                     "trace=fsync,fdatasync,rename,renameat,renameat2", PAGES_DRIVER};
    argv.insert(argv.end(), mode.begin(), mode.end());
    Child traced(argv);
    int status = traced.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

    durable::Renames renames = durable::Check("trace.log", fs::current_path().string());
    EXPECT_EQ(renames.faults, std::vector<std::string>{});
    return renames.names;
}

TEST_F(Pages, EverySaveFlushesTheFileBeforeItsRenameAndTheFolderAfter) {
    if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // the leak checker cannot run under a tracer
    std::map<std::string, int> saves = TraceSaves({"turns", "3"});
    EXPECT_EQ(saves["printer.dta"], 1);  // created when colouring begins
    EXPECT_EQ(saves["page05.qpg"], 1);
    EXPECT_EQ(saves["page13.qpg"], 1);
    EXPECT_EQ(saves["page22.qpg"], 1);
    EXPECT_EQ(saves["page26.qpg"], 1);  // on Quit
}

// The printing method the Printing Options dialog writes is held to the same rule.
TEST_F(Pages, ThePrintingOptionsSaveFlushesTheFileBeforeItsRenameAndTheFolderAfter) {
    if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    std::map<std::string, int> saves = TraceSaves({"options"});
    EXPECT_EQ(saves["printer.dta"], 2);  // created when colouring begins, then the choice
    EXPECT_EQ(saves["page05.qpg"], 1);   // on Quit
    EXPECT_EQ(ReadFile("printer.dta"), (std::vector<uint8_t>{2, 0, 0, 0}));
}

// Random clicks, keys, page turns, Info and its dialogs, leaving and coming
// back, closing (QUILLON_SOAK_ACTIONS of them, 2,000 unless set): no crash,
// no leak (the sanitizer build checks at every end), every page whole.
TEST_F(Pages, SoakOfRandomUserActions) {
    fs::copy_file(fs::path(QUILLON_SOURCE_DIR) / "resources/music/quillon.mid", "quillon.mid");
    int left = Setting("QUILLON_SOAK_ACTIONS", 2000);
    unsigned seed = unsigned(Setting("QUILLON_SOAK_SEED", 1));
    int runs = 0;
    while (left > 0 && !HasFailure()) {
        Child driver({PAGES_DRIVER, "soak", std::to_string(left), std::to_string(seed + runs)});
        std::string line = driver.ReadLine(600000);
        int status = driver.Wait();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << runs << ": status " << status;
        ASSERT_EQ(line.rfind("done ", 0), 0u) << line;
        int done = std::atoi(line.c_str() + 5);
        ASSERT_GT(done, 0);
        left -= done;
        ++runs;
        ExpectEveryPageWhole();
        EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
    }
    std::printf("%d program runs\n", runs);
}

}  // namespace
