#pragma once
// What a unit keeps between programs, as a real unit keeps it when a program ends: the
// levels, exposure times and count mode, the PLC settings, its clock and its Rampline rows.
// Held per serial number, one unit a line of a text of its own (YAML: a reader may take the
// whole of it), so that a program reads and rewrites only the lines of its own units and
// its cost does not grow with the units other programs have run. The scenario still defines
// the units.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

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
    bool operator==(const KeptState&) const = default;
};

KeptState keptStateOf(const Unit& unit);
// Through the unit's own setters: a value the unit refuses is not taken.
void restoreKeptState(Unit& unit, const KeptState& state);

// How far a unit's clock may have been set from where it started: a century either way.
inline constexpr std::int64_t kFarthestClockSetBy = 100LL * 366 * 24 * 3600;
// What is forgotten: units no program has held for this long, and all beyond the most
// recently held ones.
inline constexpr std::int64_t kForgottenAfterSeconds = 90LL * 24 * 3600;
inline constexpr std::size_t kMostKeptUnits = 256;

// The units' lines, each kept as read until its unit changes. `seen` is when a program last
// held the unit (seconds since the epoch).
class KeptStates {
  public:
    // Takes a state text; false, with the line and what is wrong, when it is not one the
    // simulator wrote (nothing is taken then). An earlier text of one document (version 1)
    // is read whole, once, its units counted as held `now`.
    bool read(std::string_view text, std::int64_t now, std::string& why);
    bool has(std::uint16_t serial) const { return lines_.count(serial) != 0; }
    std::int64_t seen(std::uint16_t serial) const;
    // The state on the unit's line; nothing, with why, when a value is one no field takes.
    std::optional<KeptState> state(std::uint16_t serial, std::string& why) const;
    void set(std::uint16_t serial, const KeptState& state, std::int64_t seen);
    // Forgets the units not held since `now` less kForgottenAfterSeconds, then all but the
    // kMostKeptUnits most recently held.
    void forgetOld(std::int64_t now);
    std::size_t size() const { return lines_.size(); }
    std::string text() const;

  private:
    struct Line {
        std::int64_t seen = 0;
        std::string text;  // "  SERIAL: {...}"
    };
    std::map<std::uint16_t, Line> lines_;
};

}  // namespace sim
