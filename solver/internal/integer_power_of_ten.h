// The extended format's multiplication and division by a power of ten, and
// the rounding to double, done in integer arithmetic. Each operation rounds
// its exact result once, to nearest with ties to even, exactly as the x87
// unit does, but touches no floating-point status flag. Clearing a raised
// flag costs more than a whole conversion on current cores, so the common
// paths of reading and writing run here and raise nothing.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "solver/extended.h"
#include "solver/internal/power_of_ten.h"

namespace solver::soft {

// Tables A and B, bit for bit the Extended entries.
inline constexpr const std::array<Unpacked, 32>& kPowersOfTenA = solver::kPowersOfTenAParts;
inline constexpr const std::array<Unpacked, 16>& kPowersOfTenB = solver::kPowersOfTenBParts;

// Precondition: a, b normalised (nonzero), results in the normal range.
inline Unpacked Multiply(Unpacked a, Unpacked b) noexcept { return MultiplyNormalised(a, b, kNoQuantumLimit); }
inline Unpacked Divide(Unpacked a, Unpacked b) noexcept { return DivideMagnitudes<true>(a, b, kNoQuantumLimit); }

// value * 10^n with the same steps and roundings as ScaleByPowerOfTen.
// Precondition: value normalised, |n| < 512 (so table C never takes part
// and nothing leaves the normal Extended range).
inline Unpacked ScaleByPowerOfTen(Unpacked value, std::int32_t n) noexcept {
  if (n == 0) return value;
  const bool multiply = n > 0;
  const auto m = static_cast<std::uint32_t>(multiply ? n : -n);
  if (m % 32 != 0) {
    const Unpacked f1 = kPowersOfTenA[m % 32];
    value = multiply ? Multiply(value, f1) : Divide(value, f1);
  }
  if (m / 32 != 0) {
    const Unpacked f2 = kPowersOfTenB[m / 32];
    value = multiply ? Multiply(value, f2) : Divide(value, f2);
  }
  return value;
}

// Precondition: the value lies in the normal Extended range.
inline Extended ToExtended(Unpacked v, bool negative) noexcept { return ExtendedFromFields(Pack(negative, v)); }

}  // namespace solver::soft
