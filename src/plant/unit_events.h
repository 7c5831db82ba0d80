#pragma once
// What happened to a unit between two readings, told as events: a head error raised, a
// calibration finished, the door locked or unlocked, an exposure started or ended.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/device/unit.h"

namespace plant {

// Now, as an event's time: "2026-12-13T00:08:28Z".
std::string UtcNow();

// An event as it is published: {"serial":..., "time":..., then the event's own fields}.
std::string EventPayload(std::uint16_t serial, const nlohmann::ordered_json& event);

std::vector<nlohmann::ordered_json> EventsBetween(const device::UnitReading& before,
                                                  const device::UnitReading& now);

}  // namespace plant
