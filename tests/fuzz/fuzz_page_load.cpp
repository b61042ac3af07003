// Any bytes as a page file: the page store loads them or refuses them with
// one message and keeps the page it had; a page it loads is saved and loads
// again as the same page.
#include "fuzz_support.h"
#include "page/page.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern int nMessageBoxes;

namespace {

struct Store {
    BITMAPFILEHEADER bfh;
    PAGE_BITMAPINFO bmi;
    BYTE pixels[PAGE_BYTES];
};

void Take(Store& s) {
    s.bfh = bfhPage;
    s.bmi = bmiPage;
    memcpy(s.pixels, lpDib, PAGE_BYTES);
}

bool SameStore(const Store& a, const Store& b) {
    return memcmp(&a.bmi, &b.bmi, sizeof a.bmi) == 0 && memcmp(a.pixels, b.pixels, PAGE_BYTES) == 0;
}

Store before, loaded, reloaded;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitPalette();
    if (!AllocPageBuffers()) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzz::AsFile(data, size);
    memset(lpDib, 0x5A, PAGE_BYTES);
    bfhPage.bfType = 0;
    Take(before);
    nMessageBoxes = 0;
    if (!LoadPage(path.c_str())) {
        // Refused: told once, and the store's pixels and colours are as they were.
        if (nMessageBoxes != 1) __builtin_trap();
        Take(loaded);
        if (!SameStore(before, loaded)) __builtin_trap();
        return 0;
    }
    if (nMessageBoxes != 0) __builtin_trap();
    Take(loaded);
    static const std::string saved = [&] {
        std::string name = path + ".page";
        std::atexit([] { unlink(saved.c_str()); });
        return name;
    }();
    if (!SavePage(saved.c_str())) __builtin_trap();
    memset(lpDib, 0xA5, PAGE_BYTES);
    if (!LoadPage(saved.c_str())) __builtin_trap();
    Take(reloaded);
    if (!SameStore(loaded, reloaded)) __builtin_trap();
    // Saved with the pixels right after the colours, as an 8-bit page.
    if (reloaded.bfh.bfOffBits != PAGE_OFFBITS || reloaded.bfh.bfSize != PAGE_OFFBITS + PAGE_BYTES ||
        reloaded.bfh.bfReserved1 != loaded.bfh.bfReserved1 || reloaded.bmi.bmiHeader.biBitCount != 8)
        __builtin_trap();
    return 0;
}
