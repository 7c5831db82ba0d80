#include "zqctl/unit_watch.h"

#include <algorithm>

#include "core/device/status_word.h"

namespace zqctl {

namespace {

bool anyLit(const device::PerHead<std::uint16_t>& words) {
    return std::any_of(words.begin(), words.end(),
                       [](std::uint16_t w) { return (w & device::kLedOn) != 0; });
}

}  // namespace

bool UnitWatch::next(const device::Unit& unit, bool slowDue) {
    if (!unit.active()) return false;
    device::UnitReading r = reading_;
    using device::Read;
    r.note(Read::UnitStatus, unit.getUnitStatus(r.headWords, r.unitFlags));
    // A call that failed may mean the unit went meanwhile: nothing of this reading is trusted.
    if (r.failed(Read::UnitStatus) && !unit.active()) return false;
    if (++readings_ % kTemperatureEvery == 0)
        r.note(Read::Temperatures, unit.getTemperatures(r.temperature));
    if (anyLit(r.headWords) || anyLit(reading_.headWords))
        r.note(Read::ExposureCount, unit.getExposureCounts(r.exposureCount));
    // The calibration state at every reading: a calibration another program started shows
    // nowhere else, and its end is an event.
    r.note(Read::Calibration, unit.getCalibration(r.calibration));
    if (slowDue) {
        r.note(Read::PercentageLevel, unit.getPercentLevels(r.percentLevel));
        r.note(Read::Power, unit.getPower(r.power));
        r.note(Read::Irradiance, unit.getIrradiance(r.irradiance));
        r.note(Read::ExposureTimes, unit.getExposureTimes(r.exposureTime));
        r.note(Read::CountMode, unit.getCountMode(r.countMode));
        r.note(Read::CalibrationTime, unit.getCalibrationHours(r.calibrationHours));
    }
    reading_ = r;
    return true;
}

}  // namespace zqctl
