// Fonts through fontconfig and FreeType, and CreateFontA.
#include "gdi/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <windows.h>

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "gdi/objects.h"

namespace gdi {
namespace {

// Cell height of a font asked for with height 0.
constexpr int kDefaultCellHeight = 16;

// Code page 1252 differs from Latin-1 only in 0x80..0x9F; the five codes it
// leaves undefined stay as they are.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t ToUnicode(unsigned char ansi) {
    return (ansi >= 0x80 && ansi < 0xA0) ? kCp1252High[ansi - 0x80] : ansi;
}

// FreeType and fontconfig, set up on first use and kept for the life of the
// process (fonts are deleted during static destruction).
struct FontLibrary {
    std::mutex lock;
    FT_Library ft = nullptr;
    std::map<std::pair<std::string, int>, FT_Face> faces;  // by file and face index
    std::map<std::tuple<std::string, int, long>, std::weak_ptr<FontInstance>> instances;
};

FontLibrary& Library() {
    static FontLibrary* library = [] {
        auto* lib = new FontLibrary;
        if (!FcInit() || FT_Init_FreeType(&lib->ft) != 0) {
            lib->ft = nullptr;
            return lib;
        }
        // Fontconfig's own data is released at exit (it is only needed to find
        // files); the faces found stay usable.
        std::atexit([] { FcFini(); });
        return lib;
    }();
    return *library;
}

bool EndsWithBold(const std::string& name) {
    static const char kSuffix[] = " bold";
    size_t n = sizeof(kSuffix) - 1;
    return name.size() > n && strncasecmp(name.c_str() + name.size() - n, kSuffix, n) == 0;
}

// The face file fontconfig picks for a family, weight and slant.
bool FindFaceFile(const std::string& family, bool bold, bool italic, std::string& file, int& index) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* path = nullptr;
    bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (found) {
        file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    }
    FcPatternDestroy(match);
    return found;
}

// The face's ascent and descent in font units as Windows measures a cell:
// the OS/2 table's Windows metrics where there are any.
void CellMetrics(FT_Face face, long& ascent, long& descent) {
    ascent = face->ascender;
    descent = -face->descender;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
    }
}

// The em size, in 26.6 pixels, that gives a GDI height.
long EmSize(FT_Face face, int height) {
    if (height < 0) return long(-height) * 64;
    if (height == 0) height = kDefaultCellHeight;
    long ascent, descent;
    CellMetrics(face, ascent, descent);
    if (ascent + descent <= 0) return long(height) * 64;
    return long(height) * 64 * face->units_per_EM / (ascent + descent);
}

}  // namespace

FontInstance::FontInstance(FT_Face face, FT_Size size) : face_(face), size_(size) {
    const FT_Size_Metrics& m = size->metrics;
    if (FT_IS_SCALABLE(face)) {
        long ascent, descent;
        CellMetrics(face, ascent, descent);
        // The cell is rounded as a whole, so a positive height gives that cell exactly.
        ascent_ = int((FT_MulFix(ascent, m.y_scale) + 32) >> 6);
        descent_ = int((FT_MulFix(ascent + descent, m.y_scale) + 32) >> 6) - ascent_;
        underlineOffset_ = std::max(1, int((-FT_MulFix(face->underline_position, m.y_scale) + 32) >> 6));
        underlineThickness_ = std::max(1, int((FT_MulFix(face->underline_thickness, m.y_scale) + 32) >> 6));
    } else {
        ascent_ = int((m.ascender + 63) >> 6);
        descent_ = int((-m.descender + 63) >> 6);
    }
}

FontInstance::~FontInstance() {
    std::lock_guard<std::mutex> guard(Library().lock);
    FT_Done_Size(size_);
}

const Glyph& FontInstance::GlyphOf(unsigned char ansi) {
    std::unique_ptr<Glyph>& slot = glyphs_[ansi];
    if (slot) return *slot;
    slot = std::make_unique<Glyph>();
    if (ansi < 0x20) return *slot;  // control characters draw nothing
    std::lock_guard<std::mutex> guard(Library().lock);
    FT_Activate_Size(size_);
    if (FT_Load_Char(face_, ToUnicode(ansi), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return *slot;
    FT_GlyphSlot g = face_->glyph;
    const FT_Bitmap& bm = g->bitmap;
    slot->advance = int((g->advance.x + 32) >> 6);
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return *slot;
    slot->left = g->bitmap_left;
    slot->top = g->bitmap_top;
    slot->width = int(bm.width);
    slot->height = int(bm.rows);
    slot->coverage.resize(size_t(bm.width) * bm.rows);
    // Grey levels are scaled to 0..255 whatever the renderer's range.
    int maxGrey = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
    for (unsigned y = 0; y < bm.rows; ++y) {
        const unsigned char* row = bm.buffer + ptrdiff_t(y) * bm.pitch;
        for (unsigned x = 0; x < bm.width; ++x) slot->coverage[y * bm.width + x] = uint8_t(row[x] * 255 / maxGrey);
    }
    return *slot;
}

std::shared_ptr<FontInstance> MatchFont(int height, int weight, bool italic, const char* faceName) {
    std::string family = faceName ? faceName : "";
    bool bold = weight >= 600;
    if (EndsWithBold(family)) {
        family.resize(family.size() - 5);
        bold = true;
    }

    FontLibrary& lib = Library();
    std::lock_guard<std::mutex> guard(lib.lock);
    std::string file;
    int index = 0;
    if (!lib.ft || !FindFaceFile(family, bold, italic, file, index)) return nullptr;

    FT_Face& face = lib.faces[{file, index}];
    if (!face && FT_New_Face(lib.ft, file.c_str(), index, &face) != 0) {
        face = nullptr;
        lib.faces.erase({file, index});
        return nullptr;
    }

    long em = EmSize(face, height);
    std::weak_ptr<FontInstance>& cached = lib.instances[{file, index, em}];
    if (auto existing = cached.lock()) return existing;

    FT_Size size = nullptr;
    if (FT_New_Size(face, &size) != 0) return nullptr;
    FT_Activate_Size(size);
    if (FT_Set_Char_Size(face, 0, em, 72, 72) != 0) {  // at 72 dpi a point is a pixel
        FT_Done_Size(size);
        return nullptr;
    }
    auto instance = std::make_shared<FontInstance>(face, size);
    cached = instance;
    return instance;
}

FontRequest::FontRequest(int height, int weight, bool italic, const char* faceName)
    : height_(height), weight_(weight), italic_(italic), face_(faceName ? faceName : "") {}

FontInstance* FontRequest::Instance() const {
    std::call_once(looked_, [this] { found_ = MatchFont(height_, weight_, italic_, face_.c_str()); });
    return found_.get();
}

FontInstance* FontStyle::Instance() const { return request ? request->Instance() : nullptr; }

}  // namespace gdi

HFONT WINAPI CreateFontA(int cHeight, int /*cWidth*/, int /*cEscapement*/, int /*cOrientation*/, int cWeight,
                         DWORD bItalic, DWORD bUnderline, DWORD /*bStrikeOut*/, DWORD /*iCharSet*/,
                         DWORD /*iOutPrecision*/, DWORD /*iClipPrecision*/, DWORD /*iQuality*/,
                         DWORD /*iPitchAndFamily*/, LPCSTR pszFaceName) {
    auto font = std::make_unique<gdi::Font>();
    font->style.request = std::make_shared<gdi::FontRequest>(cHeight, cWeight, bItalic != 0, pszFaceName);
    font->style.underline = bUnderline != 0;
    // A font without a face file still gets a handle: text drawn with it
    // shows nothing, and the program goes on.
    HFONT handle = gdi::AddObject<HFONT>(plat::HandleKind::Font, std::move(font));
    return handle ? handle : gdi::Failed<HFONT>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
}
