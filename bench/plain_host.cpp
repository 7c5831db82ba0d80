// The yardstick of zqctl's start-up: a program that does what `zqctl --unit SERIAL status`
// does at the device library (load it, scan the units, connect the one, read it, let it go)
// and nothing else: no command line, no JSON, no other library.
//   plain_host SERIAL

#include <cstdio>
#include <cstdlib>

#include "core/device/device_library.h"
#include "core/device/unit.h"
#include "platform/posix/posix_module_loader.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const long serial = std::strtol(argv[1], nullptr, 10);
    platform::posix::PosixModuleLoader loader;
    device::DeviceLibrary library;
    if (!device::LoadDeviceLibrary(library, loader, [](const std::string&, const std::string&) {}))
        return 3;
    int found = -1;
    const std::uint16_t n = library.GetNumDevicesConnected();
    for (std::uint16_t d = 0; d < n; ++d) {
        const device::Unit unit(library, d);
        if (!unit.active()) continue;
        unit.connect();
        if (unit.serial() == serial) found = d;
        unit.softwareVersion();
        unit.disconnect();
    }
    if (found < 0) return 4;
    const device::Unit unit(library, static_cast<std::uint16_t>(found));
    unit.connect();
    const device::UnitReading r = unit.read();
    unit.active();
    std::printf("%u\n", unsigned{r.unitFlags});
    unit.disconnect();
    device::FreeDeviceLibrary(library, loader);
    return 0;
}
