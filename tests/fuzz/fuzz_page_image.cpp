// Any bytes as a page for the desktop's image loader: refused with a reason,
// or read into a whole 660 x 460 picture, never past the bytes given.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pixbuf/page_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    page_image::Picture picture;
    const std::string why = page_image::Decode(data, size, picture);
    if (why.empty() && picture.rgb.size() != size_t(page_image::kWidth) * page_image::kHeight * 3) abort();
    return 0;
}
