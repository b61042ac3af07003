#include "user/panel.h"

#include "gdi/gdi_internal.h"
#include "gdi/objects.h"
#include "user/raster.h"

namespace user {

void CaptureBackdrop(Panel& panel, const RECT& onScreen) {
    panel.backdrop.assign(static_cast<size_t>(panel.width) * panel.height, 0xFF000000u);
    const uint32_t* screen = gdi::ScreenPixels();
    for (int y = 0; y < panel.height; ++y) {
        int sy = onScreen.top + y;
        if (sy < 0 || sy >= host::kScreenHeight) continue;
        for (int x = 0; x < panel.width; ++x) {
            int sx = onScreen.left + x;
            if (sx >= 0 && sx < host::kScreenWidth)
                panel.backdrop[static_cast<size_t>(y) * panel.width + x] = 0xFF000000u | screen[sy * host::kScreenWidth + sx];
        }
    }
}

void PaintPanel(const Panel& panel, HDC dc) {
    Canvas c(panel.width, panel.height, panel.backdrop);
    float w = static_cast<float>(panel.width), h = static_cast<float>(panel.height), s = kPanelShadow;
    for (int i = kPanelShadow; i >= 1; --i)  // a soft shadow, a little lower than the panel
        c.RoundRect(s - i, s - i + 2, w - s + i, h - s + i + 1, 14.0f + i,
                    static_cast<uint32_t>(7 + 3 * (kPanelShadow - i)) << 24);
    c.RoundRect(s, s, w - s, h - s, 14, 0xFFB4BDCA);
    c.RoundRect(s + 1, s + 1, w - s - 1, h - s - 1, 13, 0xFF000000u | gdi::ToPixel(kPanelColour));
    gdi::DrawArgb(dc, 0, 0, panel.width, panel.height, c.Pixels());
}

HFONT PanelCaptionFont() {
    static HFONT font = CreateFontA(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, "Arial");
    return font;
}

HFONT PanelTextFont() {
    static HFONT font = CreateFontA(-15, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, "Arial");
    return font;
}

HBRUSH PanelBrush() {
    static HBRUSH brush = CreateSolidBrush(kPanelColour);
    return brush;
}

}  // namespace user
