// The screen surface the window manager's device contexts draw into, and the
// record of what changed on it since the host last presented it.
#include <algorithm>

#include "gdi/gdi_internal.h"

namespace gdi {
namespace {

uint32_t screen[host::kScreenWidth * host::kScreenHeight];

bool haveDirty = false;
host::Rect dirtyArea{};

}  // namespace

uint32_t* ScreenPixels() { return screen; }

void MarkDirty(const host::Rect& area) {
    if (area.left >= area.right || area.top >= area.bottom) return;
    if (!haveDirty) {
        dirtyArea = area;
        haveDirty = true;
        return;
    }
    dirtyArea.left = std::min(dirtyArea.left, area.left);
    dirtyArea.top = std::min(dirtyArea.top, area.top);
    dirtyArea.right = std::max(dirtyArea.right, area.right);
    dirtyArea.bottom = std::max(dirtyArea.bottom, area.bottom);
}

bool TakeDirty(host::Rect& dirty) {
    if (!haveDirty) return false;
    dirty = dirtyArea;
    haveDirty = false;
    return true;
}

}  // namespace gdi
