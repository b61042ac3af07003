// Palette pictures enlarged for the sheet without stair steps: Scale2x steps
// that round off curves and diagonals and never mix colours, finished by
// nearest neighbour to the exact size the layout gave them.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "gdi/printer.h"

namespace gdi {

// The images of a page as they go on the sheet, each at its place and size
// unchanged. An image of at most 256 colours enlarged 2 times or more in
// both directions is enlarged here, pixel-art-aware; a run of such images
// drawn on one grid (a picture sent in blocks) is first joined into one, so
// that every block is enlarged with its neighbours' pixels in view. Other
// images, and any that memory does not allow, stay as they are; so do all
// once `cancel` becomes true (the page is not going to be printed).
PrintedPage EnlargedForSheet(const PrintedPage& page, const std::atomic<bool>& cancel);

// One Scale2x step: each pixel becomes 2 x 2 pixels, each taken from the
// pixel or one of its four neighbours (the edge pixels repeated beyond the
// image's border). Unlike plain Scale2x it keeps square corners square (a
// picture's frame): a corner whose two edges both run straight for
// `squareEdge` pixels or more is not cut.
std::vector<uint32_t> Scale2x(const std::vector<uint32_t>& pixels, int width, int height, int squareEdge);

}  // namespace gdi
