// A printed PDF document as pixels: pdftoppm's picture of its first page.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "private_server.h"

struct Raster {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Part of the first page at a resolution: pdftoppm's picture of (x, y, w, h),
// in pixels of that resolution; the whole page when w is 0.
inline Raster Rasterise(const std::filesystem::path& pdf, int dpi, int x = 0, int y = 0, int w = 0, int h = 0) {
    std::filesystem::path out = std::filesystem::path(pdf).replace_extension("");
    std::vector<std::string> args = {"pdftoppm", "-r", std::to_string(dpi), "-singlefile"};
    if (w) args.insert(args.end(), {"-x", std::to_string(x), "-y", std::to_string(y), "-W", std::to_string(w), "-H",
                                    std::to_string(h)});
    args.insert(args.end(), {pdf.string(), out.string()});
    Raster r;
    if (!RunProgram(args)) return r;
    std::ifstream in(out.string() + ".ppm", std::ios::binary);
    std::string magic;
    int maxval;
    in >> magic >> r.width >> r.height >> maxval;
    in.get();
    if (magic != "P6" || maxval != 255) return {};
    r.pixels.resize(size_t(r.width) * r.height);
    for (uint32_t& p : r.pixels) {
        unsigned char rgb[3];
        in.read(reinterpret_cast<char*>(rgb), 3);
        p = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
    return in ? r : Raster{};
}

inline bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int s = 0; s <= 16; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance) return false;
    return true;
}
