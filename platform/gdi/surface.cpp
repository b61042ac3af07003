// The screen surface the window manager's device contexts draw into, and the
// record of what changed on it since the host last presented it.
#include "gdi/gdi_internal.h"
#include "gdi/region.h"

namespace gdi {
namespace {

uint32_t screen[host::kScreenWidth * host::kScreenHeight];

bool haveDirty = false;
host::Rect dirtyArea{};

}  // namespace

uint32_t* ScreenPixels() { return screen; }

void MarkDirty(const host::Rect& area) {
    if (IsEmpty(area)) return;
    dirtyArea = haveDirty ? Union(dirtyArea, area) : area;
    haveDirty = true;
}

bool TakeDirty(host::Rect& dirty) {
    if (!haveDirty) return false;
    dirty = dirtyArea;
    haveDirty = false;
    return true;
}

}  // namespace gdi
