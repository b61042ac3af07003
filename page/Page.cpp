// The page store: the built-in colours, reading, writing and drawing a page.
#include "page/page.h"

#include <cstdio>
#include <cstring>

#include "app/app.h"

BITMAPFILEHEADER bfhPage;
PAGE_BITMAPINFO bmiPage;
LPBYTE lpDib;
LPBYTE lpDibClear;
LPBYTE lpDibPrint;
PAGE_LOGPALETTE logPal;

// The index is the pixel value: entry 0 is the black of the line art and entry 225, the last, is
// the light grey of the paper. Reordering entries would recolour saved pages that were read as 1
// bit, since their pixels are stored as indices.
const BYTE ColorTable[226][3] = {
    {0, 0, 0},       {25, 25, 25},    {43, 61, 99},    {65, 83, 49},    {193, 39, 29},   {56, 81, 132},
    {110, 142, 82},  {218, 169, 0},   {136, 96, 166},  {223, 48, 39},   {81, 114, 183},  {123, 160, 91},
    {255, 204, 0},   {155, 122, 180}, {141, 106, 83},  {255, 126, 101}, {142, 164, 210}, {149, 180, 122},
    {243, 233, 40},  {113, 94, 162},  {180, 145, 122}, {255, 186, 170}, {186, 200, 228}, {177, 200, 156},
    {250, 241, 140}, {137, 123, 179}, {240, 199, 134}, {140, 142, 140}, {247, 248, 242}, {32, 32, 34},
    {1, 53, 131},    {0, 104, 39},    {205, 33, 11},   {1, 72, 179},    {0, 152, 57},    {255, 147, 19},
    {144, 38, 160},  {243, 29, 13},   {1, 103, 255},   {0, 180, 68},    {255, 169, 57},  {191, 48, 208},
    {163, 106, 55},  {254, 102, 153}, {89, 155, 255},  {0, 230, 85},    {255, 253, 49},  {101, 45, 193},
    {204, 153, 102}, {255, 171, 199}, {151, 193, 255}, {29, 255, 114},  {255, 253, 127}, {136, 99, 221},
    {255, 207, 123}, {176, 175, 182}, {255, 255, 255}, {203, 199, 196}, {160, 179, 218}, {163, 192, 138},
    {253, 181, 181}, {186, 200, 228}, {182, 204, 162}, {254, 216, 172}, {231, 194, 238}, {255, 203, 203},
    {183, 211, 233}, {158, 228, 196}, {255, 230, 201}, {234, 208, 232}, {225, 195, 171}, {255, 199, 217},
    {195, 219, 255}, {156, 244, 189}, {255, 254, 147}, {201, 185, 241}, {236, 215, 200}, {251, 207, 222},
    {202, 221, 250}, {165, 245, 195}, {255, 254, 179}, {223, 215, 247}, {255, 231, 193}, {205, 204, 214},
    {222, 215, 223}, {0, 0, 0},       {81, 81, 81},    {142, 142, 142}, {135, 140, 143}, {139, 144, 134},
    {183, 176, 168}, {201, 192, 187}, {69, 56, 56},    {83, 57, 41},    {114, 88, 65},   {130, 94, 84},
    {121, 107, 72},  {102, 0, 0},     {114, 48, 37},   {166, 59, 15},   {191, 123, 84},  {152, 87, 29},
    {187, 133, 93},  {187, 141, 4},   {212, 166, 89},  {185, 151, 103}, {199, 167, 108}, {239, 209, 137},
    {237, 185, 138}, {255, 204, 153}, {235, 168, 141}, {239, 177, 138}, {247, 221, 204}, {205, 57, 55},
    {221, 1, 63},    {237, 10, 63},   {239, 64, 80},   {255, 0, 0},     {245, 89, 77},   {248, 146, 134},
    {144, 68, 70},   {169, 42, 71},   {227, 11, 92},   {215, 5, 138},   {255, 1, 180},   {146, 62, 101},
    {155, 41, 103},  {231, 145, 172}, {224, 141, 185}, {109, 38, 113},  {162, 57, 169},  {217, 106, 224},
    {118, 72, 147},  {202, 154, 202}, {112, 91, 165},  {143, 125, 183}, {165, 130, 202}, {190, 155, 223},
    {73, 50, 140},   {102, 109, 171}, {133, 136, 191}, {0, 51, 102},    {0, 50, 136},    {71, 89, 155},
    {5, 102, 176},   {0, 125, 181},   {75, 114, 209},  {106, 147, 239}, {0, 153, 255},   {1, 171, 230},
    {45, 187, 247},  {158, 207, 239}, {190, 236, 255}, {97, 118, 163},  {115, 134, 177}, {139, 157, 197},
    {143, 157, 184}, {148, 178, 242}, {4, 122, 108},   {61, 168, 148},  {62, 136, 142},  {73, 157, 164},
    {78, 202, 202},  {113, 217, 226}, {89, 164, 159},  {0, 157, 196},   {56, 172, 197},  {106, 173, 189},
    {153, 255, 255}, {0, 86, 32},     {0, 102, 0},     {0, 121, 50},    {68, 140, 61},   {0, 117, 94},
    {47, 147, 95},   {1, 163, 104},   {95, 167, 119},  {0, 204, 153},   {50, 174, 76},   {98, 187, 70},
    {115, 192, 68},  {102, 204, 102}, {124, 142, 94},  {153, 169, 123}, {113, 137, 38},  {110, 154, 55},
    {125, 164, 54},  {150, 187, 91},  {153, 175, 88},  {185, 203, 64},  {196, 226, 124}, {137, 140, 71},
    {153, 153, 51},  {153, 255, 51},  {194, 255, 41},  {153, 255, 153}, {200, 236, 183}, {199, 80, 38},
    {231, 92, 49},   {233, 116, 81},  {240, 78, 55},   {253, 80, 51},   {252, 106, 28},  {247, 118, 37},
    {242, 131, 42},  {255, 160, 49},  {255, 177, 16},  {254, 191, 56},  {234, 185, 54},  {255, 217, 15},
    {254, 225, 62},  {253, 233, 118}, {255, 241, 148}, {245, 167, 84},  {253, 191, 116}, {255, 153, 102},
    {255, 170, 133}, {255, 192, 151}, {255, 255, 0},   {255, 255, 102}, {232, 235, 32},  {228, 245, 71},
    {220, 254, 76},  {239, 255, 136}, {255, 253, 208}, {239, 239, 239},
};

static const WORD wPageMagic = 'Q' | ('P' << 8);  // "QP", 'Q' first
// Bitmap rows are padded to whole 32-bit units: 660 bits round up to 21 units, which is 84 bytes,
// though the pixels themselves end within byte 83.
static const int nMonoRowBytes = ((PAGE_WIDTH + 31) / 32) * 4;  // 84

// A page is read here first and reaches the store only once it is whole,
// so a refused file leaves the current page as it was.
static BYTE abPageScratch[PAGE_BYTES];

// Takes the colours from logPal, so InitPalette must have run first. The copy goes field by field
// because PALETTEENTRY starts with red and RGBQUAD with blue.
static void CopyBuiltInColours(PAGE_BITMAPINFO& bmi) {
    for (int i = 0; i < 256; ++i) {
        bmi.bmiColors[i].rgbRed = logPal.palPalEntry[i].peRed;
        bmi.bmiColors[i].rgbGreen = logPal.palPalEntry[i].peGreen;
        bmi.bmiColors[i].rgbBlue = logPal.palPalEntry[i].peBlue;
        bmi.bmiColors[i].rgbReserved = 0;
    }
}

int InitPalette() {
    logPal.palVersion = 0x300;
    logPal.palNumEntries = 256;
    for (int i = 0; i < 256; ++i) {
        PALETTEENTRY& pe = logPal.palPalEntry[i];
        if (i <= PIXEL_PAPER) {
            pe.peRed = ColorTable[i][0];
            pe.peGreen = ColorTable[i][1];
            pe.peBlue = ColorTable[i][2];
        } else {
            // Values 226 to 254 have no entry in ColorTable and become black; 255 becomes white.
            BYTE v = i == 255 ? 255 : 0;
            pe.peRed = pe.peGreen = pe.peBlue = v;
        }
        pe.peFlags = 2;
    }
    CopyBuiltInColours(bmiPage);
    return 1;
}

// The highest bit of a byte is its leftmost pixel. Pixel 10, for example, is in byte 1 and is
// shifted down by 7 - 2 = 5. lpDest needs room for nPixels bytes.
void ExpandMonoRow(const BYTE* lpRow, LPBYTE lpDest, int nPixels) {
    for (int i = 0; i < nPixels; ++i) {
        BOOL bSet = (lpRow[i / 8] >> (7 - i % 8)) & 1;
        lpDest[i] = bSet ? PIXEL_PAPER : PIXEL_LINE_ART;
    }
}

// Only 660 x 460 pages of 8 or 1 bit, uncompressed, are ours; an 8-bit page
// must announce exactly the page's pixels (0 stands for that size).
static BOOL IsPageHeader(const BITMAPINFOHEADER& bih) {
    // The height must be positive, which in a bitmap means rows from the bottom up. The drawing
    // and painting code counts on that order, so a top-down page with height -460 is refused.
    if (bih.biSize != 40 || bih.biWidth != PAGE_WIDTH || bih.biHeight != PAGE_HEIGHT ||
        bih.biCompression != BI_RGB)
        return FALSE;
    if (bih.biBitCount == 1) return TRUE;
    return bih.biBitCount == 8 && (bih.biSizeImage == PAGE_BYTES || bih.biSizeImage == 0);
}

// Reads the pixels at the file position into abPageScratch, 8 bits a pixel.
static BOOL ReadPixels(HFILE hf, const BITMAPINFOHEADER& bih) {
    // One read is enough for 8-bit pages: a row of 660 bytes is already a multiple of 4, so the
    // rows have no padding and fill the 303600 bytes exactly.
    if (bih.biBitCount == 8) return _lread(hf, abPageScratch, PAGE_BYTES) == PAGE_BYTES;
    BYTE abRow[nMonoRowBytes];
    for (int r = 0; r < PAGE_HEIGHT; ++r) {
        if (_lread(hf, abRow, nMonoRowBytes) != (UINT)nMonoRowBytes) return FALSE;
        // Rows keep their file order, so the result is bottom-up like an 8-bit page; only the
        // padding at the end of each row is dropped.
        ExpandMonoRow(abRow, abPageScratch + r * PAGE_WIDTH, PAGE_WIDTH);
    }
    return TRUE;
}

// Expects the file position just after the 14-byte file header. It always reads 1064 bytes,
// although a 1-bit page has only two colours: the rest of bmiColors then holds pixel data until
// CopyBuiltInColours overwrites it, and the seek goes back to where the pixels start. On failure
// bfh and bmi may be half changed, so the caller passes copies.
static BOOL ReadPage(HFILE hf, BITMAPFILEHEADER& bfh, PAGE_BITMAPINFO& bmi) {
    if (_lread(hf, &bmi, sizeof bmi) != sizeof bmi || !IsPageHeader(bmi.bmiHeader)) return FALSE;
    // The pixels never overlap the headers and the colours the reader takes.
    const DWORD dwColoursEnd = bmi.bmiHeader.biBitCount == 8 ? PAGE_OFFBITS : sizeof bfh + 40 + 2 * sizeof(RGBQUAD);
    // The lowest accepted offset is 1078 for 8 bits and 14 + 40 + 8 = 62 for 1 bit; a gap before
    // the pixels is allowed. The upper limit keeps the offset positive as the signed LONG that
    // _llseek takes.
    if (bfh.bfOffBits < dwColoursEnd || bfh.bfOffBits > 0x7fffffff ||
        _llseek(hf, (LONG)bfh.bfOffBits, FILE_BEGIN) != (LONG)bfh.bfOffBits)
        return FALSE;
    if (!ReadPixels(hf, bmi.bmiHeader)) return FALSE;
    // From here on the page is described as an 8-bit one, matching the expanded pixels. A
    // biClrUsed of 0 stands for all 256 colours, the offset becomes 40 + 1038 = 1078 and the file
    // size 303600 + 1078 = 304678.
    if (bmi.bmiHeader.biBitCount == 1) {
        CopyBuiltInColours(bmi);
        bmi.bmiHeader.biClrUsed = 0;
        bmi.bmiHeader.biBitCount = 8;
        bmi.bmiHeader.biSizeImage = PAGE_BYTES;
        bfh.bfOffBits = bmi.bmiHeader.biSize + 1038;
        bfh.bfSize = bmi.bmiHeader.biSizeImage + bfh.bfOffBits;
    }
    return TRUE;
}

// Returns 1 with the store replaced, or 0 with the store as it was. Every failure except a missing
// store shows a message box first, whose modal loop can dispatch other messages before this
// returns.
int LoadPage(LPCSTR lpszName) {
    if (!lpDib) return 0;  // the store is gone (shutdown)
    HFILE hf = _lopen(lpszName, OF_READ | OF_SHARE_DENY_WRITE);
    if (hf != HFILE_ERROR && !IsPlainFile(hf)) {  // a FIFO or device would never end
        _lclose(hf);
        hf = HFILE_ERROR;
        // Set after the close, which could change the last error itself, so that the branch below
        // reports the file as unreadable and not as missing.
        SetLastError(ERROR_ACCESS_DENIED);
    }
    if (hf == HFILE_ERROR) {
        // Only a name that is not there is "missing"; a folder, a FIFO or a
        // file that may not be read is there but cannot be read.
        DWORD dwError = GetLastError();
        BOOL bMissing = dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND;
        char szText[512];
        snprintf(szText, sizeof szText, ResString(bMissing ? 8 : 11, 0), lpszName);
        MessageBoxA(hwndMain, szText, ResString(5, 1), MB_ICONEXCLAMATION);
        return 0;
    }
    BITMAPFILEHEADER bfh;
    PAGE_BITMAPINFO bmi;
    BOOL bRead = _lread(hf, &bfh, sizeof bfh) == sizeof bfh && bfh.bfType == wPageMagic &&
                 ReadPage(hf, bfh, bmi);
    _lclose(hf);
    if (!bRead) {
        MessageBoxA(hwndMain, ResString(7, 0), ResString(5, 1), MB_OK);
        return 0;
    }
    // Nothing after this point can fail, so headers, colours and pixels change together. The file
    // header brings the page's clear flag with it in bfReserved1.
    bfhPage = bfh;
    bmiPage = bmi;
    memcpy(lpDib, abPageScratch, PAGE_BYTES);
    return 1;
}

BOOL bTellSaveFailure = TRUE;

// Once per run, in plain words, why pages are not kept; the game goes on.
// A write-protected medium is not told here: the system tells of that itself.
static void TellSaveFailure(DWORD dwError) {
    // A write-protect error returns before the flag is cleared, so a later failure of another kind
    // is still told. The flag is cleared ahead of the message box because a save dispatched by its
    // modal loop could fail too.
    if (!bTellSaveFailure || dwError == ERROR_WRITE_PROTECT) return;
    bTellSaveFailure = FALSE;
    UINT idReason = 23;  // the files cannot be written
    if (dwError == ERROR_ACCESS_DENIED) idReason = 21;
    else if (dwError == ERROR_DISK_FULL || dwError == ERROR_HANDLE_DISK_FULL) idReason = 22;
    else if (dwError == ERROR_FILE_TOO_LARGE) idReason = 24;
    char szReason[512];
    snprintf(szReason, sizeof szReason, "%s", ResString(idReason, 0));
    char szText[1024];
    snprintf(szText, sizeof szText, ResString(20, 0), szReason);
    MessageBoxA(hwndMain, szText, ResString(5, 1), MB_ICONEXCLAMATION);
}

int SavePage(LPCSTR lpszName) {
    // bfhPage starts zeroed and is filled only by a successful LoadPage, so its magic number also
    // shows that there is a page to write.
    if (!lpDib || bfhPage.bfType != wPageMagic) return 0;  // no page read yet
    // The pixels are always written right after the colours.
    BITMAPFILEHEADER bfh = bfhPage;
    // Set in the copy, since the page may have been read from a file with a gap before its pixels.
    // A page read as 1 bit is saved as 8 bits.
    bfh.bfOffBits = PAGE_OFFBITS;
    bfh.bfSize = PAGE_OFFBITS + PAGE_BYTES;
    // The order is the file layout: 14 + 1064 + 303600 = 304678 bytes, the size given in bfSize.
    const FILE_PART aParts[] = {{&bfh, sizeof bfh}, {&bmiPage, sizeof bmiPage}, {lpDib, PAGE_BYTES}};
    if (!SaveFileWhole(lpszName, aParts, 3, HFILE_ERROR)) {
        TellSaveFailure(GetLastError());
        return 0;
    }
    return 1;
}

// Source and target sizes are both the header's, so nothing is scaled. The colours come from
// bmiPage, not from a palette selected into hdc.
int DrawPage(HDC hdc) {
    if (!lpDib) return 0;
    const BITMAPINFOHEADER& bih = bmiPage.bmiHeader;
    StretchDIBits(hdc, PAGE_X, PAGE_Y, bih.biWidth, bih.biHeight, 0, 0, bih.biWidth, bih.biHeight, lpDib,
                  (const BITMAPINFO*)&bmiPage, DIB_RGB_COLORS, SRCCOPY);
    return 1;
}

// Draws at once, without waiting for a paint message, which is how the animations show each frame.
int RedrawPage() {
    HDC hdc = GetDC(hwndMain);
    int nDrawn = DrawPage(hdc);
    ReleaseDC(hwndMain, hdc);
    return nDrawn;
}
