// Memory DCs, bitmaps and their selection, and decoding packed DIBs.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "canvas.h"
#include "gdi/gdi_internal.h"
#include "kernel/resources.h"

// A resource table of one 2 x 2 bitmap, named and numbered: blue above, red
// and blue below.
namespace {
// 56 bytes: a 40-byte header, two 4-byte colours and two rows padded to 4 bytes. Rows run
// bottom-up, so indices 0, 1 give red and blue below, and 1, 1 give two blue pixels above.
const unsigned char kTinyBitmap[] = {
    40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 8, 0,  // size, width, height, planes, bits
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // compression, image size, resolution
    2, 0, 0, 0, 0, 0, 0, 0,                           // two colours
    0, 0, 255, 0, 255, 0, 0, 0,                       // red, blue
    0, 1, 0, 0, 1, 1, 0, 0,                           // bottom row, top row
};
}  // namespace
namespace plat {
const ResourceEntry kResources[] = {
    {nullptr, 2, "TINY", 0, kTinyBitmap, sizeof kTinyBitmap},
    {nullptr, 2, nullptr, 91, kTinyBitmap, sizeof kTinyBitmap},
};
// Must equal the number of entries above.
const unsigned kResourceCount = 2;
}  // namespace plat

namespace {

// GetObjectA gives the number of bytes it wrote, so a bad handle fails the check here and the
// caller gets a zeroed description.
BITMAP Describe(HBITMAP bitmap) {
    BITMAP info{};
    EXPECT_EQ(GetObjectA(bitmap, sizeof info, &info), int(sizeof info));
    return info;
}

// Follows two bitmaps through two DCs: SelectObject gives back the bitmap it replaces, and a
// bitmap can be deleted only while no DC holds it.
TEST(GdiBitmaps, SelectionAndDeletion) {
    HDC dc = CreateCompatibleDC(nullptr);
    HDC other = CreateCompatibleDC(dc);
    ASSERT_NE(dc, nullptr);
    HBITMAP first = CreateCompatibleBitmap(dc, 10, 7);
    HBITMAP second = CreateCompatibleBitmap(dc, 3, 3);
    BITMAP info = Describe(first);
    EXPECT_EQ(info.bmWidth, 10);
    EXPECT_EQ(info.bmHeight, 7);
    EXPECT_EQ(info.bmBitsPixel, 32);

    // A new memory DC holds a 1 x 1 monochrome bitmap.
    auto original = static_cast<HBITMAP>(SelectObject(dc, first));
    // Kept so that it can be put back later, which is how a bitmap is released from a DC that
    // lives on.
    ASSERT_NE(original, nullptr);
    info = Describe(original);
    EXPECT_EQ(info.bmWidth, 1);
    EXPECT_EQ(info.bmHeight, 1);
    EXPECT_EQ(info.bmBitsPixel, 1);

    EXPECT_EQ(SelectObject(dc, second), first);
    EXPECT_EQ(SelectObject(other, second), nullptr) << "a bitmap is selected into one DC at a time";
    EXPECT_FALSE(DeleteObject(second)) << "still selected";
    // Putting the first bitmap back frees the second, so the deletion refused above now succeeds.
    EXPECT_EQ(SelectObject(dc, original), second);
    EXPECT_TRUE(DeleteObject(second));
    EXPECT_FALSE(DeleteObject(second)) << "no longer a handle";

    // Deleting the DC releases its bitmap.
    SelectObject(dc, first);
    EXPECT_FALSE(DeleteObject(first));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(first));
    EXPECT_TRUE(DeleteDC(other));

    // Deleting a stock object reports success but has no effect, as the next check shows.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr) << "stock objects survive deletion";
    EXPECT_FALSE(DeleteObject(nullptr));
}

// One zero side is enough: 0 x 5 gives a 1 x 1 monochrome bitmap, the height of 5 being dropped. A
// negative side gives no bitmap.
TEST(GdiBitmaps, CompatibleBitmapOfZeroSizeIsMonochrome) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 0, 5);
    BITMAP info = Describe(bitmap);
    EXPECT_EQ(info.bmWidth, 1);
    EXPECT_EQ(info.bmHeight, 1);
    EXPECT_EQ(info.bmBitsPixel, 1);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(CreateCompatibleBitmap(dc, -1, 5), nullptr);
    DeleteDC(dc);
}

// A memory DC made from no other DC answers for the screen: 800 x 600 pixels, 32 bits in one
// plane, 96 dots per inch.
TEST(GdiBitmaps, DeviceCaps) {
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 800);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 600);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    DeleteDC(dc);
}

// A packed DIB as a bitmap resource holds it: header, colour table, rows.
// biClrUsed gives the table's size unless the table is full.
std::vector<uint8_t> PackedDib(int width, int height, int bitCount, const std::vector<RGBQUAD>& colours,
                               const std::vector<uint8_t>& rows) {
    // Zero stands for a full table: two colours at 1 bit give 0, while four colours at 8 bits give
    // 4. A 24-bit DIB passes no colours and also gets 0.
    DWORD clrUsed = colours.size() == (1u << bitCount) ? 0 : DWORD(colours.size());
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bitCount);
    h.biCompression = BI_RGB;
    h.biClrUsed = clrUsed;
    std::vector<uint8_t> dib(sizeof h);
    std::memcpy(dib.data(), &h, sizeof h);
    for (const RGBQUAD& c : colours) dib.insert(dib.end(), {c.rgbBlue, c.rgbGreen, c.rgbRed, 0});
    // Rows are copied as given, so the caller must pad each to 4 bytes and put them in the order
    // the sign of the height calls for.
    dib.insert(dib.end(), rows.begin(), rows.end());
    return dib;
}

// RGBQUAD lists blue first while RGB() takes red first, so kRed is {0, 0, 255, 0} here but
// RGB(255, 0, 0) in the expected pixels.
constexpr RGBQUAD kRed{0, 0, 255, 0}, kGreen{0, 255, 0, 0}, kBlue{255, 0, 0, 0}, kWhite{255, 255, 255, 0};

// The expected corners are given as seen in the decoded picture, with the top row first, whatever
// the row order in the DIB.
struct DibCase {
    const char* name;
    std::vector<uint8_t> dib;
    COLORREF topLeft, topRight, bottomLeft, bottomRight;
};

TEST(GdiBitmaps, PackedDibsOfEveryDepthAndRowOrder) {
    // In the bottom-up cases the first row given is the lower one. At 4 bits the high half of a
    // byte is the left pixel: 0x23 is blue, then white. At 1 bit the highest bit is the left
    // pixel: 0x80 is white, then blue. At 24 bits each row has 6 bytes of pixels and 2 of padding.
    const DibCase cases[] = {
        // 2 x 2 pixels; rows padded to 4 bytes.
        {"8-bit bottom-up", PackedDib(2, 2, 8, {kRed, kGreen, kBlue, kWhite}, {0, 1, 0, 0, 2, 3, 0, 0}),
         RGB(0, 0, 255), RGB(255, 255, 255), RGB(255, 0, 0), RGB(0, 255, 0)},
        {"8-bit top-down", PackedDib(2, -2, 8, {kRed, kGreen, kBlue, kWhite}, {0, 1, 0, 0, 2, 3, 0, 0}),
         RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)},
        {"8-bit, three colours", PackedDib(2, 2, 8, {kRed, kGreen, kBlue}, {0, 1, 0, 0, 2, 2, 0, 0}),
         RGB(0, 0, 255), RGB(0, 0, 255), RGB(255, 0, 0), RGB(0, 255, 0)},
        {"4-bit", PackedDib(2, 2, 4, {kRed, kGreen, kBlue, kWhite}, {0x01, 0, 0, 0, 0x23, 0, 0, 0}),
         RGB(0, 0, 255), RGB(255, 255, 255), RGB(255, 0, 0), RGB(0, 255, 0)},
        {"1-bit", PackedDib(2, 2, 1, {kBlue, kWhite}, {0x40, 0, 0, 0, 0x80, 0, 0, 0}),
         RGB(255, 255, 255), RGB(0, 0, 255), RGB(0, 0, 255), RGB(255, 255, 255)},
        {"24-bit", PackedDib(2, 2, 24, {}, {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0}),
         RGB(255, 0, 0), RGB(255, 255, 255), RGB(0, 0, 255), RGB(0, 255, 0)},
    };
    for (const DibCase& c : cases) {
        SCOPED_TRACE(c.name);
        HBITMAP bitmap = gdi::BitmapFromPackedDib(c.dib.data(), c.dib.size());
        ASSERT_NE(bitmap, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        EXPECT_EQ(GetPixel(dc, 0, 0), c.topLeft);
        EXPECT_EQ(GetPixel(dc, 1, 0), c.topRight);
        EXPECT_EQ(GetPixel(dc, 0, 1), c.bottomLeft);
        EXPECT_EQ(GetPixel(dc, 1, 1), c.bottomRight);
        // Column 2 is the first one past the right edge.
        EXPECT_EQ(GetPixel(dc, 2, 0), CLR_INVALID);
        // The bitmap must leave the DC first, or deleting it would depend on the DC being gone.
        SelectObject(dc, old);
        DeleteDC(dc);
        EXPECT_TRUE(DeleteObject(bitmap));
    }
}

// Both entries hold the same picture, so one set of checks serves the name and the number. Asking
// for "Tiny" must find "TINY": names match without regard to case.
TEST(GdiBitmaps, LoadBitmapFromResources) {
    HINSTANCE module = GetModuleHandleA(nullptr);
    const LPCSTR names[] = {"Tiny", MAKEINTRESOURCEA(91)};
    for (LPCSTR name : names) {
        HBITMAP bitmap = LoadBitmapA(module, name);
        ASSERT_NE(bitmap, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 255));
        EXPECT_EQ(GetPixel(dc, 0, 1), RGB(255, 0, 0));
        EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 255));
        SelectObject(dc, old);
        DeleteDC(dc);
        EXPECT_TRUE(DeleteObject(bitmap));
    }
    EXPECT_EQ(LoadBitmapA(module, "Missing"), nullptr);
    EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(32754)), nullptr) << "no system bitmaps";
}

// The whole DIB is 40 + 8 + 8 = 56 bytes. One byte less cuts the last row short, and 20 bytes end
// inside the header.
TEST(GdiBitmaps, TruncatedOrUnsupportedDibsAreRefused) {
    std::vector<uint8_t> dib = PackedDib(2, 2, 8, {kRed, kGreen}, {0, 1, 0, 0, 1, 0, 0, 0});
    EXPECT_EQ(gdi::BitmapFromPackedDib(dib.data(), dib.size() - 1), nullptr);
    EXPECT_EQ(gdi::BitmapFromPackedDib(dib.data(), 20), nullptr);
    // Two rows of two 2-byte pixels need exactly these 8 bytes, so the refusal is for the depth
    // and not for missing data.
    std::vector<uint8_t> sixteen = PackedDib(2, 2, 16, {}, std::vector<uint8_t>(8));
    EXPECT_EQ(gdi::BitmapFromPackedDib(sixteen.data(), sixteen.size()), nullptr);
}

}  // namespace
