/*
 * Fills the panel and its frame, and supplies the brushes and fonts for them. Each is created on
 * first use and shared for the rest of the run, so callers must not delete it.
 */
#include "user/panel.h"

namespace user {
namespace {

HBRUSH FrameBrush() {
    static HBRUSH brush = CreateSolidBrush(RGB(180, 189, 202));
    return brush;
}

}  // namespace

void PaintPanel(const Panel& panel, HDC dc) {
    RECT frame{0, 0, panel.width, panel.height};
    // The second fill leaves one pixel of this colour on each side as the frame.
    FillRect(dc, &frame, FrameBrush());
    RECT inside{1, 1, panel.width - 1, panel.height - 1};
    FillRect(dc, &inside, PanelBrush());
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
