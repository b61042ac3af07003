/*
 * Runs the Win32 file calls, both the _l* family on HFILE and the CreateFileA family on HANDLE,
 * against real files in the test's temporary folder. A typical test prepares a file with
 * WriteText, acts on it through the calls, and then checks the return value, GetLastError and what
 * ReadText or std::filesystem finds on disk. SetLastError before a call keeps an error left by an
 * earlier one from satisfying the check. Share modes are tried within one process and, by forking,
 * between two.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_dir.h"

namespace {

using FilesTest = TempDirTest;

// Widening through intptr_t keeps the sign, so HFILE_ERROR (-1) would become INVALID_HANDLE_VALUE
// and not some large positive handle.
HANDLE AsHandle(HFILE f) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(f)); }

// Names a mode for the failure trace. The low two bits pick the access and bits 4 to 6 the share
// mode: OF_READ | OF_SHARE_DENY_WRITE is 0x20, giving indexes 0 and 2, so "OF_READ|DENY_WRITE".
// The mode must hold one of the three accesses and five share modes listed, since the indexes are
// not checked.
std::string ModeName(int mode) {
    const char* access[] = {"OF_READ", "OF_WRITE", "OF_READWRITE"};
    const char* share[] = {"COMPAT", "EXCLUSIVE", "DENY_WRITE", "DENY_READ", "DENY_NONE"};
    return std::string(access[mode & 3]) + "|" + share[(mode & 0x70) >> 4];
}

}  // namespace

TEST_F(FilesTest, ShareModesBetweenTwoOpens) {
    struct Case {
        int first, second;
        bool secondOpens;
    };
    // The check goes both ways: the second open must not ask for what the first denies, nor deny
    // what the first already does. In the fifth row the first open denies nothing, yet it is
    // writing, so a second open that denies writing is refused. Swapping a pair can therefore
    // matter, and several rows test the same modes from the other side.
    const Case cases[] = {
        {OF_READ | OF_SHARE_DENY_WRITE, OF_READ | OF_SHARE_DENY_WRITE, true},
        {OF_READ | OF_SHARE_DENY_WRITE, OF_WRITE | OF_SHARE_DENY_NONE, false},
        {OF_READ | OF_SHARE_DENY_WRITE, OF_READWRITE | OF_SHARE_DENY_WRITE, false},
        {OF_READ | OF_SHARE_DENY_NONE, OF_READ | OF_SHARE_DENY_WRITE, true},
        {OF_WRITE | OF_SHARE_DENY_NONE, OF_READ | OF_SHARE_DENY_WRITE, false},
        {OF_READWRITE | OF_SHARE_DENY_WRITE, OF_READWRITE | OF_SHARE_DENY_WRITE, false},
        {OF_READ | OF_SHARE_DENY_READ, OF_WRITE | OF_SHARE_DENY_NONE, true},
        {OF_READ | OF_SHARE_DENY_READ, OF_READ | OF_SHARE_DENY_NONE, false},
        {OF_WRITE | OF_SHARE_DENY_NONE, OF_READ | OF_SHARE_DENY_READ, true},
        {OF_READ | OF_SHARE_EXCLUSIVE, OF_READ | OF_SHARE_DENY_NONE, false},
        {OF_READ | OF_SHARE_DENY_NONE, OF_READ | OF_SHARE_EXCLUSIVE, false},
        {OF_READ | OF_SHARE_COMPAT, OF_READWRITE | OF_SHARE_COMPAT, true},
    };
    WriteText("shared.dat", "data");
    for (const Case& c : cases) {
        SCOPED_TRACE(ModeName(c.first) + " then " + ModeName(c.second));
        HFILE first = _lopen("shared.dat", c.first);
        ASSERT_NE(first, HFILE_ERROR);
        SetLastError(0);
        HFILE second = _lopen("shared.dat", c.second);
        if (c.secondOpens) {
            EXPECT_NE(second, HFILE_ERROR);
            // The second handle is closed before the first, so the reopening below meets no handle
            // left from this round.
            _lclose(second);
        } else {
            EXPECT_EQ(second, HFILE_ERROR);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        }
        EXPECT_EQ(_lclose(first), 0);
        // Closing the first handle lifts what it denied.
        second = _lopen("shared.dat", c.second);
        EXPECT_NE(second, HFILE_ERROR);
        _lclose(second);
    }
}

// The parent holds the file while a child process tries to write to it in three ways and to read
// it in one. The child reports through its exit code, because a failed gtest expectation there
// would be recorded in the child's copy of the results and be lost to the parent.
TEST_F(FilesTest, DenyWriteHoldsAgainstAnotherProcess) {
    WriteText("page05.qpg", "original");
    HFILE held = _lopen("page05.qpg", OF_READ | OF_SHARE_DENY_WRITE);
    ASSERT_NE(held, HFILE_ERROR);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Each failed expectation sets a bit of the exit code.
        int faults = 0;
        if (_lopen("page05.qpg", OF_WRITE) != HFILE_ERROR || GetLastError() != ERROR_SHARING_VIOLATION) faults |= 1;
        if (_lcreat("page05.qpg", 0) != HFILE_ERROR || GetLastError() != ERROR_SHARING_VIOLATION) faults |= 2;
        HANDLE h = CreateFileA("page05.qpg", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) faults |= 4;
        // Another reader that denies writing fits beside the held handle, as neither of them
        // writes.
        HFILE reader = _lopen("page05.qpg", OF_READ | OF_SHARE_DENY_WRITE);
        if (reader == HFILE_ERROR) faults |= 8;
        _lclose(reader);
        // _exit leaves without running the fixture's cleanup or flushing inherited output buffers,
        // both of which belong to the parent.
        _exit(faults);
    }
    int status = 0;
    // The parent waits before it closes its handle, so the denial is in force during the child's
    // attempts.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "bit 1 _lopen, 2 _lcreat, 4 CreateFileA, 8 a second reader";
    EXPECT_EQ(ReadText("page05.qpg"), "original");  // the refused _lcreat truncated nothing

    _lclose(held);
    // Forked after the close, so this child does not inherit the open file, and _lcreat may now
    // truncate it.
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HFILE f = _lcreat("page05.qpg", 0);
        _exit(f == HFILE_ERROR ? 1 : 0);
    }
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadText("page05.qpg"), "");
}

TEST_F(FilesTest, LcreatTruncatesAndOpensForReadingAndWriting) {
    WriteText("page13.qpg", "a longer old content");
    HFILE f = _lcreat("page13.qpg", 0);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(std::filesystem::file_size("page13.qpg"), 0u);
    EXPECT_EQ(_lwrite(f, "new", 3), 3u);
    // The write left the position at 3, the end of the file; without going back the read would
    // return 0 bytes.
    EXPECT_EQ(_llseek(f, 0, FILE_BEGIN), 0);
    char buf[8] = {};
    // Asks for 8 bytes and gets the 3 there are. The zeros buf started with end the string for the
    // comparison.
    EXPECT_EQ(_lread(f, buf, sizeof buf), 3u);
    EXPECT_STREQ(buf, "new");
    EXPECT_EQ(_lclose(f), 0);

    f = _lcreat("fresh.dta", 0);
    EXPECT_NE(f, HFILE_ERROR);
    _lclose(f);
    EXPECT_TRUE(std::filesystem::exists("fresh.dta"));
}

TEST_F(FilesTest, ShortReadsStopAtTheEnd) {
    WriteText("printer.dta", "\x02");
    HFILE f = _lopen("printer.dta", OF_READWRITE | OF_SHARE_DENY_WRITE);
    ASSERT_NE(f, HFILE_ERROR);
    int option = 0;
    // One byte arrives of the four asked for. It lands in the lowest byte of the int on a
    // little-endian machine, and the other three keep their zeros, so option becomes 2.
    EXPECT_EQ(_lread(f, &option, 4), 1u);
    EXPECT_EQ(option, 2);
    // At the end of the file the count is 0, which is distinct from HFILE_ERROR.
    EXPECT_EQ(_lread(f, &option, 4), 0u);
    _lclose(f);

    HANDLE h = CreateFileA("printer.dta", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[16];
    // Starts at a value the read cannot give, to show that ReadFile stores the count itself.
    DWORD got = 99;
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));
    EXPECT_EQ(got, 1u);
    // Reading at the end still succeeds; the count of 0 is what tells a caller that the file is
    // finished.
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));
    EXPECT_EQ(got, 0u);
    CloseHandle(h);
}

TEST_F(FilesTest, LlseekMovesFromEachOrigin) {
    WriteText("ten.bin", "0123456789");
    HFILE f = _lopen("ten.bin", OF_READ);
    ASSERT_NE(f, HFILE_ERROR);
    struct Step {
        LONG offset;
        int origin;
        LONG expected;
    };
    // The steps share one handle, so their order matters. In the 10-byte file the position goes to
    // 4, then 4 + 3 = 7, then 10 - 2 = 8, then 10 + 5 = 15, which is past the end and allowed. The
    // step of 0 from the current position reads back 15 after the refusal.
    const Step steps[] = {
        {4, FILE_BEGIN, 4}, {3, FILE_CURRENT, 7}, {-2, FILE_END, 8}, {5, FILE_END, 15},
        {-100, FILE_CURRENT, HFILE_ERROR},  // before the start: refused, the position stays
        {0, FILE_CURRENT, 15},
        {2, FILE_BEGIN, 2},
    };
    for (const Step& s : steps)
        EXPECT_EQ(_llseek(f, s.offset, s.origin), s.expected) << s.offset << " from " << s.origin;
    // Reading the digit at offset 2 proves that the reported position is the one reads use.
    char c = 0;
    EXPECT_EQ(_lread(f, &c, 1), 1u);
    EXPECT_EQ(c, '2');
    _lclose(f);
}

TEST_F(FilesTest, CreateFileDispositions) {
    struct Case {
        const char* name;
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;
        const char* contentAfter;  // null: no file
    };
    // Dispositions are tried with the file present and absent. Success does not imply
    // ERROR_SUCCESS: CREATE_ALWAYS and OPEN_ALWAYS return a handle and still report
    // ERROR_ALREADY_EXISTS when the file was there, which is how a caller learns that it was not
    // new.
    const Case cases[] = {
        {"CREATE_NEW on a file", CREATE_NEW, true, false, ERROR_FILE_EXISTS, "hello"},
        {"CREATE_NEW", CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {"CREATE_ALWAYS on a file", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {"CREATE_ALWAYS", CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {"OPEN_EXISTING on a file", OPEN_EXISTING, true, true, ERROR_SUCCESS, "hello"},
        {"OPEN_EXISTING", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"OPEN_ALWAYS on a file", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "hello"},
        {"OPEN_ALWAYS", OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {"TRUNCATE_EXISTING on a file", TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
        {"TRUNCATE_EXISTING", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left; removing a file that is not there is no error.
        std::filesystem::remove("file.txt");
        if (c.exists) WriteText("file.txt", "hello");
        // A marker no case expects: a successful open has to reset the last error to
        // ERROR_SUCCESS, not merely leave it alone.
        SetLastError(12345);
        HANDLE h = CreateFileA("file.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        EXPECT_EQ(GetLastError(), c.error);
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        // A refused open must also leave the disk as it was: OPEN_EXISTING creates no file, and
        // CREATE_NEW keeps "hello".
        EXPECT_EQ(std::filesystem::exists("file.txt"), c.contentAfter != nullptr);
        if (c.contentAfter) {
            EXPECT_EQ(ReadText("file.txt"), c.contentAfter);
        }
    }
}

TEST_F(FilesTest, OpenErrorsNameTheCause) {
    std::filesystem::create_directory("folder");
    struct Case {
        const char* path;
        DWORD error;
    };
    // A missing file and a missing folder on the way to it give different errors. A folder opened
    // as a file is denied, and an empty path counts as a path not found.
    const Case cases[] = {
        {"missing.qpg", ERROR_FILE_NOT_FOUND},
        {"nofolder\\missing.qpg", ERROR_PATH_NOT_FOUND},
        {"folder", ERROR_ACCESS_DENIED},
        {"", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SetLastError(0);
        EXPECT_EQ(_lopen(c.path, OF_READ), HFILE_ERROR);
        EXPECT_EQ(GetLastError(), c.error);
        SetLastError(0);
        EXPECT_EQ(CreateFileA(c.path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    SetLastError(0);
    EXPECT_EQ(_lcreat("nofolder\\new.qpg", 0), HFILE_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(FilesTest, BackslashesSeparateFolders) {
    std::filesystem::create_directory("music");
    // Mixes the separators on purpose: dir_ is written with slashes and the rest with backslashes.
    std::string path = dir_.string() + "\\music\\quillon.mid";
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(h, "MThd", 4, &written, nullptr));
    EXPECT_EQ(written, 4u);
    EXPECT_TRUE(FlushFileBuffers(h));
    CloseHandle(h);
    // Found under the slash form, so the backslashes were taken as separators and not as part of a
    // file name.
    EXPECT_EQ(ReadText("music/quillon.mid"), "MThd");
}

TEST_F(FilesTest, HandlesOnlyDoWhatTheyWereOpenedFor) {
    WriteText("log.txt", "line");
    HFILE reader = _lopen("log.txt", OF_READ);
    HFILE writer = _lopen("log.txt", OF_WRITE);
    ASSERT_NE(reader, HFILE_ERROR);
    ASSERT_NE(writer, HFILE_ERROR);
    char buf[4];
    SetLastError(0);
    // _lwrite and _lread return an unsigned count, so their failure value is HFILE_ERROR converted
    // to UINT, 0xFFFFFFFF.
    EXPECT_EQ(_lwrite(reader, "x", 1), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    SetLastError(0);
    // Must come back as 0 even though the read is refused, so a caller never takes an old count
    // for data.
    DWORD got = 7;
    EXPECT_FALSE(ReadFile(AsHandle(writer), buf, sizeof buf, &got, nullptr));  // an HFILE is a HANDLE too
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Flushing needs write access, which the reader lacks.
    EXPECT_FALSE(FlushFileBuffers(AsHandle(reader)));
    // The refused write and flush neither moved nor broke the reader: the whole line is still
    // there to read.
    EXPECT_EQ(_lread(reader, buf, 4), 4u);
    _lclose(reader);
    EXPECT_TRUE(CloseHandle(AsHandle(writer)));

    // Closed and never-opened handles are refused.
    SetLastError(0);
    // Nothing has been opened since this handle was closed, so its value cannot belong to a newer
    // file.
    EXPECT_EQ(_lclose(reader), HFILE_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(_lread(reader, buf, 4), static_cast<UINT>(HFILE_ERROR));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(FilesTest, SetFilePointerWithAndWithoutAHighPart) {
    HANDLE h = CreateFileA("big.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(SetFilePointer(h, 100, nullptr, FILE_BEGIN), 100u);

    LONG high = 1;
    // The high part supplies the upper 32 bits of the distance: 1 * 2^32 + 16. On return high
    // holds the upper half of the new position.
    EXPECT_EQ(SetFilePointer(h, 16, &high, FILE_BEGIN), 16u);  // 4 GiB + 16, nothing written
    EXPECT_EQ(high, 1);
    high = -1;
    // High -1 with low -32 forms the 64-bit distance -32. From 0x100000010 that leads to
    // 0xFFFFFFF0, with an upper half of 0.
    EXPECT_EQ(SetFilePointer(h, -32, &high, FILE_CURRENT), 0xFFFFFFF0u);
    // A low half can itself equal INVALID_SET_FILE_POINTER, so with a high part the last error is
    // what tells success from failure.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(high, 0);

    // Without a high part the new position must fit in 32 bits.
    EXPECT_EQ(SetFilePointer(h, 0x20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    // 0xFFFFFFF0 + 0x20 is 0x100000010, one bit too wide.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Without a high part the distance is a signed 32-bit number, so this is 16 bytes before the
    // start and not an offset near 4 GiB.
    EXPECT_EQ(SetFilePointer(h, -0x10, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    // A move by 0 asks for the position: neither refusal changed it.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 0xFFFFFFF0u);
    CloseHandle(h);
}

TEST_F(FilesTest, MoveAndDelete) {
    WriteText("page22.new", "new page");
    WriteText("page22.qpg", "old page");
    SetLastError(0);
    // Without MOVEFILE_REPLACE_EXISTING an existing target stops the move, and both files stay as
    // they were.
    EXPECT_FALSE(MoveFileExA("page22.new", "page22.qpg", 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(ReadText("page22.qpg"), "old page");

    EXPECT_TRUE(MoveFileExA("page22.new", "page22.qpg", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(ReadText("page22.qpg"), "new page");
    EXPECT_FALSE(std::filesystem::exists("page22.new"));

    SetLastError(0);
    // The source is gone since the move above, so the error is about the source and not the
    // target.
    EXPECT_FALSE(MoveFileExA("page22.new", "other.qpg", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    SetLastError(0);
    // Here the source exists and the target's folder does not, hence the path error. The page
    // stays in place for the deletion below.
    EXPECT_FALSE(MoveFileExA("page22.qpg", "nofolder\\page22.qpg", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    EXPECT_TRUE(DeleteFileA("page22.qpg"));
    EXPECT_FALSE(std::filesystem::exists("page22.qpg"));
    SetLastError(0);
    EXPECT_FALSE(DeleteFileA("page22.qpg"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}
