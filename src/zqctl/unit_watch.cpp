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
    const auto read = [&r](device::Read which, bool answered) {
        const std::uint32_t bit = 1u << static_cast<unsigned>(which);
        r.failedReads = answered ? r.failedReads & ~bit : r.failedReads | bit;
    };
    using device::Read;
    read(Read::UnitStatus, unit.getUnitStatus(r.headWords, r.unitFlags));
    // A call that failed may mean the unit went meanwhile: nothing of this reading is trusted.
    if (r.failed(Read::UnitStatus) && !unit.active()) return false;
    if (++readings_ % kTemperatureEvery == 0)
        read(Read::Temperatures, unit.getTemperatures(r.temperature));
    if (anyLit(r.headWords) || anyLit(reading_.headWords))
        read(Read::ExposureCount, unit.getExposureCounts(r.exposureCount));
    // The calibration state at every reading: a calibration another program started shows
    // nowhere else, and its end is an event.
    read(Read::Calibration, unit.getCalibration(r.calibration));
    if (slowDue) {
        read(Read::PercentageLevel, unit.getPercentLevels(r.percentLevel));
        read(Read::Power, unit.getPower(r.power));
        read(Read::Irradiance, unit.getIrradiance(r.irradiance));
        read(Read::ExposureTimes, unit.getExposureTimes(r.exposureTime));
        read(Read::CountMode, unit.getCountMode(r.countMode));
        read(Read::CalibrationTime, unit.getCalibrationHours(r.calibrationHours));
    }
    reading_ = r;
    return true;
}

}  // namespace zqctl
