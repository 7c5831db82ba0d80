// Custom actions of the installer that put the program's folder on the system's PATH (zqctl
// from any prompt) and take it off again on uninstall. Other entries are kept as they are.

// clang-format off
#include <windows.h>
#include <msi.h>
#include <msiquery.h>
// clang-format on

#include <string>
#include <vector>

#include "msi_property.h"

namespace {

// The machine-wide environment key whose Path value holds the system PATH.
constexpr wchar_t kEnvironment[] =
    L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// Trailing separators are stripped so that, for example, "C:\App\" and "C:\App" compare as the
// same folder.
std::wstring withoutSlash(std::wstring folder) {
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    return folder;
}

bool sameFolder(const std::wstring& a, const std::wstring& b) {
    // An ordinal comparison with case ignored (TRUE), so "c:\app" matches "C:\App\".
    return CompareStringOrdinal(withoutSlash(a).c_str(), -1, withoutSlash(b).c_str(), -1, TRUE) ==
           CSTR_EQUAL;
}

// Adds (`add`) or removes the folder named in CustomActionData.
UINT changePath(MSIHANDLE install, bool add) {
    const std::wstring folder = withoutSlash(MsiProperty(install, L"CustomActionData"));
    if (folder.empty()) return ERROR_SUCCESS;
    HKEY key = nullptr;
    // If the key cannot be opened, adding fails the installation, but removing reports success so
    // that an uninstall is never blocked.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEnvironment, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) !=
        ERROR_SUCCESS)
        return add ? ERROR_INSTALL_FAILURE : ERROR_SUCCESS;
    DWORD type = REG_EXPAND_SZ, bytes = 0;
    std::wstring path;
    // The first query only gets the size. One extra character is kept in case the stored value has
    // no terminator, and the string is then cut at the first null.
    if (RegQueryValueExW(key, L"Path", nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS && bytes) {
        path.resize(bytes / sizeof(wchar_t) + 1);
        RegQueryValueExW(key, L"Path", nullptr, &type, reinterpret_cast<BYTE*>(path.data()),
                         &bytes);
        path.resize(wcsnlen(path.c_str(), path.size()));
    }
    std::vector<std::wstring> entries;
    bool present = false;
    // The loop runs while start <= size so the entry after the last ';' is read. Empty entries are
    // dropped, so "A;;B;" is written back as "A;B".
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find(L';', start), path.size());
        const std::wstring entry = path.substr(start, end - start);
        start = end + 1;
        if (entry.empty()) continue;
        if (sameFolder(entry, folder)) {
            present = true;
            if (!add) continue;
        }
        entries.push_back(entry);
    }
    if (add && !present) entries.push_back(folder);
    UINT result = ERROR_SUCCESS;
    // The value is rewritten only when something changes: adding when the folder is absent, or
    // removing when it is present.
    if (add != present) {
        std::wstring joined;
        for (const auto& entry : entries) joined += (joined.empty() ? L"" : L";") + entry;
        // A REG_SZ value stays REG_SZ and any other type is written as REG_EXPAND_SZ. A failed
        // write fails only an install, not a removal.
        if (RegSetValueExW(key, L"Path", 0, type == REG_SZ ? REG_SZ : REG_EXPAND_SZ,
                           reinterpret_cast<const BYTE*>(joined.c_str()),
                           DWORD((joined.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS &&
            add)
            result = ERROR_INSTALL_FAILURE;
        DWORD_PTR ignored = 0;
        // The broadcast tells running programs that the environment changed. SMTO_ABORTIFHUNG and
        // the 1000 ms timeout keep a hung window from stalling the action.
        SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                            reinterpret_cast<LPARAM>(L"Environment"), SMTO_ABORTIFHUNG, 1000,
                            &ignored);
    }
    RegCloseKey(key);
    return result;
}

}  // namespace

extern "C" __declspec(dllexport) UINT __stdcall AddFolderToSystemPath(MSIHANDLE install) {
    return changePath(install, true);
}

extern "C" __declspec(dllexport) UINT __stdcall RemoveFolderFromSystemPath(MSIHANDLE install) {
    return changePath(install, false);
}
