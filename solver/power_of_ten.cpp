#include "solver/power_of_ten.h"

namespace solver {

ScaledValue ScaleByPowerOfTen(Extended value, std::int32_t n) noexcept {
  if (n == 0) return {value, IsInfinite(value)};
  if (n <= -kScaleLimit) return {0.0L, IsInfinite(value)};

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
