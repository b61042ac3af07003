// What of the screen changed since the frame shown: the host sends only
// that to the display, whatever area the program redrew.
#pragma once

#include <cstdint>
#include <vector>

#include "host/host.h"

namespace host {

// Compares `dirty` of the screen (0x00RRGGBB, kScreenWidth per row) with
// `shown`, the screen as last shown, brings `shown` up to date and returns
// rectangles that cover every pixel that differed: one per run of changed
// columns in each band of a few rows, so that a growing shape's edge is
// sent and not the whole shape.
std::vector<Rect> TakeChanges(const uint32_t* screen, const Rect& dirty, uint32_t* shown);

}  // namespace host
