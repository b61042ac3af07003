// The page store (the current page's headers and pixels, the built-in
// colours, the three page-sized memory blocks) and page turning.
#pragma once

#include <windows.h>

#include "page/pagelist.h"

#define PAGE_WIDTH 660
#define PAGE_HEIGHT 460
#define PAGE_BYTES (PAGE_WIDTH * PAGE_HEIGHT)            // 303600
#define PRINT_BYTES (468 * 668)                          // 312624
#define PAGE_X 70                                        // page position on the screen
#define PAGE_Y 70
#define PAGE_OFFBITS (14 + 40 + 256 * 4)                 // 1078

// Pixel values.
#define PIXEL_LINE_ART 0
#define PIXEL_PAPER 225

// The information header and its 256 colours, laid out as in the page file.
struct PAGE_BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};
static_assert(sizeof(PAGE_BITMAPINFO) == 1064, "file layout");

// A logical palette of 256 entries.
struct PAGE_LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[256];
};

// The memory-shortage handler: given the requested size, nonzero to retry.
typedef int (*NOMEMORYHANDLER)(DWORD dwSize);

extern BITMAPFILEHEADER bfhPage;     // bfReserved1 is the clear flag
extern PAGE_BITMAPINFO bmiPage;
extern LPBYTE lpDib;                 // 660 x 460, rows bottom-up
extern LPBYTE lpDibClear;            // clear mask, print scratch
extern LPBYTE lpDibPrint;            // print work area
extern PAGE_LOGPALETTE logPal;
extern const BYTE ColorTable[226][3];  // red, green, blue

int InitPalette();
int LoadPage(LPCSTR lpszName);
int SavePage(LPCSTR lpszName);
int DrawPage(HDC hdc);
int RedrawPage();  // DrawPage straight onto the main window
void ExpandMonoRow(const BYTE* lpRow, LPBYTE lpDest, int nPixels);

int AllocPageBuffers();
void FreePageBuffers();  // and sets the three pointers to null
LPVOID AllocGlobalBlock(DWORD dwSize);
void FreeGlobalBlock(LPVOID lpBlock);
NOMEMORYHANDLER SetNoMemoryHandler(NOMEMORYHANDLER pfnHandler);
int NoMemoryPrompt(DWORD dwSize);

// Data files in the current folder, written whole or not at all: the parts
// in order, then (unless hfRest is HFILE_ERROR) the rest of hfRest from its
// position. False, with the last error set, when the old file stays as it was.
struct FILE_PART {
    const void* lpData;
    DWORD cbData;
};
BOOL SaveFileWhole(LPCSTR lpszName, const FILE_PART* lpParts, int nParts, HFILE hfRest);
void RemoveLeftoverSaves(LPCSTR lpszName);  // temporary files of saves that were cut off
BOOL IsPlainFile(HFILE hf);                 // not a folder, FIFO or device

// A page that cannot be saved is told to the grown-up once per run; cleared
// to keep quiet (once told, or while the session ends).
extern BOOL bTellSaveFailure;

// Page turning (the page list is in pagelist.h).
extern int nCurPage;
extern HBITMAP hbmTitles;

int LoadFirstPage();
LRESULT NextPage(HWND hwnd);
LRESULT PrevPage(HWND hwnd);
int DrawTitle(HDC hdc);
