// The process entry of the Windows program: changes into the folder to play
// in, as the Linux program's entry does, and hands over to the game's
// WinMain. Defining main takes the place of the C runtime's own, which
// would call WinMain straight away.
//
// Installed, the program has its pages and music in "shipped" beside it.
// It plays in the folder it was started in when that holds the game's files
// (a copy of the game in a folder of its own); otherwise in the user's own
// folder, %LOCALAPPDATA%\Quillon, where the Start-menu shortcut starts it.
// Each start copies there the shipped files that are missing, never
// replacing one, so a child's page is kept and a deleted page comes back
// fresh.
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

namespace {

std::wstring ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L'\\'));
}

bool IsFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<std::wstring> ShippedNames(const std::wstring& shipped) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE hFind = FindFirstFileW((shipped + L"\\*").c_str(), &found);
    if (hFind == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileW(hFind, &found));
    FindClose(hFind);
    return names;
}

std::wstring CurrentFolder() {
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    std::wstring path(n, L'\0');
    n = GetCurrentDirectoryW(n, path.data());
    path.resize(n);
    return path;
}

// Whether two paths name the same folder, whatever their spelling.
bool SameFolder(const std::wstring& a, const std::wstring& b) {
    BY_HANDLE_FILE_INFORMATION ia, ib;
    auto info = [](const std::wstring& path, BY_HANDLE_FILE_INFORMATION& out) {
        HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        BOOL ok = GetFileInformationByHandle(h, &out);
        CloseHandle(h);
        return ok != FALSE;
    };
    return info(a, ia) && info(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

std::wstring UserFolder() {
    PWSTR local = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &local)))
        folder = std::wstring(local) + L"\\Quillon";
    CoTaskMemFree(local);
    return folder;
}

std::wstring Reason(DWORD error) {
    PWSTR text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   error, 0, reinterpret_cast<PWSTR>(&text), 0, nullptr);
    std::wstring reason = text ? text : L"error " + std::to_wstring(error);
    LocalFree(text);
    while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L'.'))
        reason.pop_back();
    return reason;
}

// Copies from to the new file to, which must not exist: the copy is made
// under a name of its own in the same folder and then moved to its name,
// which fails when a file of that name appeared meanwhile; so a half-made
// copy never bears the name and a page is never replaced. The shipped files
// are read-only; the copy is the child's to colour.
bool CopyNew(const std::wstring& from, const std::wstring& folder, const std::wstring& name, std::wstring& why) {
    const std::wstring to = folder + L"\\" + name;
    wchar_t temp[MAX_PATH];
    if (!GetTempFileNameW(folder.c_str(), L"qsd", 0, temp)) {
        why = L"cannot write in " + folder + L": " + Reason(GetLastError());
        return false;
    }
    bool ok = CopyFileW(from.c_str(), temp, FALSE) && SetFileAttributesW(temp, FILE_ATTRIBUTE_NORMAL) &&
              (MoveFileExW(temp, to.c_str(), MOVEFILE_WRITE_THROUGH) || Exists(to));
    DWORD error = GetLastError();
    DeleteFileW(temp);
    if (!ok) why = L"cannot write " + to + L": " + Reason(error);
    return ok;
}

bool Seed(const std::wstring& shipped, const std::vector<std::wstring>& names, const std::wstring& user,
          std::wstring& why) {
    if (!CreateDirectoryW(user.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        why = L"cannot make the folder " + user + L": " + Reason(GetLastError());
        return false;
    }
    for (const std::wstring& name : names)
        if (!Exists(user + L"\\" + name) && !CopyNew(shipped + L"\\" + name, user, name, why)) return false;
    return true;
}

bool HoldsAny(const std::wstring& folder, const std::vector<std::wstring>& names) {
    for (const std::wstring& name : names)
        if (Exists(folder + L"\\" + name)) return true;
    return false;
}

// False, with why, when the pages cannot be kept: the game then plays the
// shipped files, which it cannot write over.
bool EnterPlayFolder(std::wstring& why) {
    const std::wstring shipped = ProgramFolder() + L"\\shipped";
    if (!IsFolder(shipped)) return true;  // not installed: the files are where it was started
    const std::vector<std::wstring> names = ShippedNames(shipped);
    const std::wstring here = CurrentFolder();
    const std::wstring user = UserFolder();
    if (!SameFolder(here, shipped) && !SameFolder(here, user) && HoldsAny(here, names))
        return true;

    if (user.empty()) {
        why = L"there is no folder for the programs' data";
    } else if (Seed(shipped, names, user, why)) {
        if (SetCurrentDirectoryW(user.c_str())) return true;
        why = L"cannot open the folder " + user + L": " + Reason(GetLastError());
    }
    if (!SetCurrentDirectoryW(shipped.c_str())) why += L"; nor " + shipped + L": " + Reason(GetLastError());
    return false;
}

}  // namespace

int main() {
    std::wstring why;
    if (!EnterPlayFolder(why)) {
        std::wstring text = L"Quillon cannot keep the pages in its folder: " + why +
                            L".\n\nThe child can colour, but the pages will not be kept.";
        MessageBoxW(nullptr, text.c_str(), L"Quillon", MB_OK | MB_ICONEXCLAMATION);
    }
    // The window is shown as the shortcut asks (normal, maximised); the game
    // takes nothing from its command line.
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    int nCmdShow = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
    return WinMain(GetModuleHandleW(nullptr), nullptr, const_cast<LPSTR>(""), nCmdShow);
}
