// Message boxes, drawn by the platform on its light panel in the middle of
// the screen, and the message beep.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "user/panel.h"
#include "user/user_internal.h"

namespace user {
namespace {

constexpr int kMargin = 22;      // inside the panel
constexpr int kTextWidth = 300;
constexpr int kWideTextWidth = 440;
constexpr int kIconSize = 32;
constexpr int kIconGap = 14;
constexpr int kCaptionHeight = 24;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 30;
constexpr int kButtonGap = 10;
// Lines break at spaces, and a word longer than a line (a long path) is
// broken too, so that the whole text is seen.
constexpr UINT kTextFormat = DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;

// The buttons stand in this order from left to right, and the first is the default one. Entries
// from count on stay zero and are not read.
struct ButtonSet {
    int count;
    int ids[3];
    const char* labels[3];
    int escape;  // what Escape answers; 0: Escape does nothing
};

// Only the bits under MB_TYPEMASK choose. MB_OK and a type not listed both end in the default, a
// single OK button that Escape presses too.
ButtonSet ButtonsFor(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {2, {IDOK, IDCANCEL}, {"OK", "Cancel"}, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {3, {IDABORT, IDRETRY, IDIGNORE}, {"Abort", "Retry", "Ignore"}, 0};
    case MB_YESNOCANCEL: return {3, {IDYES, IDNO, IDCANCEL}, {"Yes", "No", "Cancel"}, IDCANCEL};
    case MB_YESNO: return {2, {IDYES, IDNO}, {"Yes", "No"}, 0};
    case MB_RETRYCANCEL: return {2, {IDRETRY, IDCANCEL}, {"Retry", "Cancel"}, IDCANCEL};
    default: return {1, {IDOK}, {"OK"}, IDOK};
    }
}

struct Box : Panel {
    HWND hwnd = nullptr;
    std::string caption, text;
    HICON icon = nullptr;
    ButtonSet buttons{};
    RECT captionRect{}, textRect{};
    POINT iconAt{};
};

// Points at Box objects on the stack of running MessageBoxA calls, so each entry must be taken out
// before its call returns.
std::vector<Box*> openBoxes;  // a box may open from inside another's loop

Box* BoxOf(HWND hwnd) {
    for (Box* b : openBoxes)
        if (b->hwnd == hwnd) return b;
    return nullptr;
}

// Measures without drawing: DT_CALCRECT only grows rc to the wrapped text. Font and format must be
// those PaintContent uses, or the lines would break elsewhere than measured.
int TextHeight(const std::string& text, int width) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, PanelTextFont());
    RECT rc{0, 0, width, 0};
    DrawTextA(dc, text.c_str(), -1, &rc, DT_CALCRECT | kTextFormat);
    SelectObject(dc, old);
    DeleteDC(dc);
    return rc.bottom - rc.top;
}

void Layout(Box& box) {
    int textWidth = kTextWidth;
    int textHeight = TextHeight(box.text, textWidth);
    // A text taller than 160 at the narrow width is measured again at the wide one, where it needs
    // fewer lines.
    if (textHeight > 160) {
        textWidth = kWideTextWidth;
        textHeight = TextHeight(box.text, textWidth);
    }
    // Keeps the box at 500 pixels high at most: 52 above the body, 380 of text, a gap of 20, 30
    // for the buttons and 18 below them.
    textHeight = std::min(textHeight, 380);
    int left = kMargin;
    int top = kMargin - 4;
    int textLeft = left + (box.icon ? kIconSize + kIconGap : 0);
    int bodyTop = top + kCaptionHeight + 10;
    int bodyHeight = std::max(textHeight, box.icon ? kIconSize : 0);
    // Wide enough for both text and buttons. Without an icon the text needs 22 + 300 + 22 = 344
    // and three buttons 44 + 270 + 20 = 334, so the buttons decide only if the constants change.
    box.width = std::max(textLeft + textWidth + kMargin,
                         2 * kMargin + box.buttons.count * kButtonWidth + (box.buttons.count - 1) * kButtonGap);
    box.captionRect = {left, top, box.width - kMargin, top + kCaptionHeight};
    box.iconAt = {left, bodyTop};
    // Centres a text shorter than the icon beside it: 18 pixels of text next to the 32 of the icon
    // start 7 lower.
    int textTop = bodyTop + (bodyHeight - textHeight) / 2;
    box.textRect = {textLeft, textTop, textLeft + textWidth, textTop + textHeight};
    int buttonsTop = bodyTop + bodyHeight + 20;
    box.height = buttonsTop + kButtonHeight + kMargin - 4;
}

void PaintContent(const Box& box, HDC dc) {
    if (box.icon) DrawIcon(dc, box.iconAt.x, box.iconAt.y, box.icon);
    // Lets the panel painted by WM_ERASEBKGND show between the letters.
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old = SelectObject(dc, PanelCaptionFont());
    SetTextColor(dc, RGB(34, 48, 74));
    RECT caption = box.captionRect;
    DrawTextA(dc, box.caption.c_str(), -1, &caption, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, PanelTextFont());
    SetTextColor(dc, RGB(40, 40, 40));
    RECT text = box.textRect;
    DrawTextA(dc, box.text.c_str(), -1, &text, DT_LEFT | kTextFormat);
    SelectObject(dc, old);
}

// TRUE means the message was dealt with here, FALSE leaves it to the dialog's default handling.
INT_PTR CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    Box* box = BoxOf(hwnd);
    if (!box) return FALSE;
    switch (message) {
    case WM_ERASEBKGND:
        PaintPanel(*box, reinterpret_cast<HDC>(wParam));
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        PaintContent(*box, dc);
        EndPaint(hwnd, &ps);
        return TRUE;
    }
    case WM_CTLCOLORBTN:
        return reinterpret_cast<INT_PTR>(PanelBrush());
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        // Escape arrives as IDCANCEL, just like a Cancel button. Where there is such a button the
        // id stays the same; a lone OK box turns it into IDOK; for Yes/No it becomes 0, which
        // matches no button below, so the box stays open.
        if (id == IDCANCEL) id = box->buttons.escape;
        for (int i = 0; i < box->buttons.count; ++i)
            if (box->buttons.ids[i] == id) EndDialog(hwnd, id);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// Other icon types, such as the question mark, get null, and Layout then gives the text the icon's
// place. These are shared system icons, so nobody destroys them.
HICON IconFor(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return LoadIconA(nullptr, IDI_HAND);
    case MB_ICONEXCLAMATION: return LoadIconA(nullptr, IDI_EXCLAMATION);
    default: return nullptr;
    }
}

// A short soft tone: 22050 Hz mono 16-bit PCM in a RIFF WAVE image.
const std::vector<unsigned char>& BeepSound() {
    // Built at the first beep and then kept for good, because MessageBeep plays it asynchronously
    // and the sound is still read after that call has returned.
    static const std::vector<unsigned char> wave = [] {
        constexpr uint32_t rate = 22050;
        // 0.12 seconds: 2646 samples, which with the 44 byte header make 5336 bytes.
        constexpr uint32_t samples = rate * 12 / 100;
        std::vector<unsigned char> w(44 + samples * 2);
        size_t at = 0;
        // Writes the low byte first, as RIFF wants its numbers.
        auto put = [&](uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) w[at++] = static_cast<unsigned char>(v >> (8 * i));
        };
        auto tag = [&](const char (&t)[5]) { put(static_cast<uint32_t>(t[0] | t[1] << 8 | t[2] << 16 | t[3] << 24), 4); };
        tag("RIFF");
        // The size counts what follows this field: 5336 - 8 = 5328 bytes.
        put(36 + samples * 2, 4);
        tag("WAVE");
        tag("fmt ");
        put(16, 4);
        put(1, 2);  // PCM
        put(1, 2);  // mono
        put(rate, 4);
        put(rate * 2, 4);
        put(2, 2);
        put(16, 2);
        tag("data");
        put(samples * 2, 4);
        for (uint32_t i = 0; i < samples; ++i) {
            double t = static_cast<double>(i) / rate;
            // Rises over the first 5 ms, so that the tone does not start with a click, and decays
            // to about 3% by the end.
            double envelope = std::min(1.0, t / 0.005) * std::exp(-t * 28);
            // The sum stays below 0.22 * 1.3 = 0.286 of full scale, so the 16-bit conversion
            // cannot overflow.
            double v = 0.22 * envelope *
                       (std::sin(2 * std::numbers::pi * 880 * t) + 0.3 * std::sin(2 * std::numbers::pi * 1760 * t));
            put(static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767))), 2);
        }
        return w;
    }();
    return wave;
}

}  // namespace
}  // namespace user

using namespace user;

// Blocks in RunModal until a button answers, and returns that button's id, or 0 when the window
// could not be created.
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    EnsureUiThread();
    Box box;
    box.caption = caption ? caption : "Error";
    box.text = text ? text : "";
    box.icon = IconFor(type);
    box.buttons = ButtonsFor(type);
    Layout(box);
    RECT onScreen;
    onScreen.left = (host::kScreenWidth - box.width) / 2;
    onScreen.top = (host::kScreenHeight - box.height) / 2;
    onScreen.right = onScreen.left + box.width;
    onScreen.bottom = onScreen.top + box.height;

    // The owner passed in may be a child window; the box is owned by the top-level window around
    // it.
    HWND ownerTop = owner ? TopLevelOf(owner) : nullptr;
    box.hwnd = CreateWindowExA(0, kDialogClass, box.caption.c_str(), WS_POPUP, onScreen.left, onScreen.top, box.width,
                               box.height, ownerTop, nullptr, nullptr, nullptr);
    if (!box.hwnd) return 0;
    // Must come before BoxProc is set, since BoxProc finds its box through this list and ignores
    // messages for a window not in it.
    openBoxes.push_back(&box);
    SetDialogProcedure(box.hwnd, BoxProc);
    int rowWidth = box.buttons.count * kButtonWidth + (box.buttons.count - 1) * kButtonGap;
    int x = (box.width - rowWidth) / 2;
    // Undoes the last sum in Layout to get its buttonsTop back; change the two together.
    int y = box.height - kMargin + 4 - kButtonHeight;
    HWND first = nullptr;
    for (int i = 0; i < box.buttons.count; ++i) {
        HWND b = CreateWindowExA(0, "button", box.buttons.labels[i],
                                 WS_CHILD | WS_VISIBLE | (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), x, y, kButtonWidth,
                                 kButtonHeight, box.hwnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(box.buttons.ids[i])),
                                 nullptr, nullptr);
        SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(PanelTextFont()), FALSE);
        if (!first) first = b;
        x += kButtonWidth + kButtonGap;
    }
    SetFocus(first);
    int answer = static_cast<int>(RunModal(box.hwnd, ownerTop, (type & MB_TASKMODAL) != 0));
    openBoxes.erase(std::find(openBoxes.begin(), openBoxes.end(), &box));
    return answer;
}

// The requested sound type is ignored, and the result is TRUE whether or not the sound could be
// played.
BOOL WINAPI MessageBeep(UINT) {
    PlaySoundA(reinterpret_cast<LPCSTR>(BeepSound().data()), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
    return TRUE;
}
