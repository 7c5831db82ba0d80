/*
 * Loads and inspects libraries through the system: either by its search order or only from one
 * given folder. versionInfoSize, versionInfo and rootBlock are used in that order: the size sizes
 * the buffer, and rootBlock's span points into that buffer. load clears loadFailure_ each time. On
 * failure it names the first candidate file that exists with the system's message, since a missing
 * file and a missing dependency give the same code. candidates rebuilds the search order for that
 * purpose, with duplicates removed.
 */
#include "platform/windows/windows_module_loader.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/windows/wide_text.h"

namespace platform::windows {

namespace {

// The system's text for an error code, on one line.
std::string systemMessage(long error) {
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // through `buffer`, which LocalFree releases.
    wchar_t* buffer = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = n && buffer ? utf8(std::wstring(buffer, n)) : std::string();
    if (buffer) ::LocalFree(buffer);
    // System messages end in a line break and sometimes spaces, which are trimmed to keep one
    // line.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text.empty() ? "the system gave no reason" : text;
}

}  // namespace

std::wstring WindowsModuleLoader::file(const std::string& name) const {
    // An empty folder leaves the bare name, so the system's own search applies.
    return folder_.empty() ? wide(name) : wide(folder_ + "\\" + name);
}

std::uint32_t WindowsModuleLoader::versionInfoSize(const std::string& name) {
    DWORD ignored = 0;
    return ::GetFileVersionInfoSizeW(file(name).c_str(), &ignored);
}

std::vector<std::uint8_t> WindowsModuleLoader::versionInfo(const std::string& name,
                                                           std::uint32_t size) {
    std::vector<std::uint8_t> info(size);
    // Size 0 or a failed read gives an empty vector, which rootBlock treats as no version.
    if (size == 0 || !::GetFileVersionInfoW(file(name).c_str(), 0, size, info.data())) return {};
    return info;
}

std::span<const std::uint8_t> WindowsModuleLoader::rootBlock(
    const std::vector<std::uint8_t>& info) {
    if (info.empty()) return {};
    void* block = nullptr;
    UINT length = 0;
    // The root query "\\" yields the fixed version block; the span points into `info`, so it is
    // valid only while that vector is unchanged.
    if (!::VerQueryValueW(info.data(), L"\\", &block, &length) || !block) return {};
    return {static_cast<const std::uint8_t*>(block), length};
}

ModuleHandle WindowsModuleLoader::load(const std::string& name, long& error) {
    // With a folder, LOAD_WITH_ALTERED_SEARCH_PATH makes the system look for the library's
    // dependencies from the library's own folder.
    HMODULE module = folder_.empty() ? ::LoadLibraryW(file(name).c_str())
                                     : ::LoadLibraryExW(file(name).c_str(), nullptr,
                                                        LOAD_WITH_ALTERED_SEARCH_PATH);
    // Cleared on every call, so it describes only the last load; it stays empty on success, or
    // when no candidate file exists.
    loadFailure_.clear();
    if (!module) {
        error = static_cast<long>(::GetLastError());
        // The file the system would have taken, when one exists: a missing file reads the
        // same code as a missing dependency of a file that is there.
        for (const std::string& candidate : candidates(name))
            if (::GetFileAttributesW(wide(candidate).c_str()) != INVALID_FILE_ATTRIBUTES) {
                // For example "D:\lib\a.dll: <system text> (error <code>)".
                loadFailure_ = candidate + ": " + systemMessage(error) + " (error " +
                               std::to_string(error) + ")";
                break;
            }
    }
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
    // With a folder, only the file in it is a candidate.
    if (!folder_.empty()) return {folder_ + "\\" + name};
    // The system's order for a desktop program: its own folder, the system folders, the
    // current folder, then PATH.
    std::vector<std::string> folders;
    wchar_t buffer[MAX_PATH];
    // A result equal to MAX_PATH means a truncated name, so that folder is skipped; the same test
    // guards each folder below.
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
        // Keeps the first occurrence, so order is preserved; a current folder equal to the
        // program's folder appears once, but differing letter case counts as distinct.
        if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    }
    return files;
}

std::string WindowsModuleLoader::fileOf(ModuleHandle module) {
    if (!module) return {};  // GetModuleFileName would name the program instead
    // 32768 wide characters is the longest extended path; a result equal to the buffer size means
    // truncation.
    std::wstring buffer(32768, L'\0');
    const DWORD n = ::GetModuleFileNameW(static_cast<HMODULE>(module), buffer.data(),
                                         static_cast<DWORD>(buffer.size()));
    if (n == 0 || n >= buffer.size()) return {};
    buffer.resize(n);
    return utf8(buffer);
}

}  // namespace platform::windows
