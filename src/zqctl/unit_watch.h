#pragma once
// How the monitor reads one unit, near the panel's cost: each reading makes the calls of the
// panel's quiet tick (whether the unit is there, its status words) and the calibration state
// (a calibration another program started shows nowhere else); the running counts only while
// a head is lit, the temperatures every tenth reading; and the values the panel reads at
// connection (levels, preset times, count mode, calibration hours) again at a slow period,
// so that a change made at the unit or by another program reaches the broker within it.

#include <cstdint>

#include "core/device/unit.h"

namespace zqctl {

inline constexpr unsigned kTemperatureEvery = 10;  // readings

class UnitWatch {
  public:
    // The first reading: everything, as the panel reads it at connection.
    explicit UnitWatch(const device::Unit& unit) : reading_(unit.read()) {}

    // One reading into the last; false when the unit is not there any more (the reading is
    // then the last one, nothing of the new one trusted). `slowDue`: the slow reads too.
    bool next(const device::Unit& unit, bool slowDue);

    const device::UnitReading& reading() const { return reading_; }

  private:
    device::UnitReading reading_;
    unsigned readings_ = 0;
};

}  // namespace zqctl
