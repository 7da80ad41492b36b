// Multiplication by a power of ten with a fixed sequence of rounded
// operations, shared by reading and writing numbers.
#pragma once

#include <array>
#include <cstdint>

#include "solver/extended.h"

namespace solver {

#include "solver/power_of_ten_tables.inc"

// |n| at or above this gives zero when dividing (n < 0). Positive n never
// reach it: reading passes at most 4999, writing at most 342.
inline constexpr std::int32_t kScaleLimit = 5120;

struct ScaledValue {
  Extended value;
  bool overflow;  // some multiplication exceeded the largest finite Extended
};

// value * 10^n, as: multiply (n > 0) or divide (n < 0) by A[m mod 32], then by
// B[(m / 32) mod 16] when that index is not 0, then by C[m / 512] when that is
// not 0, where m = |n|; each step is one Extended operation, rounded to
// nearest-even. n <= -5120 gives +0 whatever the value.
// Precondition: n < 5120; value finite or infinite (an infinite input stays
// infinite and is reported as overflow).
//
// Inline on purpose: across a call an Extended goes through memory as a
// 10-byte store and load, which costs more than the scaling itself.
inline ScaledValue ScaleByPowerOfTen(Extended value, std::int32_t n) noexcept {
  if (n == 0) return {value, IsInfinite(value)};
  if (n <= -kScaleLimit) return {Extended(0), IsInfinite(value)};

  const bool multiply = n > 0;
  const std::uint32_t m = multiply ? static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(-n);

  // Smallest factor first; every line is one rounded operation.
  Extended v = value;
  const Extended f1 = kPowersOfTenA[m % 32];
  v = multiply ? v * f1 : v / f1;

  const std::uint32_t j = m / 32;
  if (j != 0) {
    if (j % 16 != 0) {
      const Extended f2 = kPowersOfTenB[j % 16];
      v = multiply ? v * f2 : v / f2;
    }
    const std::uint32_t i = j / 16;
    if (i != 0) {
      const Extended f3 = kPowersOfTenC[i];
      v = multiply ? v * f3 : v / f3;
    }
  }
  // An infinity can only come from an overflowing multiplication (the input
  // was finite) and survives the later steps, so one test at the end suffices.
  return {v, IsInfinite(v)};
}

}  // namespace solver
