/*
 * Tries percent, irradiance and power in that order and returns the first whose range holds the
 * level.
 */
#include "core/rules/level_choice.h"

#include <cmath>

namespace panel {

std::optional<LevelChoice> ChooseLevel(std::uint16_t headWord, float level,
                                       const HeadLevelLimits& limits) {
    const double minimum = limits.minIntensity;
    const float v = level;
    // Percent depends only on the calibrated bit being clear: with minimum 10, the level 55.7
    // gives Percent 55.
    if (!(headWord & kCalibratedBit) && minimum <= v && v <= 100)
        return LevelChoice{IntensityMode::Percent, std::trunc(v)};
    // With minimum 10 and maxIrradiance 4.0, levels from 0.4 to 4.0 are accepted.
    if ((headWord & kIrradianceBit) && minimum * limits.maxIrradiance / 100 <= v &&
        v <= limits.maxIrradiance)
        return LevelChoice{IntensityMode::Irradiance, v};
    if ((headWord & kPowerBit) && minimum * limits.maxPower / 100 <= v && v <= limits.maxPower)
        return LevelChoice{IntensityMode::Power, v};
    return std::nullopt;
}

}  // namespace panel
