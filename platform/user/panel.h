// The light panel with a thin frame that the platform's own dialogs
// (message boxes, the print dialog) stand on, and their fonts. It is a plain
// rectangle: a dialog draws nothing outside its own window, so whatever the
// window beneath paints meanwhile shows correctly around it.
#pragma once

#include <windows.h>

namespace user {

constexpr COLORREF kPanelColour = RGB(253, 253, 251);

struct Panel {
    int width = 0, height = 0;
};

// Paints the panel at (0, 0) of a DC of the panel's window.
void PaintPanel(const Panel& panel, HDC dc);

HFONT PanelCaptionFont();
HFONT PanelTextFont();
HBRUSH PanelBrush();

}  // namespace user
