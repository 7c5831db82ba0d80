// The Windows module loader on real DLLs: versions from their version resources, and the
// system's own error codes for a library that cannot be loaded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/device_library.h"
#include "platform/windows/windows_module_loader.h"

namespace {

struct FileCase {
    const char* folder;  // under the fixtures folder
    const char* text;    // nullptr: accepted
    const char* caption;
    bool loadedAfterwards;
};

const FileCase kFiles[] = {
    {"v1_0", nullptr, nullptr, true},
    {"v7_0", nullptr, nullptr, true},
    {"v0_9", "Incompatible DLL Version!", "ZQ700Comm.DLL Module load failure", true},
    {"empty", "Unable to obtain DLL version information!", "Quarrolume.DLL Module load failure",
     false},
    {"no_version", "Unable to obtain DLL version information!",
     "Quarrolume.DLL Module load failure", false},
    {"missing_export", "Unable to load all DLL functions!", "ZQ700Comm.DLL Module load failure",
     true},
    {"needs_missing_library", "DLL Module not Found!", "ZQComm.DLL Module load failure", false},
    {"other_machine", "DLL Module not Loaded! Error Code: 193", "ZQComm.DLL Module load failure",
     false},
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.folder;
}

class WindowsLibraryFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(WindowsLibraryFile, LoadsOrFailsWithTheRightMessage) {
    const FileCase& c = GetParam();
    platform::windows::WindowsModuleLoader loader(std::string(ZQ_FIXTURE_DIR) + "/" + c.folder);
    device::DeviceLibrary library;
    std::vector<std::pair<std::string, std::string>> shown;
    const bool ok = device::LoadDeviceLibrary(
        library, loader,
        [&](const std::string& t, const std::string& cap) { shown.emplace_back(t, cap); });
    if (!c.text) {
        EXPECT_TRUE(ok);
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(library.GetNumDevicesConnected(), 0);
    } else {
        EXPECT_FALSE(ok);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].first, c.text);
        EXPECT_EQ(shown[0].second, c.caption);
    }
    EXPECT_EQ(library.module != nullptr, c.loadedAfterwards);
    device::FreeDeviceLibrary(library, loader);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WindowsLibraryFile, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.folder); });

}  // namespace
