#pragma once
// What a unit keeps between programs, as a real unit keeps it when a program ends: the
// levels, exposure times and count mode, the PLC settings, its clock and its Rampline rows.
// Held per serial number in a text of its own (YAML); the scenario still defines the units.

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "sim/model/unit.h"

namespace sim {

struct KeptState {
    std::array<std::uint16_t, kHeads> percent{};
    std::array<float, kHeads> irradiance{}, power{};
    std::array<std::uint16_t, kHeads> exposureTime{};
    std::uint8_t countMode = 0;
    std::uint8_t plcLogic = 0;
    std::int16_t plcDelay = 0;
    std::uint8_t headAssociation = 0;
    std::int64_t clockSetBy = 0;
    std::array<RamplineRow, kRamplineRows> rows{};
};

KeptState keptStateOf(const Unit& unit);
// Through the unit's own setters: a value the unit refuses is not taken.
void restoreKeptState(Unit& unit, const KeptState& state);

using KeptStates = std::map<std::uint16_t, KeptState>;  // by serial
std::string keptStatesText(const KeptStates& states);
// Nothing from a text that is not one of ours: the units start as the scenario has them.
KeptStates parseKeptStates(const std::string& text);

}  // namespace sim
