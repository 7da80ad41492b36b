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
ScaledValue ScaleByPowerOfTen(Extended value, std::int32_t n) noexcept;

}  // namespace solver
