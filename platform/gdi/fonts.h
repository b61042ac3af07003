// Fonts: a face file found through fontconfig, scaled by FreeType, with its
// rendered glyphs cached.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct FT_FaceRec_;
struct FT_SizeRec_;

namespace gdi {

// One rendered character: coverage 0..255, `top` pixels above the baseline.
struct Glyph {
    int left = 0, top = 0, width = 0, height = 0;
    int advance = 0;
    std::vector<uint8_t> coverage;
};

// A face at one size. Shared by every font handle asking for the same file and size.
class FontInstance {
public:
    FontInstance(FT_FaceRec_* face, FT_SizeRec_* size);
    ~FontInstance();
    FontInstance(const FontInstance&) = delete;
    FontInstance& operator=(const FontInstance&) = delete;

    int Ascent() const { return ascent_; }
    int Height() const { return ascent_ + descent_; }
    int UnderlineOffset() const { return underlineOffset_; }  // below the baseline
    int UnderlineThickness() const { return underlineThickness_; }

    // The glyph of a character of code page 1252.
    const Glyph& GlyphOf(unsigned char ansi);

private:
    FT_FaceRec_* face_;
    FT_SizeRec_* size_;
    int ascent_ = 0, descent_ = 0;
    int underlineOffset_ = 1, underlineThickness_ = 1;
    std::array<std::unique_ptr<Glyph>, 256> glyphs_;
};

// The face for a CreateFontA request: height < 0 is the character height in
// pixels, > 0 the cell height, 0 a default size. A face name ending in " bold"
// asks for the bold face, as does a weight of 600 or more. Null when no font
// can be found. Safe from any thread, also before main.
std::shared_ptr<FontInstance> MatchFont(int height, int weight, bool italic, const char* faceName);

// A font asked for (CreateFontA, the stock fonts). Its face is looked for
// when it is first used, so that asking costs nothing: the program asks for
// its fonts before it starts, and fontconfig takes a while to read its
// configuration. Safe from any thread.
class FontRequest {
public:
    FontRequest(int height, int weight, bool italic, const char* faceName);

    // The face at its size, as MatchFont finds it; null when there is none.
    FontInstance* Instance() const;

private:
    int height_, weight_;
    bool italic_;
    std::string face_;
    mutable std::once_flag looked_;
    mutable std::shared_ptr<FontInstance> found_;
};

}  // namespace gdi
