#include "platform/windows/windows_module_loader.h"

#include <windows.h>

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

}  // namespace platform::windows
