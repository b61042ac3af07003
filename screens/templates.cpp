// Dialog descriptions and the in-memory templates built from them.
#include <cstring>

#include "app/app.h"
#include "screens/dialogs.h"
#include "screens/screens.h"

namespace {

constexpr DWORD kOwnerDrawn = WS_VISIBLE | BS_OWNERDRAW;
constexpr DWORD kRadio = WS_VISIBLE | BS_RADIOBUTTON;
// With SS_ICON the control's text is not shown but names the icon resource to load.
constexpr DWORD kIcon = WS_VISIBLE | SS_ICON;
constexpr DWORD kCentred = WS_VISIBLE | SS_CENTER;

const CONTROL_DESC InfoControls[] = {
    {39, 124, 104, 23, IDOK, kOwnerDrawn, u"BUTTON", u"&Done"},
    {39, 35, 104, 23, ID_ABOUT, kOwnerDrawn, u"BUTTON", u"&About"},
    {39, 68, 104, 23, ID_PRINTOPTIONS, kOwnerDrawn, u"BUTTON", u"&Printing Options"},
    {0, 0, 0, 0, 0, 0, nullptr, u""},
};

// The labels are part of the PrintOptions picture.
const CONTROL_DESC PrintOptionsControls[] = {
    {39, 53, 105, 12, ID_OPT_DEFAULT, kRadio, u"BUTTON", u""},
    {39, 70, 105, 12, ID_OPT_ALT1, kRadio, u"BUTTON", u""},
    {39, 87, 105, 12, ID_OPT_ALT2, kRadio, u"BUTTON", u""},
    {64, 150, 48, 23, IDOK, kOwnerDrawn, u"BUTTON", u"&OK"},
    {0, 0, 0, 0, 0, 0, nullptr, u""},
};

// The credit lines overlap by 3 units; their backgrounds are transparent.
const CONTROL_DESC AboutControls[] = {
    {82, 22, 16, 16, 2500, kIcon, u"STATIC", u"ZebIcon"},
    {0, 48, 180, 9, 2501, kCentred, u"STATIC", u"Quillon"},
    {0, 58, 180, 9, 2502, kCentred, u"STATIC", u"Version 1.02"},
    {0, 77, 180, 9, 2503, kCentred, u"STATIC", u"\u00A9 2019-2026 Brightleaf Toy Studio"},
    {0, 87, 180, 9, 2519, kCentred, u"STATIC", u"Pictures by Mara Lindqvist"},
    {0, 93, 180, 9, 2520, kCentred, u"STATIC", u"Additional artwork by Tobias Okafor"},
    {0, 99, 180, 9, 2521, kCentred, u"STATIC", u"Music by Quentin Hale"},
    {0, 111, 180, 9, 2510, kCentred, u"STATIC", u"Brightleaf Toy Studio, 12 Maple Lane, Springfield"},
    {0, 125, 180, 9, 2509, kCentred, u"STATIC", u"www.quillon.example"},
    {64, 150, 48, 23, IDOK, kOwnerDrawn, u"BUTTON", u"&OK"},
    {0, 0, 0, 0, 0, 0, nullptr, u""},
};

const CONTROL_DESC FarewellControls[] = {
    {177, 272, 48, 23, IDOK, kOwnerDrawn, u"BUTTON", u"&OK"},
    {0, 0, 0, 0, 0, 0, nullptr, u""},
};

// Writes a template into its block, refusing anything that would pass the
// block's end.
class TEMPLATE_WRITER {
public:
    // lpBlock must be zero-filled and DIALOG_TEMPLATE_BYTES long: Skip relies on the zeros and
    // Room on the size. The writer does not free it.
    explicit TEMPLATE_WRITER(BYTE* lpBlock) : lpBlock(lpBlock), nPos(0), bFits(true) {}

    size_t Pos() const { return nPos; }
    bool Fits() const { return bFits; }

    void Word(WORD w) { Bytes(&w, sizeof w); }
    void Dword(DWORD dw) { Bytes(&dw, sizeof dw); }
    void String(const char16_t* lpsz) {
        size_t nChars = 0;
        while (lpsz[nChars])
            nChars++;
        Bytes(lpsz, (nChars + 1) * sizeof(char16_t));
    }
    // The outer % 4 turns a step of 4 into 0: position 22 moves on by 2, position 24 stays.
    void AlignDword() { Skip((4 - nPos % 4) % 4); }
    // Left as the zero fill wrote it.
    void Skip(size_t nBytes) {
        if (Room(nBytes))
            nPos += nBytes;
    }

private:
    // Once one piece is refused, so is everything after it, even if it would fit; otherwise a
    // later short piece would land in the wrong place. nPos never passes the block's size, so the
    // subtraction cannot wrap: at 4090, 6 bytes are left and a piece of 8 is refused.
    bool Room(size_t nBytes) {
        if (!bFits || nBytes > DIALOG_TEMPLATE_BYTES - nPos)
            bFits = false;
        return bFits;
    }
    void Bytes(const void* lpData, size_t nBytes) {
        if (Room(nBytes)) {
            std::memcpy(lpBlock + nPos, lpData, nBytes);
            nPos += nBytes;
        }
    }

    BYTE* lpBlock;
    size_t nPos;
    bool bFits;
};

}  // namespace

// In the order of the DLG_ indices. 180 units make 360 pixels, and 400 x 300 fill the 800 x 600
// screen. No entry has DS_SETFONT, so the dialogs are measured in the system font, as the
// conversion in BuildDialogTemplate expects.
const DIALOG_DESC DialogDescs[NUM_DIALOGS] = {
    {WS_POPUP, 0, 0, 180, 180, u"", u"", u"", 0, u""},
    {WS_POPUP, 0, 0, 180, 180, u"", u"", u"", 0, u""},
    {WS_POPUP, 0, 0, 180, 180, u"", u"", u"", 0, u""},
    {WS_POPUP, 0, 0, 400, 300, u"", u"", u"", 0, u""},
};

const CONTROL_DESC* ControlLists[NUM_DIALOGS] = {};

// Must run before the first dialog opens. Until then the lists are null, and a dialog would be
// built without any controls.
void InitControlLists() {
    ControlLists[DLG_INFO] = InfoControls;
    ControlLists[DLG_PRINTOPTIONS] = PrintOptionsControls;
    ControlLists[DLG_ABOUT] = AboutControls;
    ControlLists[DLG_FAREWELL] = FarewellControls;
}

HGLOBAL BuildDialogTemplate(int nIndex) {
    const LONG lBaseUnits = GetDialogBaseUnits();
    const int cxBase = LOWORD(lBaseUnits);
    const int cyBase = HIWORD(lBaseUnits);

    HGLOBAL hTemplate = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, DIALOG_TEMPLATE_BYTES);
    if (!hTemplate)
        return nullptr;
    BYTE* lpBlock = static_cast<BYTE*>(GlobalLock(hTemplate));
    if (!lpBlock) {
        GlobalFree(hTemplate);
        return nullptr;
    }

    const DIALOG_DESC& desc = DialogDescs[nIndex];
    TEMPLATE_WRITER out(lpBlock);
    out.Dword(desc.dwStyle);
    out.Skip(sizeof(DWORD));  // extended style
    // The count is known only after the loop, so its place is kept and filled in at the end.
    const size_t nCountPos = out.Pos();
    out.Word(0);              // item count, raised per item below
    out.Word(desc.x);
    out.Word(desc.y);
    // A dialog unit is a quarter of the base width and an eighth of the base height, and a layout
    // unit is two pixels, hence the factors 2 * 4 and 2 * 8. With a base of 8 x 16, 180 stays 180,
    // which the system turns into 180 * 8 / 4 = 360 pixels. The division cuts off: with a base
    // width of 7, 39 becomes 44, which is 77 pixels instead of 78.
    out.Word(static_cast<WORD>(desc.cx * 8 / cxBase));
    out.Word(static_cast<WORD>(desc.cy * 16 / cyBase));
    out.String(desc.lpszMenu);
    out.String(desc.lpszClass);
    out.String(desc.lpszTitle);
    // The system looks for these two fields only when the style bit is set; written without it,
    // they would be taken for part of the first item.
    if (desc.dwStyle & DS_SETFONT) {
        out.Word(desc.wPointSize);
        out.String(desc.lpszFace);
    }

    WORD wItems = 0;
    for (const CONTROL_DESC* lpCtl = ControlLists[nIndex]; lpCtl && lpCtl->lpszClass; lpCtl++) {
        // The system expects each item on a DWORD boundary, and the strings before it can end two
        // bytes short of one.
        out.AlignDword();
        out.Dword(lpCtl->dwStyle | WS_CHILD);
        out.Skip(sizeof(DWORD));  // extended style
        out.Word(static_cast<WORD>(lpCtl->x * 8 / cxBase));
        out.Word(static_cast<WORD>(lpCtl->y * 16 / cyBase));
        out.Word(static_cast<WORD>(lpCtl->cx * 8 / cxBase));
        out.Word(static_cast<WORD>(lpCtl->cy * 16 / cyBase));
        out.Word(static_cast<WORD>(lpCtl->dwId));
        // Class and text always by name, never as ordinals.
        out.String(lpCtl->lpszClass);
        out.String(lpCtl->lpszText);
        out.Word(0);  // no creation data
        wItems++;
    }

    if (!out.Fits()) {
        GlobalUnlock(hTemplate);
        GlobalFree(hTemplate);
        return nullptr;
    }
    std::memcpy(lpBlock + nCountPos, &wItems, sizeof wItems);
    GlobalUnlock(hTemplate);
    return hTemplate;
}

INT_PTR RunDialog(HWND hwndParent, int nIndex, DLGPROC lpProc, LPARAM lParam) {
    HGLOBAL hTemplate = BuildDialogTemplate(nIndex);
    if (!hTemplate) {
        MessageBoxA(hwndParent, "Insufficient memory.", ResString(5, 1), MB_OK);
        return 0;
    }
    // This call returns when the dialog has ended, so the template can be freed right after it.
    const INT_PTR nResult = DialogBoxIndirectParamA(
        hInst, static_cast<LPCDLGTEMPLATEA>(GlobalLock(hTemplate)), hwndParent, lpProc, lParam);
    GlobalUnlock(hTemplate);
    GlobalFree(hTemplate);
    return nResult;
}

// Called while WM_INITDIALOG is handled, before the window is shown, hence no repaint. The size
// stays as built: a square of 360 pixels goes to (220, 120), the farewell screen to (0, 0).
void PlaceDialog(HWND hwnd, int nIndex) {
    RECT rc;
    GetWindowRect(hwnd, &rc);
    const int cx = rc.right - rc.left;
    const int cy = rc.bottom - rc.top;
    // The display mode is fixed at 800 x 600.
    MoveWindow(hwnd, (800 - cx) / 2, (600 - cy) / 2, cx, cy, FALSE);
    if (nIndex < 0)
        return;
    HFONT hFont = ArialBoldFonts.Font(FONT_10PT);
    for (const CONTROL_DESC* lpCtl = ControlLists[nIndex]; lpCtl && lpCtl->lpszClass; lpCtl++)
        SendDlgItemMessageA(hwnd, static_cast<int>(lpCtl->dwId), WM_SETFONT,
                            reinterpret_cast<WPARAM>(hFont), FALSE);
}
