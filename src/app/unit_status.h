#pragma once

#include <array>
#include <cstdint>

#include "res/resource.h"

namespace app {

// The unit's status words as GetUnitStatus delivers them: one HeadStatus per head, then the
// unit flags.
struct UnitStatus {
    std::array<std::uint16_t, res::kHeads> head{};
    std::uint16_t unitFlags = 0;
    bool operator==(const UnitStatus&) const = default;
};

}  // namespace app
