// The Windows module loader on real DLLs: versions from their version resources, and the
// system's own error codes for a library that cannot be loaded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/device/device_library.h"
#include "platform/windows/windows_module_loader.h"
#include "unit/loader_case.h"

namespace {

using testing_support::LoaderCase;

const LoaderCase kFiles[] = {
    {"v1_0", nullptr, nullptr, true},
    {"v7_0", nullptr, nullptr, true},
    {"v0_9", "Incompatible DLL Version!", "ZQ700Comm.DLL Module load failure", true,
     "v0_9\\ZQ700Comm.dll, version 0.9.0.0 is below 1"},
    {"empty", "Unable to obtain DLL version information!", "Quarrolume.DLL Module load failure",
     false},
    {"no_version", "Unable to obtain DLL version information!",
     "Quarrolume.DLL Module load failure", false},
    {"missing_export", "Unable to load all DLL functions!", "ZQ700Comm.DLL Module load failure",
     true},
    // The file found is named with the system's reason, not listed among files "tried".
    {"needs_missing_library", "DLL Module not Found!", "ZQComm.DLL Module load failure", false,
     "needs_missing_library\\ZQ700Comm.dll: "},
    {"other_machine", "DLL Module not Loaded! Error Code: 193", "ZQComm.DLL Module load failure",
     false, "(error 193)"},
};

class WindowsLibraryFile : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(WindowsLibraryFile, LoadsOrFailsWithTheRightMessage) {
    const LoaderCase& c = GetParam();
    platform::windows::WindowsModuleLoader loader(std::string(ZQ_FIXTURE_DIR) + "/" + c.folder);
    expectLoadOutcome(loader, c);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WindowsLibraryFile, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.folder); });

}  // namespace
