// LoadBitmapA: bitmap resources of the module. Kept apart so that code using
// no resources links without the resource table.
#include <windows.h>

#include "gdi/gdi_internal.h"

HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName) {
    // A null instance asks for the system's predefined bitmaps, which we do not have.
    if (!hInstance || !lpBitmapName) return nullptr;
    HRSRC info = FindResourceA(hInstance, lpBitmapName, RT_BITMAP);
    if (!info) return nullptr;
    HGLOBAL data = LoadResource(hInstance, info);
    const void* bytes = data ? LockResource(data) : nullptr;
    if (!bytes) return nullptr;
    return gdi::BitmapFromPackedDib(bytes, SizeofResource(hInstance, info));
}
