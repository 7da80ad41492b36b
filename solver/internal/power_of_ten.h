// Multiplication by a power of ten with a fixed sequence of rounded
// operations, shared by reading and writing numbers.
#pragma once

#include <array>
#include <cstdint>

#include "solver/extended.h"

namespace solver {

#include "solver/internal/power_of_ten_tables.inc"

// |n| from which the three tables alone no longer reach: C[9] * B[15] *
// A[31] is 10^5119.
inline constexpr std::int32_t kScaleLimit = 5120;
// Beyond the tables, each step takes out C[9], the extended value nearest to
// 10^4608, as one rounded operation.
inline constexpr std::int32_t kLargestStep = 4608;
// Three such steps take any finite nonzero value out of the Extended range
// (its magnitudes span less than 10^9884): dividing gives a zero and
// multiplying an infinity, and later steps keep it. So every n beyond this
// gives the same result as this n, and the number of steps stays small
// however large |n| is.
inline constexpr std::int32_t kScaleSaturation = kScaleLimit + 3 * kLargestStep;

struct ScaledValue {
  Extended value;
  bool overflow;  // some multiplication exceeded the largest finite Extended
};

// value * 10^n. While n <= -5120, divide by C[9] and add 4608 to n (while
// n >= 5120, multiply and subtract: never needed by reading or writing, but
// defined so that no table is indexed out of range). Then, with m = |n| now
// below 5120: multiply (n > 0) or divide (n < 0) by A[m mod 32], then by
// B[(m / 32) mod 16] when that index is not 0, then by C[m / 512] when that
// is not 0. Each step is one Extended operation, rounded to nearest-even.
// A large accumulator divided by 10^5120 or more is therefore not simply
// zero: "1", 4804 zeros, ".", 121 zeros, "e-4999" is 10^-195.
// value finite or infinite (an infinite input stays infinite and is
// reported as overflow).
//
// Inline on purpose: across a call an Extended goes through memory as a
// 10-byte store and load, which costs more than the scaling itself.
inline ScaledValue ScaleByPowerOfTen(Extended value, std::int32_t n) noexcept {
  if (n == 0) return {value, IsInfinite(value)};
  if (n < -kScaleSaturation) n = -kScaleSaturation;
  if (n > kScaleSaturation) n = kScaleSaturation;

  Extended v = value;
  if (n <= -kScaleLimit || n >= kScaleLimit) {
    const Extended largest = kPowersOfTenC[9];
    for (; n <= -kScaleLimit; n += kLargestStep) v = v / largest;
    for (; n >= kScaleLimit; n -= kLargestStep) v = v * largest;
  }

  const bool multiply = n > 0;
  const std::uint32_t m = multiply ? static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(-n);

  // Smallest factor first; every line is one rounded operation.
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
  // An infinity can only come from an overflowing multiplication (or was
  // the input) and survives the later steps, so one test at the end suffices.
  return {v, IsInfinite(v)};
}

}  // namespace solver
