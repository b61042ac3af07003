// Looking up the resources built into the program (the table in
// kernel/resources.h). A resource's handle, and the handle of its loaded
// data, is kFirstResource plus its index in the table.

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "kernel/resources.h"

namespace {

constexpr uintptr_t kFirstResource = 0x8000;

bool IsProgramModule(HMODULE h) { return !h || h == GetModuleHandleA(nullptr); }

// A resource name or type as the caller gives it: an ordinal (MAKEINTRESOURCE
// or the "#123" string form) or a name, compared without regard to case.
struct Key {
    unsigned id = 0;
    const char* name = nullptr;
};

Key KeyOf(LPCSTR s) {
    if (IS_INTRESOURCE(s)) return {static_cast<unsigned>(reinterpret_cast<uintptr_t>(s)), nullptr};
    if (s[0] == '#' && s[1]) {
        unsigned long id = 0;
        const char* p = s + 1;
        while (*p >= '0' && *p <= '9' && id <= 0xFFFF) id = id * 10 + static_cast<unsigned>(*p++ - '0');
        if (!*p && id <= 0xFFFF) return {static_cast<unsigned>(id), nullptr};
    }
    return {0, s};
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool Matches(const Key& key, const char* entryName, unsigned entryId) {
    if (!key.name) return !entryName && entryId == key.id;
    if (!entryName) return false;
    const char* a = key.name;
    const char* b = entryName;
    for (; *a && *b; ++a, ++b)
        if (Upper(*a) != Upper(*b)) return false;
    return !*a && !*b;
}

const plat::ResourceEntry* EntryOf(const void* handle) {
    uintptr_t v = reinterpret_cast<uintptr_t>(handle);
    if (v < kFirstResource || v - kFirstResource >= plat::kResourceCount) return nullptr;
    return &plat::kResources[v - kFirstResource];
}

}  // namespace

HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
    if (!IsProgramModule(hModule) || !lpName || !lpType) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    Key name = KeyOf(lpName), type = KeyOf(lpType);
    bool typeFound = false;
    for (unsigned i = 0; i < plat::kResourceCount; ++i) {
        const plat::ResourceEntry& e = plat::kResources[i];
        if (!Matches(type, e.typeName, e.typeId)) continue;
        typeFound = true;
        if (Matches(name, e.name, e.nameId)) return reinterpret_cast<HRSRC>(kFirstResource + i);
    }
    SetLastError(typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
    if (!IsProgramModule(hModule) || !EntryOf(hResInfo)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return hResInfo;  // the data is in the program image already
}

LPVOID WINAPI LockResource(HGLOBAL hResData) {
    const plat::ResourceEntry* e = EntryOf(hResData);
    return e ? const_cast<unsigned char*>(e->data) : nullptr;
}

DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
    const plat::ResourceEntry* e = IsProgramModule(hModule) ? EntryOf(hResInfo) : nullptr;
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return e->size;
}

int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
    const plat::ResourceEntry* e = EntryOf(FindResourceA(hInstance, MAKEINTRESOURCEA(uID), RT_STRING));
    if (!e || !lpBuffer || cchBufferMax < 0) return 0;
    const char* text = reinterpret_cast<const char*>(e->data);
    if (cchBufferMax == 0) {
        // As documented: the buffer receives a read-only pointer to the text
        // itself, which has no terminating zero; the result is its length.
        std::memcpy(lpBuffer, &text, sizeof text);
        return static_cast<int>(e->size);
    }
    int n = std::min(static_cast<int>(e->size), cchBufferMax - 1);
    std::memcpy(lpBuffer, text, static_cast<size_t>(n));
    lpBuffer[n] = '\0';
    return n;
}
