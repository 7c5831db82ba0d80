#pragma once
// What a level typed for a head sets on the unit: in percent where the head is not
// calibrated (from its minimum intensity to 100), else in the unit the head is calibrated in
// (from the minimum's share of the head's maximum to the maximum).

#include <cstdint>
#include <optional>

#include "core/rules/intensity_mode.h"

namespace panel {

struct HeadLevelLimits {
    std::uint8_t minIntensity = 0;  // percent
    float maxIrradiance = 0;        // W/cm²
    float maxPower = 0;             // W
};

struct LevelChoice {
    IntensityMode mode;
    float value;  // Percent: the whole percent, truncated
};

// Nothing when `level` lies outside the head's range in its mode.
std::optional<LevelChoice> ChooseLevel(std::uint16_t headWord, float level,
                                       const HeadLevelLimits& limits);

}  // namespace panel
