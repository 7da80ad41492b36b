// Writing a result as text: general format with 15 significant digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "solver/regional_settings.h"

namespace solver {

// The intermediate decimal form of one value: 0.d1...dk * 10^exponent.
struct DecimalForm {
  enum class Kind : std::uint8_t { kFinite, kInfinite, kNotANumber };
  Kind kind = Kind::kFinite;
  bool negative = false;     // false for both zeros and for NaN
  std::int16_t exponent = 0;  // 0 for zero
  std::uint8_t digit_count = 0;  // 1 ... 15 for nonzero finite values, 0 for zero
  char digits[15] = {};          // '0' ... '9', first and last nonzero
};

// Stage 1: the value scaled to an 18-digit integer N by ScaleByPowerOfTen,
// N rounded to nearest-even, then N (not the exact value) cut to 15 digits
// with halves away from zero, trailing zeros removed.
DecimalForm ToDecimalForm(double value) noexcept;

// Longest text: "-4.94065645841247E-324" is 22 characters; a separator
// outside ASCII takes up to 4 bytes instead of 1.
inline constexpr std::size_t kMaxNumberTextBytes = 25;

// Stage 2 into a caller's buffer of at least kMaxNumberTextBytes bytes;
// returns the number of bytes written (UTF-8, no terminating zero).
// Fixed notation for rounded magnitudes from 0.0001 up to (not including)
// 1e15, otherwise d.dddE[-]x; "0" for both zeros; "INF", "-INF", "NAN".
std::size_t WriteNumberText(double value, char32_t decimal_separator, char* out) noexcept;

std::string NumberToText(double value, const RegionalNumberSettings& settings);

}  // namespace solver
