// The host's keys and text as a Windows program sees them.
#include <gtest/gtest.h>
#include <windows.h>

#include "user/keys.h"

namespace {

using host::Key;

TEST(Keys, VirtualKeysOfTheHostsKeys) {
    struct Case {
        Key key;
        unsigned vk;
    } cases[] = {
        {Key::None, 0},         {Key::A, 'A'},          {Key::Z, 'Z'},          {Key::Digit0, '0'},
        {Key::Digit9, '9'},     {Key::F1, VK_F1},       {Key::F12, VK_F12},     {Key::Return, VK_RETURN},
        {Key::Space, VK_SPACE}, {Key::Escape, VK_ESCAPE}, {Key::Tab, VK_TAB},   {Key::Shift, VK_SHIFT},
        {Key::Backspace, VK_BACK}, {Key::Delete, VK_DELETE}, {Key::Insert, VK_INSERT}, {Key::Left, VK_LEFT},
        {Key::Right, VK_RIGHT}, {Key::Up, VK_UP},       {Key::Down, VK_DOWN},   {Key::PageUp, VK_PRIOR},
        {Key::PageDown, VK_NEXT}, {Key::Home, VK_HOME}, {Key::End, VK_END},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vk);
        EXPECT_EQ(user::VirtualKey(c.key), c.vk);
        EXPECT_EQ(user::KeyOfVirtualKey(c.vk), c.key);
    }
    // Every key has its own virtual key, and back.
    for (unsigned k = 1; k <= static_cast<unsigned>(Key::End); ++k) {
        Key key = static_cast<Key>(k);
        EXPECT_NE(user::VirtualKey(key), 0u) << k;
        EXPECT_EQ(user::KeyOfVirtualKey(user::VirtualKey(key)), key) << k;
    }
    EXPECT_EQ(user::KeyOfVirtualKey(0xBE), Key::None);  // the full stop: no host reports it
    EXPECT_EQ(user::KeyOfVirtualKey(VK_CONTROL), Key::None);
}

TEST(Keys, TextInTheAnsiCodePage) {
    struct Case {
        const char* utf8;
        unsigned ch;
    } cases[] = {
        {"", 0},
        {"a", 'a'},
        {"ab", 'a'},                 // the first character only
        {"\r", '\r'},
        {"\xC3\xA9", 0xE9},          // é, where Latin-1 has it
        {"\xC2\xA0", 0xA0},
        {"\xE2\x82\xAC", 0x80},      // € and the others of 0x80..0x9F
        {"\xC5\xB8", 0x9F},          // Ÿ
        {"\xE2\x84\xA2", 0x99},      // ™
        {"\xC2\x81", 0},             // a C1 control: not in the code page
        {"\xC4\x80", 0},             // Ā
        {"\xE4\xB8\xAD", 0},         // 中
        {"\xF0\x9F\x98\x80", 0},     // a four-byte character
        {"\xC3", 0},                 // cut short
        {"\xE2\x82", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(user::Cp1252FromUtf8(c.utf8), c.ch);
    }
    // Every character of the code page goes to UTF-8 and back; its gaps and 0 to nothing.
    for (unsigned ch = 0; ch < 256; ++ch) {
        bool gap = ch == 0 || ch == 0x81 || ch == 0x8D || ch == 0x8F || ch == 0x90 || ch == 0x9D;
        std::string utf8 = user::Utf8FromCp1252(static_cast<unsigned char>(ch));
        EXPECT_EQ(utf8.empty(), gap) << ch;
        if (!gap) {
            EXPECT_EQ(user::Cp1252FromUtf8(utf8.c_str()), ch) << ch;
        }
    }
}

}  // namespace
