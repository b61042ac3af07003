/*
 * Translates between host keys and Windows virtual-key codes, and between UTF-8 and single
 * characters of code page 1252. Both key functions search one table of runs, in opposite
 * directions, so an entry added there serves both. The two text functions likewise share the table
 * for 0x80 to 0x9F, where the code page departs from Unicode. Nothing here changes state, and
 * input without a counterpart gives 0, Key::None or an empty string.
 */
#include "user/keys.h"

#include <windows.h>

#include <cstdint>

namespace user {
namespace {

using host::Key;

// Each run of keys and the virtual key of its first; the runs' keys and
// virtual keys both count up together.
struct KeyRun {
    Key first, last;
    unsigned vk;
};

const KeyRun kKeyRuns[] = {
    {Key::A, Key::Z, 'A'},
    {Key::Digit0, Key::Digit9, '0'},
    {Key::F1, Key::F12, VK_F1},
    {Key::Return, Key::Return, VK_RETURN},
    {Key::Space, Key::Space, VK_SPACE},
    {Key::Escape, Key::Escape, VK_ESCAPE},
    {Key::Tab, Key::Tab, VK_TAB},
    {Key::Shift, Key::Shift, VK_SHIFT},
    {Key::Backspace, Key::Backspace, VK_BACK},
    {Key::Delete, Key::Delete, VK_DELETE},
    {Key::Insert, Key::Insert, VK_INSERT},
    {Key::Left, Key::Left, VK_LEFT},
    {Key::Right, Key::Right, VK_RIGHT},
    {Key::Up, Key::Up, VK_UP},
    {Key::Down, Key::Down, VK_DOWN},
    {Key::PageUp, Key::PageUp, VK_PRIOR},
    {Key::PageDown, Key::PageDown, VK_NEXT},
    {Key::Home, Key::Home, VK_HOME},
    {Key::End, Key::End, VK_END},
};

// Both ends count, so a run of a single key has length 1.
unsigned Length(const KeyRun& run) { return static_cast<unsigned>(run.last) - static_cast<unsigned>(run.first) + 1; }

// Code page 1252's characters 0x80 to 0x9F as Unicode; 0 where it has none.
const uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

unsigned VirtualKey(Key key) {
    for (const KeyRun& run : kKeyRuns)
        if (key >= run.first && key <= run.last)
            return run.vk + (static_cast<unsigned>(key) - static_cast<unsigned>(run.first));
    return 0;
}

Key KeyOfVirtualKey(unsigned vk) {
    // The offset into the run carries over: 0x35 is 5 past '0', which gives the key 5 after
    // Key::Digit0.
    for (const KeyRun& run : kKeyRuns)
        if (vk >= run.vk && vk < run.vk + Length(run)) return run.first + (vk - run.vk);
    return Key::None;
}

unsigned Cp1252FromUtf8(const char* text) {
    // Unsigned bytes keep values from 0x80 up from turning negative in the tests below.
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    uint32_t cp;
    if (s[0] < 0x80) cp = s[0];
    else if ((s[0] & 0xE0) == 0xC0 && s[1]) cp = (s[0] & 0x1Fu) << 6 | (s[1] & 0x3Fu);
    else if ((s[0] & 0xF0) == 0xE0 && s[1] && s[2]) cp = (s[0] & 0x0Fu) << 12 | (s[1] & 0x3Fu) << 6 | (s[2] & 0x3Fu);
    else return 0;
    // These code points have the same number in the code page; empty text also leaves here, as 0.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return cp;
    // The euro sign, bytes E2 82 AC, decodes to 0x20AC, found at index 0, and so returns 0x80.
    for (unsigned i = 0; i < 32; ++i)
        if (kHigh[i] && kHigh[i] == cp) return 0x80 + i;
    return 0;
}

std::string Utf8FromCp1252(unsigned char ch) {
    uint32_t cp = ch >= 0x80 && ch < 0xA0 ? kHigh[ch - 0x80] : ch;
    std::string out;
    if (cp == 0) return out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // For example, 0xE9 becomes the bytes C3 A9.
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // Three bytes are enough, since the table's values all fit in 16 bits.
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

}  // namespace user
