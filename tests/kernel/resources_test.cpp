/*
 * Looks up resources of the running module and compares them with the fixture files they should
 * equal. FindResourceA gives a handle, LoadResource and LockResource turn it into a pointer, and
 * SizeofResource supplies the length. Names and types are tried as ordinals, "#" strings and text
 * in either case, and failed lookups must tell a missing type from a missing name. String
 * resources are read through LoadStringA with buffers of several sizes.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Reads in binary mode so the bytes stay exact; a file that cannot be opened gives an empty
// string.
std::string FixtureBytes(const char* name) {
    std::ifstream in(std::string(KERNEL_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ResourceBytes(HMODULE module, HRSRC res) {
    const char* p = static_cast<const char*>(LockResource(LoadResource(module, res)));
    // The length is passed explicitly because resource data may contain zero bytes.
    return p ? std::string(p, SizeofResource(module, res)) : std::string();
}

}  // namespace

TEST(Resources, ModuleHandleIsFixedAndAccepted) {
    HMODULE self = GetModuleHandleA(nullptr);
    EXPECT_NE(self, nullptr);
    EXPECT_EQ(GetModuleHandleA(nullptr), self);
    EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);
    EXPECT_NE(FindResourceA(self, "TestBitmap", RT_BITMAP), nullptr);
    EXPECT_NE(FindResourceA(nullptr, "TestBitmap", RT_BITMAP), nullptr);
    // Null stands for the program itself, but an arbitrary handle value must not be taken for it.
    EXPECT_EQ(FindResourceA(reinterpret_cast<HMODULE>(0x1234), "TestBitmap", RT_BITMAP), nullptr);
}

TEST(Resources, BitmapIsThePackedDibWithoutItsFileHeader) {
    std::string file = FixtureBytes("tiny.bmp");
    ASSERT_EQ(file.size(), 70u);
    HMODULE self = GetModuleHandleA(nullptr);
    HRSRC res = FindResourceA(self, "TestBitmap", RT_BITMAP);
    ASSERT_NE(res, nullptr);
    std::string dib = ResourceBytes(self, res);
    // A .bmp file opens with a 14-byte file header that the resource leaves out, so 56 of the 70
    // bytes remain, starting at the BITMAPINFOHEADER.
    EXPECT_EQ(dib, file.substr(14));
    BITMAPINFOHEADER bih;
    // Copied out because the string's bytes need not be aligned for the structure.
    std::memcpy(&bih, dib.data(), sizeof bih);
    EXPECT_EQ(bih.biSize, 40u);
    EXPECT_EQ(bih.biWidth, 2);
}

TEST(Resources, NamesAndTypesInEveryForm) {
    std::string wave = FixtureBytes("click.wav");
    HMODULE self = GetModuleHandleA(nullptr);
    struct Case {
        LPCSTR name;
        LPCSTR type;
        const char* what;
    };
    const Case found[] = {
        {MAKEINTRESOURCE(1), "WAVE", "ordinal in a named type"},
        {MAKEINTRESOURCE(1), "wave", "type in lower case"},
        {"#1", "Wave", "#-form name"},
        {"chime", "WAVE", "name in lower case"},
        {"CHIME", "WAVE", "name in upper case"},
    };
    for (const Case& c : found) {
        HRSRC res = FindResourceA(self, c.name, c.type);
        ASSERT_NE(res, nullptr) << c.what;
        EXPECT_EQ(ResourceBytes(self, res), wave) << c.what;
    }
    EXPECT_NE(FindResourceA(self, MAKEINTRESOURCE(7), RT_BITMAP), nullptr);
    // RT_BITMAP is ordinal 2, so "#2" and MAKEINTRESOURCE(2) name the same type.
    EXPECT_NE(FindResourceA(self, "#7", "#2"), nullptr);
    EXPECT_NE(FindResourceA(self, "testbitmap", MAKEINTRESOURCE(2)), nullptr);

    struct Missing {
        LPCSTR name;
        LPCSTR type;
        DWORD error;
    };
    // The type decides the error first: ordinal 1 under "MIDI" reports the type, while 7, which
    // exists only as a bitmap, reports the name under "WAVE". "Chim" and "Chime2" rule out prefix
    // matches, and "#1x" must not be read as 1.
    const Missing missing[] = {
        {MAKEINTRESOURCE(2), "WAVE", ERROR_RESOURCE_NAME_NOT_FOUND},
        {"Chime2", "WAVE", ERROR_RESOURCE_NAME_NOT_FOUND},
        {"Chim", "WAVE", ERROR_RESOURCE_NAME_NOT_FOUND},
        {"#1x", "WAVE", ERROR_RESOURCE_NAME_NOT_FOUND},
        {MAKEINTRESOURCE(1), "MIDI", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"TestBitmap", "BITMAP", ERROR_RESOURCE_TYPE_NOT_FOUND},  // a named type, not RT_BITMAP
        {MAKEINTRESOURCE(7), "WAVE", ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    for (const Missing& m : missing) {
        SetLastError(0);
        EXPECT_EQ(FindResourceA(self, m.name, m.type), nullptr);
        EXPECT_EQ(GetLastError(), m.error);
    }
    EXPECT_EQ(LockResource(nullptr), nullptr);
    EXPECT_EQ(SizeofResource(self, nullptr), 0u);
}

TEST(Resources, LoadStringCopiesWhatFits) {
    HINSTANCE self = GetModuleHandleA(nullptr);
    const std::string full = "Caf\xE9 %s";  // code page 1252, the format left as it is

    char buf[512];
    EXPECT_EQ(LoadStringA(self, 1, buf, sizeof buf), static_cast<int>(full.size()));
    EXPECT_EQ(std::string(buf), full);
    char formatted[64];
    std::snprintf(formatted, sizeof formatted, buf, "page05.qpg");
    EXPECT_STREQ(formatted, "Caf\xE9 page05.qpg");

    struct Case {
        int bufferSize;
        int copied;
    };
    // The size counts the terminating zero: 4 leaves room for "Caf", 8 holds all 7 characters
    // exactly, and 1 holds only the terminator.
    for (Case c : {Case{1, 0}, Case{4, 3}, Case{8, 7}, Case{9, 7}}) {
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(LoadStringA(self, 1, buf, c.bufferSize), c.copied) << "buffer " << c.bufferSize;
        EXPECT_EQ(std::string(buf), full.substr(0, static_cast<size_t>(c.copied)));
        // The buffer was filled with "#", so the first byte beyond the stated size shows any
        // overrun.
        EXPECT_EQ(buf[c.bufferSize], '#');  // nothing past the buffer
    }

    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(LoadStringA(self, 3, buf, sizeof buf), 0);  // no such string
    // A missing string returns 0 and leaves the buffer untouched, without even a terminator.
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(LoadStringA(self, 2, buf, sizeof buf), 11);
    EXPECT_STREQ(buf, "Second line");

    // A size of 0 gives a read-only pointer to the text itself.
    const char* text = nullptr;
    // With size 0 the buffer argument is really the address of a pointer, hence the cast. The text
    // is then read by the returned length, since a terminator is not promised.
    EXPECT_EQ(LoadStringA(self, 1, reinterpret_cast<LPSTR>(&text), 0), static_cast<int>(full.size()));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, full.size()), full);
}
