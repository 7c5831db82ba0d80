#pragma once
// One library file of the loader's tests, and what loading it must give: on every system the
// same messages for the same faults.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "device/device_library.h"

namespace testing_support {

struct LoaderCase {
    const char* folder;  // under the fixtures folder
    const char* text;    // nullptr: accepted
    const char* caption;
    bool loadedAfterwards;
};

inline void PrintTo(const LoaderCase& c, std::ostream* os) {
    *os << c.folder;
}

// Loads the library through `loader` and checks the message (or its absence) and whether the
// library stays loaded; frees it again.
inline void expectLoadOutcome(platform::ModuleLoader& loader, const LoaderCase& c) {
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

}  // namespace testing_support
