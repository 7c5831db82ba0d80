#pragma once
// zqctl monitor: watches the units attached to this PC and publishes their status and events
// to the plant's MQTT broker. Read-only toward the units: nothing from the network reaches
// them. Every library call is made from the calling thread, one at a time.

#include <atomic>
#include <ostream>
#include <string>

#include "core/device/device_library.h"
#include "plant/mqtt_link.h"

namespace zqctl {

using plant::BrokerOptions;

struct MonitorOptions {
    BrokerOptions broker;
    std::string prefix = "zq700";
    unsigned intervalMs = 1000;    // each unit's status read this often
    unsigned rescanMs = 5000;      // units that come and go are looked for this often
    unsigned republishMs = 10000;  // a status unchanged is published again after this long
};

// Until `stop` is set; the exit status (kOk, or kBroker when the broker cannot be used at
// start).
int RunMonitor(const device::DeviceLibrary& library, const MonitorOptions& options,
               std::ostream& err, const std::atomic<bool>& stop);

}  // namespace zqctl
