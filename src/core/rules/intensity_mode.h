#pragma once
// A head's intensity unit, derived afresh from its status word at every use.

#include <cstdint>

#include "core/device/status_word.h"

namespace panel {

enum class IntensityMode { Percent, Irradiance, Power };

using device::kCalibratedBit;
using device::kIrradianceBit;
using device::kPowerBit;

inline IntensityMode intensityMode(std::uint16_t headStatus) {
    if (headStatus & kIrradianceBit) return IntensityMode::Irradiance;
    if (headStatus & kPowerBit) return IntensityMode::Power;
    return IntensityMode::Percent;
}

// Slider position (0 top = 100 %, 100 bottom = 0 %) of a level that is a share of `maximum`.
// A maximum of 0 or one that is not a finite number gives the bottom.
int sliderPosition(float level, float maximum);

}  // namespace panel
