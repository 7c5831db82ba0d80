#pragma once
// The module loader of Windows: the library is found by the system's search order (the
// program's own folder first), its version is the file's version resource.

#include <string>
#include <vector>

#include "platform/module_loader.h"

namespace platform::windows {

class WindowsModuleLoader final : public ModuleLoader {
  public:
    WindowsModuleLoader() = default;  // the system's search order
    // Only in `folder` (for tests), the library's dependencies looked for beside it.
    explicit WindowsModuleLoader(std::string folder) : folder_(std::move(folder)) {}

    std::uint32_t versionInfoSize(const std::string& name) override;
    std::vector<std::uint8_t> versionInfo(const std::string& name, std::uint32_t size) override;
    std::span<const std::uint8_t> rootBlock(const std::vector<std::uint8_t>& info) override;
    ModuleHandle load(const std::string& name, long& error) override;
    void* symbol(ModuleHandle module, const char* name) override;
    void unload(ModuleHandle module) override;
    std::vector<std::string> candidates(const std::string& name) override;
    std::string fileOf(ModuleHandle module) override;
    std::string loadFailure() override { return loadFailure_; }

  private:
    std::wstring file(const std::string& name) const;
    std::string folder_;
    std::string loadFailure_;
};

}  // namespace platform::windows
