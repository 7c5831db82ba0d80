#pragma once
// The PLC settings the Settings window offers: what its lists hold, and so the values it can
// write.

#include <array>

namespace settings {

inline constexpr std::array<const char*, 2> kPlcLogicChoices{"Normal", "Inverted"};
inline constexpr std::array<const char*, 5> kHeadAssociationChoices{"Off", "1", "2", "3", "4"};

}  // namespace settings
