// "printer.dta": reading, creating and rewriting the printing method.
#include <gtest/gtest.h>

#include "screens/dialogs.h"
#include "tests/game/support/temp_dir.h"
#include "tests/screens/printer_file.h"

namespace {

using screens_test::Bytes;
using screens_test::ReadFile;
using screens_test::WriteFile;

// Each case runs in a fresh current directory, where the file lives.
class PrintOptionFile : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(PrintOptionFile, MissingFileIsCreatedAsDefault) {
    nPrintOption = 2;
    ReadPrintOption();
    EXPECT_EQ(nPrintOption, PRINT_DEFAULT);
    EXPECT_EQ(ReadFile(), (Bytes{0, 0, 0, 0}));
}

// Reading takes up to 4 little-endian bytes and leaves the file as it was.
TEST_F(PrintOptionFile, ReadsWhatTheFileHolds) {
    struct Case {
        Bytes file;
        int nExpected;
    };
    const Case cases[] = {
        {{}, 0},
        {{0x02}, 2},
        {{0x01, 0x00}, 1},
        {{0x05, 0x00, 0x00, 0x00}, 5},
        {{0x02, 0x01, 0x00, 0x00}, 0x102},
        {{0x01, 0x00, 0x00, 0x00, 0xAA, 0xBB}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.file));
        WriteFile(c.file);
        nPrintOption = 7;
        ReadPrintOption();
        EXPECT_EQ(nPrintOption, c.nExpected);
        EXPECT_EQ(ReadFile(), c.file);
    }
}

TEST_F(PrintOptionFile, WriteRewritesOnlyTheFirstFourBytes) {
    WriteFile({0x01, 0x00, 0x00, 0x00, 0xAA, 0xBB});
    nPrintOption = PRINT_ALT2;
    WritePrintOption();
    EXPECT_EQ(ReadFile(), (Bytes{0x02, 0x00, 0x00, 0x00, 0xAA, 0xBB}));
}

TEST_F(PrintOptionFile, WriteCreatesAMissingFile) {
    nPrintOption = 5;
    WritePrintOption();
    EXPECT_EQ(ReadFile(), (Bytes{0x05, 0x00, 0x00, 0x00}));
    ReadPrintOption();
    EXPECT_EQ(nPrintOption, 5);
}

}  // namespace
