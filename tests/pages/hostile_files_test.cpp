// Hostile files and folders: what is named like a page or "printer.dta" but
// is not a plain readable file, a folder that takes no writes, a full disk,
// links where the program writes. Each case gives its message or stays
// silent, and no file loses what it held.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "kernel/files.h"
#include "page/page.h"
#include "screens/dialogs.h"
#include "support/page_files.h"
#include "support/temp_dir.h"
#include "support/win32_stubs.h"

using namespace pagefiles;
namespace fs = std::filesystem;

namespace {

const char kMissing[] = "The file page05.qpg is missing.";
const char kUnreadable[] = "The file page05.qpg cannot be read.";
const char kNotAPage[] = "This is not a Quillon page.";

// What the grown-up is told when a page cannot be saved, for each reason.
std::string SaveFailure(const std::string& reason) {
    return "Quillon cannot save the coloured pages: " + reason +
           ". Until that is put right, new colours are lost when the page is turned and when Quillon ends; each page "
           "keeps the colours it was last saved with.";
}

class HostileFiles : public ::testing::Test {
protected:
    void SetUp() override {
        stubs::Reset();
        InitPalette();
        ASSERT_EQ(AllocPageBuffers(), 1);
        alarm(20);  // a file that blocks the reader fails the test instead of hanging it
    }
    void TearDown() override {
        alarm(0);
        FreePageBuffers();
        memset(&bfhPage, 0, sizeof bfhPage);
    }

    // Loads a good page, so that the store has one to save.
    void LoadGoodPage(const char* name = "page05.qpg") {
        WriteFile(name, BuiltInColoursPage(true));
        ASSERT_EQ(LoadPage(name), 1);
        stubs::messageBoxes.clear();
    }

    // The names in the folder, but for the given ones.
    static std::vector<std::string> OtherNames(std::initializer_list<std::string> expected) {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator("."))
            if (std::find(expected.begin(), expected.end(), e.path().filename().string()) == expected.end())
                names.push_back(e.path().filename().string());
        return names;
    }

    TempDir dir;
};

std::vector<uint8_t> WithOffBits(std::vector<uint8_t> file, DWORD offBits) {
    memcpy(&file[10], &offBits, 4);
    return file;
}

std::vector<uint8_t> WithImageSize(std::vector<uint8_t> file, DWORD size) {
    memcpy(&file[34], &size, 4);
    return file;
}

// Each case puts something at page05.qpg; loading it gives the message, the
// store keeps the page it had, and what was there stays as it was.
TEST_F(HostileFiles, WhatIsNoPageIsRefusedWithItsMessageAndLeftAlone) {
    std::vector<uint8_t> page = BuiltInColoursPage(true);
    std::vector<uint8_t> oversized = page;
    oversized.resize(page.size() + 4 * 1024 * 1024, 0xAB);
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* message;  // null: the page loads
    };
    const Case cases[] = {
        {"a FIFO", [] { ASSERT_EQ(mkfifo("page05.qpg", 0644), 0); }, kUnreadable},
        {"a FIFO behind a link",
         [] {
             ASSERT_EQ(mkfifo("fifo", 0644), 0);
             fs::create_symlink("fifo", "page05.qpg");
         },
         kUnreadable},
        {"a folder", [] { fs::create_directory("page05.qpg"); }, kUnreadable},
        {"a dangling link", [] { fs::create_symlink("nowhere.qpg", "page05.qpg"); }, kMissing},
        {"an empty file", [] { WriteFile("page05.qpg", {}); }, kNotAPage},
        {"a header alone", [&] { WriteFile("page05.qpg", std::vector<uint8_t>(page.begin(), page.begin() + 1078)); },
         kNotAPage},
        {"pixels announced beyond the page", [&] { WriteFile("page05.qpg", WithImageSize(page, 0x7fffffff)); },
         kNotAPage},
        {"pixels inside the colour table", [&] { WriteFile("page05.qpg", WithOffBits(page, 1077)); }, kNotAPage},
        {"pixels inside the header", [&] { WriteFile("page05.qpg", WithOffBits(page, 14)); }, kNotAPage},
        {"a 1-bit page with pixels inside its colours",
         [] { WriteFile("page05.qpg", WithOffBits(MonoPage([](int, int) { return true; }), 61)); }, kNotAPage},
        {"a page with 4 MB more after it", [&] { WriteFile("page05.qpg", oversized); }, nullptr},
        {"a link to a page", [&] {
             WriteFile("elsewhere.qpg", page);
             fs::create_symlink("elsewhere.qpg", "page05.qpg");
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir caseDir;
        c.make();
        ASSERT_FALSE(HasFatalFailure());
        std::vector<uint8_t> before = fs::is_regular_file("page05.qpg") ? ReadFile("page05.qpg") : std::vector<uint8_t>{};
        memset(lpDib, 9, PAGE_BYTES);
        stubs::messageBoxes.clear();
        EXPECT_EQ(LoadPage("page05.qpg"), c.message ? 0 : 1);
        if (c.message) {
            ASSERT_EQ(stubs::messageBoxes.size(), 1u);
            EXPECT_EQ(stubs::messageBoxes[0].text, c.message);
            EXPECT_EQ(lpDib[0], 9) << "the store keeps its page";
        } else {
            EXPECT_TRUE(stubs::messageBoxes.empty());
            EXPECT_EQ(lpDib[(kHeight - 1 - 99) * kWidth + 99], PIXEL_LINE_ART);
            EXPECT_EQ(lpDib[(kHeight - 1 - 120) * kWidth + 120], PIXEL_PAPER);
        }
        if (fs::is_regular_file("page05.qpg")) {
            EXPECT_EQ(ReadFile("page05.qpg"), before);
        }
    }
}

TEST_F(HostileFiles, ALinkAsThePageIsReplacedByTheSavedPageAndWhatItNamedKeepsItsBytes) {
    fs::create_directory("elsewhere");
    std::vector<uint8_t> page = BuiltInColoursPage(true);
    WriteFile("elsewhere/real.qpg", page);
    fs::create_symlink("elsewhere/real.qpg", "page05.qpg");
    ASSERT_EQ(LoadPage("page05.qpg"), 1);
    memset(lpDib, 42, PAGE_BYTES);
    EXPECT_EQ(SavePage("page05.qpg"), 1);
    EXPECT_FALSE(fs::is_symlink("page05.qpg"));
    EXPECT_EQ(ReadFile("page05.qpg")[1078], 42);
    EXPECT_EQ(ReadFile("elsewhere/real.qpg"), page);
}

// The name every save used to write first: whatever stands there is left alone.
TEST_F(HostileFiles, ALinkAtTheOldTemporaryNameIsNotWrittenThrough) {
    LoadGoodPage();
    WriteFile("victim", {1, 2, 3});
    fs::create_symlink("victim", "page05.qpg.new");
    memset(lpDib, 42, PAGE_BYTES);
    EXPECT_EQ(SavePage("page05.qpg"), 1);
    EXPECT_EQ(ReadFile("victim"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(fs::is_symlink("page05.qpg.new"));
    EXPECT_FALSE(fs::is_symlink("page05.qpg"));
    EXPECT_EQ(ReadFile("page05.qpg")[1078], 42);
    EXPECT_EQ(OtherNames({"page05.qpg", "page05.qpg.new", "victim"}), std::vector<std::string>{});
}

// A new file beside the page is never an existing file or link.
TEST_F(HostileFiles, CreatingANewFileNeverOpensWhatIsThere) {
    WriteFile("victim", {1, 2, 3});
    fs::create_symlink("victim", "link");
    fs::create_symlink("gone", "dangling");
    for (const char* name : {"victim", "link", "dangling"}) {
        SCOPED_TRACE(name);
        HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    }
    EXPECT_FALSE(fs::exists("gone"));
    EXPECT_EQ(ReadFile("victim"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(HostileFiles, ASaveKeepsThePagesPermissions) {
    LoadGoodPage();
    for (fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0664)}) {
        fs::permissions("page05.qpg", mode);
        EXPECT_EQ(SavePage("page05.qpg"), 1);
        EXPECT_EQ(fs::status("page05.qpg").permissions(), mode);
    }
}

// Temporary files of saves that were cut off go at the start of colouring;
// nothing else does.
TEST_F(HostileFiles, LeftoverTemporaryFilesAreRemovedAtTheStartOnlyWhenTheyAreOurs) {
    for (const char* name : PageNames) WriteFile(name, BuiltInColoursPage(true));
    const char* ours[] = {"page05.qpg.0001abcd.new", "buy_me.qpg.ffffffff.new", "page44.qpg.12345678.new"};
    for (const char* name : ours) WriteFile(name, {1});
    WriteFile("printer.dta.00c0ffee.new", {1});
    const char* kept[] = {"page05.qpg.new", "page05.qpg.123.new", "page05.qpg.12345678.new.keep",
                          "other.qpg.12345678.new", "page13.qpg.abcdef01.new", "page22.qpg.abcdef01.new"};
    for (const char* name : kept) WriteFile(name, {1});
    fs::remove("page13.qpg.abcdef01.new");
    fs::create_directory("page13.qpg.abcdef01.new");                   // a folder of that name
    fs::remove("page22.qpg.abcdef01.new");
    fs::create_symlink("page05.qpg.new", "page22.qpg.abcdef01.new");  // a link of that name
    ASSERT_EQ(LoadFirstPage(), 1);
    ReadPrintOption();
    for (const char* name : ours) EXPECT_FALSE(fs::exists(name)) << name;
    EXPECT_FALSE(fs::exists("printer.dta.00c0ffee.new"));
    for (const char* name : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(name))) << name;
}

// Runs check in a child process, whose exit code tells the failed checks.
// Unprivileged, root's child becomes "nobody", as root passes every
// permission check.
int RunInChild(const std::function<int()>& check, bool unprivileged) {
    pid_t pid = fork();
    if (pid == 0) {
        if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        _exit(check());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

// The save fails, the grown-up is told once, in these words (or, for none,
// not at all), the old page stays whole and no temporary file is left.
int CheckToldOnceAndNothingLost(const std::vector<uint8_t>& old, const std::string& told) {
    // Each failed check sets its bit of the exit code.
    stubs::messageBoxes.clear();
    memset(lpDib, 42, PAGE_BYTES);
    int failures = (SavePage("page05.qpg") != 0) | (SavePage("page05.qpg") != 0) << 1;
    failures |= (stubs::messageBoxes.size() != (told.empty() ? 0u : 1u)) << 2;
    if (!stubs::messageBoxes.empty()) {
        failures |= (stubs::messageBoxes[0].text != told) << 3;
        if (stubs::messageBoxes[0].text != told) fprintf(stderr, "told: %s\n", stubs::messageBoxes[0].text.c_str());
    }
    failures |= (ReadFile("page05.qpg") != old) << 4;
    failures |= (std::distance(fs::directory_iterator("."), fs::directory_iterator()) != 1) << 5;
    return failures;
}

TEST_F(HostileFiles, AReadOnlyFolderIsToldOnceAndLosesNothing) {
    LoadGoodPage();
    std::vector<uint8_t> old = ReadFile("page05.qpg");
    fs::permissions(".", fs::perms(0555));
    fs::permissions("page05.qpg", fs::perms(0644));
    const std::string told = SaveFailure("the folder of the pages is read-only");
    EXPECT_EQ(RunInChild([&] { return CheckToldOnceAndNothingLost(old, told); }, true), 0);
    fs::permissions(".", fs::perms(0700));
}

// A small file system of its own, in a mount namespace of the child's own.
TEST_F(HostileFiles, AFullDiskIsToldOnceAndLosesNothing) {
    constexpr int kNoMount = 99;
    int result = RunInChild(
        [] {
            fs::create_directory("small");
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("quillon-test", "small", "tmpfs", 0, "size=64k") != 0 || chdir("small") != 0)
                return kNoMount;
            WriteFile("page05.qpg", MonoPage([](int, int) { return true; }));  // room for it, not for the 8-bit save
            if (LoadPage("page05.qpg") != 1) return 64;
            return CheckToldOnceAndNothingLost(ReadFile("page05.qpg"), SaveFailure("the disk is full"));
        },
        false);
    if (result == kNoMount) GTEST_SKIP() << "no file system of its own can be mounted here (needs root)";
    EXPECT_EQ(result, 0);
}

// A limit on the size of the files this process writes (ulimit -f) is no
// full disk.
TEST_F(HostileFiles, AFileSizeLimitIsToldOnceAsSuchAndLosesNothing) {
    LoadGoodPage();
    std::vector<uint8_t> old = ReadFile("page05.qpg");
    EXPECT_EQ(RunInChild(
                  [&] {
                      signal(SIGXFSZ, SIG_IGN);
                      rlimit limit = {100000, 100000};
                      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 64;
                      return CheckToldOnceAndNothingLost(
                          old, SaveFailure("a limit on the size of files is smaller than a page"));
                  },
                  false),
              0);
}

// A session that plays from copies that must stay as they are: no save, no
// new printer.dta, no removal reaches the folder, and the game says nothing
// more than the start did.
TEST_F(HostileFiles, AWriteProtectedSessionWritesNothingAndTellsNothingMore) {
    LoadGoodPage();
    std::vector<uint8_t> old = ReadFile("page05.qpg");
    EXPECT_EQ(RunInChild(
                  [&] {
                      WriteFile("page13.qpg.0001abcd.new", {1});  // as a save cut off long ago left it
                      plat::WriteProtectFiles();
                      ReadPrintOption();
                      LoadFirstPage();
                      int failures = fs::exists("printer.dta") | !fs::exists("page13.qpg.0001abcd.new") << 1;
                      fs::remove("page13.qpg.0001abcd.new");
                      return failures | CheckToldOnceAndNothingLost(old, "") << 2;
                  },
                  false),
              0);
}

TEST_F(HostileFiles, PrinterFileThatIsNoPlainFileGivesTheDefaultAndStays) {
    for (bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
        TempDir caseDir;
        if (fifo) ASSERT_EQ(mkfifo("printer.dta", 0644), 0);
        else fs::create_directory("printer.dta");
        nPrintOption = 2;
        ReadPrintOption();
        EXPECT_EQ(nPrintOption, PRINT_DEFAULT);
        EXPECT_EQ(fifo ? fs::is_fifo("printer.dta") : fs::is_directory("printer.dta"), true);
    }
}

TEST_F(HostileFiles, PrinterFileBehindALinkIsReadButNeverWrittenThrough) {
    WriteFile("victim", {2, 0, 0, 0, 0xAA});
    fs::create_symlink("victim", "printer.dta");
    ReadPrintOption();
    EXPECT_EQ(nPrintOption, 2);
    nPrintOption = 1;
    WritePrintOption();
    EXPECT_EQ(ReadFile("victim"), (std::vector<uint8_t>{2, 0, 0, 0, 0xAA}));
    EXPECT_FALSE(fs::is_symlink("printer.dta"));
    EXPECT_EQ(ReadFile("printer.dta"), (std::vector<uint8_t>{1, 0, 0, 0, 0xAA}));
}

}  // namespace
