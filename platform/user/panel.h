// The light rounded panel with a soft shadow that the platform's own
// dialogs (message boxes, the print dialog) stand on, and their fonts.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace user {

constexpr int kPanelShadow = 6;  // around the panel, for its shadow
constexpr COLORREF kPanelColour = RGB(253, 253, 251);

struct Panel {
    int width = 0, height = 0;       // with the shadow
    std::vector<uint32_t> backdrop;  // the screen under the panel when it opened
};

// Keeps what the screen shows where the panel will open, for its shadow to blend into.
void CaptureBackdrop(Panel& panel, const RECT& onScreen);
// Paints the panel and its shadow at (0, 0) of a DC of the panel's window.
void PaintPanel(const Panel& panel, HDC dc);

HFONT PanelCaptionFont();
HFONT PanelTextFont();
HBRUSH PanelBrush();

}  // namespace user
