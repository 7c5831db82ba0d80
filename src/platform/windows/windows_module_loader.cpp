#include "platform/windows/windows_module_loader.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "platform/windows/wide_text.h"

namespace platform::windows {

std::wstring WindowsModuleLoader::file(const std::string& name) const {
    return folder_.empty() ? wide(name) : wide(folder_ + "\\" + name);
}

std::uint32_t WindowsModuleLoader::versionInfoSize(const std::string& name) {
    DWORD ignored = 0;
    return ::GetFileVersionInfoSizeW(file(name).c_str(), &ignored);
}

std::vector<std::uint8_t> WindowsModuleLoader::versionInfo(const std::string& name,
                                                           std::uint32_t size) {
    std::vector<std::uint8_t> info(size);
    if (size == 0 || !::GetFileVersionInfoW(file(name).c_str(), 0, size, info.data())) return {};
    return info;
}

std::span<const std::uint8_t> WindowsModuleLoader::rootBlock(
    const std::vector<std::uint8_t>& info) {
    if (info.empty()) return {};
    void* block = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(info.data(), L"\\", &block, &length) || !block) return {};
    return {static_cast<const std::uint8_t*>(block), length};
}

ModuleHandle WindowsModuleLoader::load(const std::string& name, long& error) {
    HMODULE module = folder_.empty() ? ::LoadLibraryW(file(name).c_str())
                                     : ::LoadLibraryExW(file(name).c_str(), nullptr,
                                                        LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) error = static_cast<long>(::GetLastError());
    return reinterpret_cast<ModuleHandle>(module);
}

void* WindowsModuleLoader::symbol(ModuleHandle module, const char* name) {
    if (!module) return nullptr;
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name));
}

void WindowsModuleLoader::unload(ModuleHandle module) {
    if (module) ::FreeLibrary(static_cast<HMODULE>(module));
}

std::vector<std::string> WindowsModuleLoader::candidates(const std::string& name) {
    if (!folder_.empty()) return {folder_ + "\\" + name};
    // The system's order for a desktop program: its own folder, the system folders, the
    // current folder, then PATH.
    std::vector<std::string> folders;
    wchar_t buffer[MAX_PATH];
    if (DWORD n = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH); n > 0 && n < MAX_PATH) {
        std::string own = utf8(std::wstring(buffer, n));
        folders.push_back(own.substr(0, own.find_last_of("\\/")));
    }
    if (UINT n = ::GetSystemDirectoryW(buffer, MAX_PATH); n > 0 && n < MAX_PATH)
        folders.push_back(utf8(std::wstring(buffer, n)));
    if (UINT n = ::GetWindowsDirectoryW(buffer, MAX_PATH); n > 0 && n < MAX_PATH)
        folders.push_back(utf8(std::wstring(buffer, n)));
    if (DWORD n = ::GetCurrentDirectoryW(MAX_PATH, buffer); n > 0 && n < MAX_PATH)
        folders.push_back(utf8(std::wstring(buffer, n)));
    if (const wchar_t* path = ::_wgetenv(L"PATH"))
        for (std::string& folder : searchPathFolders(utf8(path), ';'))
            folders.push_back(std::move(folder));
    std::vector<std::string> files;
    for (const auto& folder : folders) {
        std::string file = folder + "\\" + name;
        if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    }
    return files;
}

std::string WindowsModuleLoader::fileOf(ModuleHandle module) {
    if (!module) return {};  // GetModuleFileName would name the program instead
    std::wstring buffer(32768, L'\0');
    const DWORD n = ::GetModuleFileNameW(static_cast<HMODULE>(module), buffer.data(),
                                         static_cast<DWORD>(buffer.size()));
    if (n == 0 || n >= buffer.size()) return {};
    buffer.resize(n);
    return utf8(buffer);
}

}  // namespace platform::windows
