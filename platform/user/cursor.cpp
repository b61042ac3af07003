// Cursors and icons: the system ones, .cur and .ico resources decoded to
// straight ARGB pictures, the shown cursor, DrawIcon.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <map>

#include "gdi/gdi_internal.h"
#include "kernel/handles.h"
#include "user/raster.h"
#include "user/user_internal.h"

namespace user {
namespace {

// A system cursor has no picture: the host is asked for its own shape, and wait picks the busy
// one. Being shared, it outlives DestroyCursor.
struct CursorObject : plat::HandleObject {
    bool system = false;
    bool wait = false;
    host::CursorImage image;  // empty for the system shapes
};

// Rows run from the top down without padding, so pixel (x, y) is argb[y * width + x].
struct IconImage {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
};

struct IconObject : plat::HandleObject {
    bool system = false;
    std::vector<IconImage> images;  // every size the file holds
};

std::atomic<HCURSOR> shownCursor{nullptr};  // read by tests on their own thread
// Kept apart from shownCursor so that ApplyCursorToHost can tell whether anything changed since it
// last told the host.
HCURSOR hostCursor = nullptr;                // what the host shows

// Little-endian reads made byte by byte, so the data may lie at any alignment.
uint16_t Word(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Dword(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
int32_t Long(const unsigned char* p) { return static_cast<int32_t>(Dword(p)); }

struct DecodedImage {
    IconImage image;
    int hotX = 0, hotY = 0;
};

// One image of an icon or cursor file: a DIB of twice the height (colour
// rows, then the 1-bit AND mask), bottom-up.
bool DecodeImage(const unsigned char* data, size_t size, IconImage& out) {
    // The fields read below end at byte 36, so this check has to come before them.
    if (size < 40) return false;
    if (size >= 8 && std::memcmp(data, "\x89PNG", 4) == 0) return false;  // PNG-compressed images are not used here
    uint32_t headerSize = Dword(data);
    int32_t width = Long(data + 4);
    int32_t height = Long(data + 8) / 2;
    int bits = Word(data + 14);
    uint32_t colorsUsed = Dword(data + 32);
    if (headerSize < 40 || headerSize > size || width <= 0 || height <= 0 || width > 256 || height > 256) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
    // A count of 0 means the full palette for the depth: 16 entries at 4 bits. Images of 24 and 32
    // bits are taken to have none.
    size_t colors = bits <= 8 ? (colorsUsed ? colorsUsed : 1u << bits) : 0;
    if (colors > 256) return false;
    size_t paletteAt = headerSize;
    size_t pixelsAt = paletteAt + colors * 4;
    // Rows are padded to 4 bytes. At width 33 and 4 bits, 132 bits round up to 160, a stride of
    // 20; the mask row takes 64 bits, or 8 bytes.
    size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    size_t maskStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
    size_t maskAt = pixelsAt + stride * height;
    bool hasMask = maskAt + maskStride * height <= size;
    // With the mask's start inside the data, the palette and the pixel rows before it are inside
    // too, so the loops below need no checks of their own. A missing mask is accepted at 32 bits
    // alone, where alpha can take its place.
    if (maskAt > size || (bits != 32 && !hasMask)) return false;

    out.width = width;
    out.height = height;
    out.argb.assign(static_cast<size_t>(width) * height, 0);
    bool anyAlpha = false;
    for (int row = 0; row < height; ++row) {
        // The last stored row is the top of the picture, so output row 0 reads stored row height -
        // 1.
        const unsigned char* src = data + pixelsAt + stride * (height - 1 - row);
        for (int x = 0; x < width; ++x) {
            uint32_t argb;
            if (bits == 32) {
                argb = Dword(src + x * 4);
                anyAlpha |= (argb >> 24) != 0;
            } else if (bits == 24) {
                const unsigned char* p = src + x * 3;
                argb = 0xFF000000u | p[2] << 16 | p[1] << 8 | p[0];
            } else {
                // The leftmost pixel sits in the highest bits. For x = 5, 4-bit data uses the low
                // half of byte 2, and 1-bit data uses byte 0 shifted right by 2.
                unsigned index = bits == 8 ? src[x] : bits == 4 ? (src[x / 2] >> (x % 2 ? 0 : 4)) & 0xF
                                                                : (src[x / 8] >> (7 - x % 8)) & 1;
                // A palette may be shorter than the depth allows; an index beyond it takes colour
                // 0 instead of reading pixel data as a colour.
                if (index >= colors) index = 0;
                const unsigned char* c = data + paletteAt + index * 4;
                argb = 0xFF000000u | c[2] << 16 | c[1] << 8 | c[0];
            }
            out.argb[static_cast<size_t>(row) * width + x] = argb;
        }
    }
    // Without an alpha channel the AND mask says which pixels are transparent.
    if (!anyAlpha && hasMask) {
        for (int row = 0; row < height; ++row) {
            const unsigned char* mask = data + maskAt + maskStride * (height - 1 - row);
            for (int x = 0; x < width; ++x) {
                uint32_t& px = out.argb[static_cast<size_t>(row) * width + x];
                // A set mask bit makes the pixel fully transparent, a clear one fully opaque. The
                // alpha must be put in here for 32-bit images whose alpha bytes were all 0.
                px = (mask[x / 8] >> (7 - x % 8)) & 1 ? 0 : (px | 0xFF000000u);
            }
        }
    }
    return true;
}

// Every image of a .ico (type 1) or .cur (type 2) file.
std::vector<DecodedImage> DecodeDirectory(const unsigned char* data, size_t size, int type) {
    std::vector<DecodedImage> images;
    if (!data || size < 6 || Word(data) != 0 || Word(data + 2) != type) return images;
    int count = Word(data + 4);
    for (int i = 0; i < count; ++i) {
        // Entries of 16 bytes follow a 6-byte header, so the third starts at 38. A directory cut
        // short ends the loop and keeps the images found so far; a single bad image is just
        // skipped.
        size_t entry = 6 + static_cast<size_t>(i) * 16;
        if (entry + 16 > size) break;
        const unsigned char* e = data + entry;
        uint32_t length = Dword(e + 8), offset = Dword(e + 12);
        // Written as a subtraction because offset + length could wrap round in 32 bits and pass
        // for a small number.
        if (offset >= size || length > size - offset) continue;
        DecodedImage d;
        if (!DecodeImage(data + offset, length, d.image)) continue;
        if (type == 2) {
            // These two words hold the hot spot in a .cur file but other things in a .ico, so for
            // icons it stays at 0, 0.
            d.hotX = Word(e + 4);
            d.hotY = Word(e + 6);
        }
        images.push_back(std::move(d));
    }
    return images;
}

// Every image of a cursor (RT_CURSOR, type 2) or icon (RT_ICON, type 1)
// resource; none if the resource is missing.
std::vector<DecodedImage> ResourceImages(HINSTANCE instance, LPCSTR name, LPCSTR resourceType, int type) {
    HRSRC info = FindResourceA(instance, name, resourceType);
    if (!info) return {};
    HGLOBAL block = LoadResource(instance, info);
    const auto* data = static_cast<const unsigned char*>(LockResource(block));
    return DecodeDirectory(data, SizeofResource(instance, info), type);
}

// Makes one object for an id at its first use and gives the same handle from then on, so handles
// of system cursors can be compared. Ids outside the range give null.
HCURSOR SystemCursor(unsigned id) {
    static std::map<unsigned, HCURSOR> cursors;
    if (id < 32512 || id > 32651) return nullptr;
    HCURSOR& h = cursors[id];
    if (!h) {
        auto c = std::make_unique<CursorObject>();
        c->system = true;
        c->wait = id == 32514 || id == 32650;  // IDC_WAIT, IDC_APPSTARTING
        h = plat::ToHandle<HCURSOR>(plat::AddHandle(plat::HandleKind::Cursor, std::move(c)));
    }
    return h;
}

constexpr uint32_t kIconSize = 32;

// Later shapes cover earlier ones, so the order of the calls is the order of the layers.
Canvas ExclamationPicture() {
    Canvas c(kIconSize, kIconSize);
    c.Triangle(16, 1.5f, 30.5f, 29, 1.5f, 29, 0xFFB07800);  // a darker rim under the face
    c.Triangle(16, 3.5f, 28.5f, 27.6f, 3.5f, 27.6f, 0xFFFFCC33);
    c.Stroke(16, 11, 16, 19.5f, 3.4f, 0xFF2B2B2B);
    c.Circle(16, 23.8f, 1.9f, 0xFF2B2B2B);
    return c;
}

Canvas ErrorPicture() {
    Canvas c(kIconSize, kIconSize);
    c.Circle(16, 16, 15, 0xFFB3261E);
    c.Circle(16, 16, 13.8f, 0xFFE5483D);
    c.Stroke(10.5f, 10.5f, 21.5f, 21.5f, 3.4f, 0xFFFFFFFF);
    c.Stroke(21.5f, 10.5f, 10.5f, 21.5f, 3.4f, 0xFFFFFFFF);
    return c;
}

// Two icons are drawn here, each at its first use, and kept in the map; other ids give null.
HICON SystemIcon(unsigned id) {
    static std::map<unsigned, HICON> icons;
    if (id != 32513 && id != 32515) return nullptr;  // IDI_HAND, IDI_EXCLAMATION
    HICON& h = icons[id];
    if (!h) {
        Canvas picture = id == 32513 ? ErrorPicture() : ExclamationPicture();
        auto icon = std::make_unique<IconObject>();
        icon->system = true;
        icon->images.push_back({picture.Width(), picture.Height(), picture.Vector()});
        h = plat::ToHandle<HICON>(plat::AddHandle(plat::HandleKind::Icon, std::move(icon)));
    }
    return h;
}

void ApplyCursor(HCURSOR h) {
    // Looked up afresh, since the program may have destroyed the cursor after setting it; that
    // ends in the first case below, like a null handle.
    auto* c = plat::Find<CursorObject>(h, plat::HandleKind::Cursor);
    if (!c) host::Current().SetCursor(nullptr, false);  // no cursor: the arrow rather than none at all
    else if (c->system) host::Current().SetCursor(nullptr, c->wait);
    else host::Current().SetCursor(&c->image, false);
}

}  // namespace

HCURSOR ShownCursor() { return shownCursor.load(); }

// The host learns of a new cursor when the program is back in its message
// loop: a move over a button sets the parent's cursor, then the button's, and
// only the last one should reach the screen.
void ApplyCursorToHost() {
    // Read once, so that the handle compared, remembered and applied is the same one even if
    // SetCursor runs meanwhile.
    HCURSOR shown = shownCursor.load();
    if (shown == hostCursor) return;
    hostCursor = shown;
    ApplyCursor(shown);
}

// The image DrawIcon and SS_ICON controls show: the 32 x 32 one if there is one.
bool IconPicture(HICON icon, int& width, int& height, const uint32_t*& argb) {
    // Falls back to the first image when no 32 x 32 one exists; among several of that size the
    // last wins. The pixels still belong to the icon, so argb must not be used after the icon is
    // destroyed.
    auto* i = plat::Find<IconObject>(icon, plat::HandleKind::Icon);
    if (!i || i->images.empty()) return false;
    const IconImage* best = &i->images.front();
    for (const IconImage& image : i->images)
        if (image.width == static_cast<int>(kIconSize) && image.height == static_cast<int>(kIconSize)) best = &image;
    width = best->width;
    height = best->height;
    argb = best->argb.data();
    return true;
}

}  // namespace user

using namespace user;

// A resource cursor keeps one picture, the 32 x 32 one if present, else the first. Each such call
// makes a new object, which the caller can destroy, while system cursors are shared.
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (!instance && IS_INTRESOURCE(name)) return SystemCursor(static_cast<unsigned>(reinterpret_cast<uintptr_t>(name)));
    std::vector<DecodedImage> images = ResourceImages(instance, name, RT_CURSOR, 2);
    if (images.empty()) return nullptr;
    const DecodedImage* best = &images.front();
    for (const DecodedImage& d : images)
        if (d.image.width == static_cast<int>(kIconSize) && d.image.height == static_cast<int>(kIconSize)) best = &d;
    auto c = std::make_unique<CursorObject>();
    c->image.width = best->image.width;
    c->image.height = best->image.height;
    // Keeps the hot spot inside the picture: 40 in a cursor 32 wide becomes 31.
    c->image.hotX = std::min(best->hotX, best->image.width - 1);
    c->image.hotY = std::min(best->hotY, best->image.height - 1);
    c->image.argb = best->image.argb;
    return plat::ToHandle<HCURSOR>(plat::AddHandle(plat::HandleKind::Cursor, std::move(c)));
}

// Just records the handle and returns the one before it; the host hears of it at the next
// ApplyCursorToHost.
HCURSOR WINAPI SetCursor(HCURSOR cursor) { return shownCursor.exchange(cursor); }

BOOL WINAPI DestroyCursor(HCURSOR cursor) {
    auto* c = plat::Find<CursorObject>(cursor, plat::HandleKind::Cursor);
    if (!c) return FALSE;
    if (c->system) return TRUE;  // shared: never destroyed
    return plat::RemoveHandle(plat::HandleValue(cursor), plat::HandleKind::Cursor) ? TRUE : FALSE;
}

BOOL WINAPI GetCursorPos(LPPOINT pt) {
    if (!pt) return FALSE;
    int x = 0, y = 0;
    host::Current().CursorPosition(x, y);
    pt->x = x;
    pt->y = y;
    return TRUE;
}

// Unlike LoadCursorA this keeps all the decoded sizes; IconPicture chooses among them when the
// icon is shown.
HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
    if (!instance && IS_INTRESOURCE(name)) return SystemIcon(static_cast<unsigned>(reinterpret_cast<uintptr_t>(name)));
    std::vector<DecodedImage> images = ResourceImages(instance, name, RT_ICON, 1);
    if (images.empty()) return nullptr;
    auto icon = std::make_unique<IconObject>();
    for (DecodedImage& d : images) icon->images.push_back(std::move(d.image));
    return plat::ToHandle<HICON>(plat::AddHandle(plat::HandleKind::Icon, std::move(icon)));
}

// Draws at the picture's own size, unscaled, and fails without drawing if the handle has no
// picture.
BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon) {
    int width, height;
    const uint32_t* argb;
    if (!IconPicture(icon, width, height, argb)) return FALSE;
    gdi::DrawArgb(dc, x, y, width, height, argb);
    return TRUE;
}

BOOL WINAPI DestroyIcon(HICON icon) {
    auto* i = plat::Find<IconObject>(icon, plat::HandleKind::Icon);
    if (!i) return FALSE;
    // Reports success but keeps the icon, because SystemIcon goes on handing out the same handle.
    if (i->system) return TRUE;
    return plat::RemoveHandle(plat::HandleValue(icon), plat::HandleKind::Icon) ? TRUE : FALSE;
}
