#pragma once
// One library file of the loader's tests, and what loading it must give: on every system the
// same messages for the same faults.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/device/device_library.h"

namespace testing_support {

struct LoaderCase {
    const char* folder;  // under the fixtures folder
    const char* text;    // nullptr: accepted
    const char* caption;
    bool loadedAfterwards;
    // What the start-up line says beyond the message: the loader's reason, the version found.
    const char* lineAlsoSays = nullptr;
};

inline void PrintTo(const LoaderCase& c, std::ostream* os) {
    *os << c.folder;
}

// Loads the library through `loader` and checks the message (or its absence), the start-up
// line, and whether the library stays loaded; frees it again.
inline void expectLoadOutcome(platform::ModuleLoader& loader, const LoaderCase& c) {
    device::DeviceLibrary library;
    std::vector<std::pair<std::string, std::string>> shown;
    std::vector<std::string> noted;
    const bool ok = device::LoadDeviceLibrary(
        library, loader,
        [&](const std::string& t, const std::string& cap) { shown.emplace_back(t, cap); },
        [&](const std::string& line) { noted.push_back(line); });
    ASSERT_EQ(noted.size(), 1u);
    // The file loaded, or the files tried, are in the fixture's folder.
    EXPECT_NE(noted[0].find(std::string(c.folder)), std::string::npos) << noted[0];
    if (!c.text) {
        // The accepted fixtures are version N.0 in folder "vN_0".
        const std::string version = std::string(1, c.folder[1]) + ".0.0.0";
        EXPECT_EQ(noted[0].rfind("device library ", 0), 0u) << noted[0];
        EXPECT_EQ(noted[0].substr(noted[0].size() - version.size()), version) << noted[0];
    } else {
        EXPECT_EQ(noted[0].rfind(std::string("device library not loaded (") + c.text + ")", 0), 0u)
            << noted[0];
    }
    if (c.lineAlsoSays) {
        EXPECT_NE(noted[0].find(c.lineAlsoSays), std::string::npos) << noted[0];
    }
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
