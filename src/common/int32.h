// 32-bit signed arithmetic with two's-complement wrap-around.
//
// The clock's positions and sizes are 32-bit signed values. A hand-edited settings file can make
// them huge (a horizontal step of 2147483647 cells), so every sum and product of positions goes
// through these helpers: the result is the low 32 bits of the exact result, never undefined
// behaviour.
#pragma once

#include <cstdint>

namespace poromeki {

constexpr int32_t Add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

constexpr int32_t Sub32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

constexpr int32_t Mul32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Remainder of truncating division, as C's %, except that a divisor of 0 is taken as 1 (giving 0)
// and INT32_MIN % -1 gives 0 instead of trapping.
constexpr int32_t Rem32(int32_t a, int32_t b) {
  if (b == 0 || b == -1)
    return 0;
  return a % b;
}

}  // namespace poromeki
