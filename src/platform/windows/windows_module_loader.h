#pragma once
// The module loader of Windows: the library is found by the system's search order (the
// program's own folder first), its version is the file's version resource.

#include "platform/module_loader.h"

namespace platform::windows {

class WindowsModuleLoader final : public ModuleLoader {
  public:
    std::uint32_t versionInfoSize(const std::string& name) override;
    std::vector<std::uint8_t> versionInfo(const std::string& name, std::uint32_t size) override;
    std::span<const std::uint8_t> rootBlock(const std::vector<std::uint8_t>& info) override;
    ModuleHandle load(const std::string& name, long& error) override;
    void* symbol(ModuleHandle module, const char* name) override;
    void unload(ModuleHandle module) override;
};

}  // namespace platform::windows
