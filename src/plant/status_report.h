#pragma once
// A unit's reading told to scripts (JSON, schema 1) and to people (lines of text).

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "core/device/unit.h"
#include "core/rules/intensity_mode.h"

namespace plant {

inline constexpr int kStatusSchema = 1;

struct UnitIdentity {
    std::uint16_t device = 0;
    std::uint16_t serial = 0;
    std::uint16_t softwareVersion = 0;
};

nlohmann::ordered_json StatusJson(const UnitIdentity& unit, const device::UnitReading& reading);
std::string StatusText(const UnitIdentity& unit, const device::UnitReading& reading);

// A head's level in its mode's unit: "75%", "1.250 W/cm2", "0.600 W".
std::string LevelText(panel::IntensityMode mode, std::uint16_t percent, float irradiance,
                      float power);

}  // namespace plant
