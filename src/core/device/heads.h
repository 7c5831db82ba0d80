#pragma once
// A ZQ700 has four LED heads; what is kept per head is kept in this shape.

#include <array>

namespace device {

inline constexpr int kHeads = 4;
template <typename T>
using PerHead = std::array<T, kHeads>;

}  // namespace device
