// DirectDraw, only as far as switching the display mode.
#pragma once

#include <windows.h>

#define DD_OK S_OK
#define DDERR_GENERIC E_FAIL
// Win32 error 87 (0x57), ERROR_INVALID_PARAMETER, in HRESULT form.
#define DDERR_INVALIDPARAMS ((HRESULT)0x80070057L)
// 225 is 0xE1, giving 0x887600E1; the top bit makes it negative as an HRESULT, so FAILED holds.
#define DDERR_NOEXCLUSIVEMODE ((HRESULT)(0x88760000L + 225))
#define DDERR_UNSUPPORTEDMODE ((HRESULT)(0x88760000L + 590))
#define DDSCL_FULLSCREEN 0x00000001L
#define DDSCL_NORMAL 0x00000008L
#define DDSCL_EXCLUSIVE 0x00000010L

struct IDirectDraw {
    virtual ULONG Release() = 0;
    virtual HRESULT RestoreDisplayMode() = 0;
    virtual HRESULT SetCooperativeLevel(HWND hWnd, DWORD dwFlags) = 0;
    virtual HRESULT SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP) = 0;

protected:
    // Protected, so that a caller cannot delete the object through this interface and has to use
    // Release.
    virtual ~IDirectDraw() = default;
};
typedef IDirectDraw* LPDIRECTDRAW;
struct IUnknown;
typedef struct _GUID GUID;

HRESULT WINAPI DirectDrawCreate(GUID* lpGUID, LPDIRECTDRAW* lplpDD, IUnknown* pUnkOuter);
