// The plant's view of the panel's unit: when the plant's IT has configured a broker, what the
// panel already knows (its readings at connection, in each tick and by its own handlers) is
// published as zqctl monitor publishes it. Not one library call is added for it, and nothing
// of it is in the operator's way: it runs off the panel's thread, and its trouble goes to
// standard error.

#include <algorithm>

#include "app/zq_control_panel_dlg.h"
#include "plant/broker_url.h"
#include "plant/log_file.h"
#include "plant/unit_events.h"

namespace app {

namespace {

// A status unchanged is published again this often (ticks of 100 ms), as the monitor does.
constexpr unsigned kRepublishTicks = 100;
// A change of state that the tick reads (a head lit or dark, an error, the door, a calibration,
// the count mode) is looked for at every tick and told at once; running counts, temperatures
// and what the panel's handlers set (levels, preset times) every tenth tick: cheap for the
// tick, within a second for the plant, and a lit head's count not sent ten times a second.
constexpr unsigned kWholeLookTicks = 10;

}  // namespace

void CZQControlPanelDlg::StartPlantPublishing() {
    const auto path = plant::PlantConfigPath();
    if (!path) return;
    std::string problem;
    bool found = false;
    const auto config =
        plant::ReadPlantConfigFile(*path, "zq-control-panel-" + plant::HostName(), problem, found);
    if (!found) return;  // not configured: no network, nothing changes
    if (!config) {
        if (!problem.empty())
            plant::TellTrouble("zq-control-panel: plant monitoring: " + *path + ": " + problem +
                               "; nothing is published");
        return;
    }
    plant = std::make_unique<plant::Publisher>(plant::MqttSink(config->broker), *config,
                                               plant::TellTrouble);
}

device::UnitReading CZQControlPanelDlg::knownReading() const {
    device::UnitReading r;
    r.headWords = status.head;
    r.unitFlags = status.unitFlags;
    r.ledHours = headHours;
    r.wavelength = wavelength;
    r.calibrationHours = calibrationHours;
    r.percentLevel = percentLevel;
    r.exposureTime = exposureTime;
    r.exposureCount = exposureCount;
    r.temperature = temperature;
    r.maxTemperature = maxTemperature;
    r.minIntensity = minIntensity;
    r.irradiance = irradiance;
    r.power = power;
    r.maxIrradiance = maxIrradiance;
    r.maxPower = maxPower;
    r.countMode = countMode;
    for (int h = 0; h < res::kHeads; ++h) r.calibration[h] = calibrating[h];
    return r;
}

void CZQControlPanelDlg::PublishUnit(bool connecting) {
    if (!plant || !connected) return;
    // Most ticks find what the last one found: nothing to tell, nothing to make.
    const bool due = ++ticksSincePublished_ >= kRepublishTicks;
    const bool stateSame =
        status.head == published_.headWords && status.unitFlags == published_.unitFlags &&
        countMode == published_.countMode &&
        std::equal(calibrating.begin(), calibrating.end(), published_.calibration.begin());
    if (!connecting && !due && stateSame && ticksSincePublished_ % kWholeLookTicks != 0) return;
    const device::UnitReading now = knownReading();
    const bool changed = !(now == published_);
    if (!connecting && !changed && !due) return;
    const plant::UnitIdentity unit{deviceIndex, connectedSerial(), softwareVersion};
    if (!connecting && changed)
        for (auto& e : plant::EventsBetween(published_, now)) plant->event(unit.serial, e);
    plant->status(unit, now);
    published_ = now;
    ticksSincePublished_ = 0;
}

void CZQControlPanelDlg::PublishUnitLeft(const char* event) {
    if (!plant || !connected) return;
    plant->event(connectedSerial(), {{"event", event}});
}

}  // namespace app
