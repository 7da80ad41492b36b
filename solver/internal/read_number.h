// Reading a number: the syntax, and the value in two equivalent ways, in
// integer arithmetic for the common case and with x87 operations for the
// rest. Inline so that the Extended values stay in registers: across a call
// they would go through memory as slow 10-byte stores and loads.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "solver/extended.h"
#include "solver/internal/floating_point_scope.h"
#include "solver/internal/floating_point_scope.h"
#include "solver/internal/power_of_ten.h"
#include "solver/internal/integer_power_of_ten.h"
#include "solver/internal/utf8.h"

namespace solver::internal {

inline constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Below this a mantissa accumulated so far can take one more digit and stay
// below 2^64: kExactLimit * 10 + 9 < 2^64.
inline constexpr std::uint64_t kExactLimit = 1844674407370955161u;  // floor((2^64 - 1) / 10)

// The digits of a mantissa as one integer, as long as it is exact: while
// the value stays below 2^64 the rounded steps acc * 10 + digit are exact in
// Extended, so an integer register gives the same value. For the reading of
// a text piece by piece.
class ExactDigits {
 public:
  // Takes the digit and gives true, or gives false and changes nothing when
  // the digit could leave the exact range.
  bool Add(unsigned d) noexcept {
    if (value_ >= kExactLimit) return false;
    value_ = value_ * 10 + d;
    return true;
  }

  std::uint64_t value() const noexcept { return value_; }

 private:
  std::uint64_t value_ = 0;
};

// The Extended steps acc = acc * 10 + digit for the digits from rest to end,
// starting from the exact part. Between rest and end only digits and the
// separator can stand, and no byte of a separator is a digit (a digit would
// have been read as one), so skipping non-digits skips exactly the
// separator.
// Precondition: a FloatingPointScope is active.
inline Extended ExtendedMantissa(std::uint64_t exact, const char* rest, const char* end) noexcept {
  Extended acc = static_cast<Extended>(exact);  // exact: below 2^64
  for (const char* p = rest; p != end; ++p) {
    if (!IsDigit(*p)) continue;
    acc = acc * 10;
    acc = acc + static_cast<Extended>(*p - '0');
  }
  return acc;
}

inline bool OnIntegerPath(bool exact, std::uint64_t small, std::int32_t decimal_exponent) noexcept {
  return exact && (small == 0 || (decimal_exponent > -512 && decimal_exponent < 512));
}

// Bytes of mantissa (digits and separator) past the exact part that the
// integer arithmetic still takes: the accumulator stays below 10^(20 + 4096)
// and, scaled by at most 10^511 either way, inside the normal Extended range
// (about 10^-4931 to 10^4932), where it needs neither an overflow test nor
// gradual underflow. Longer mantissas, like exponents of 512 or more in
// magnitude, go to the Extended operations.
inline constexpr std::ptrdiff_t kLongMantissaLimit = 4096;

inline bool OnLongIntegerPath(const char* rest, const char* end, std::int32_t decimal_exponent) noexcept {
  return end - rest <= kLongMantissaLimit && decimal_exponent > -512 && decimal_exponent < 512;
}

// Two rounded multiplications by ten as one step, for the accumulator's
// dependency chain: v * 10 rounds to (P + d) * 2^q, where P = S * 10 is
// exact and d is what the rounding to 64 bits added; that times ten is
// exactly S * 100 + 10 * d, which the second multiplication rounds. d
// depends only on the low bits of P, so it is found beside the product
// S * 100 instead of after the first rounding.
// Precondition: v normalised, both products in the normal range.
inline soft::Unpacked TimesTenTwice(soft::Unpacked v) noexcept {
  const std::uint64_t s = v.significand;
  // P has 68 bits from S >= 2^67 / 10 on, 67 below; 4 or 3 are dropped.
  const int dropped_bits = s >= 14757395258967641293u ? 4 : 3;
  const std::uint64_t p_low = s * 10;  // P modulo 2^64
  const std::uint64_t dropped = p_low & ((std::uint64_t{1} << dropped_bits) - 1);
  const std::uint64_t half = std::uint64_t{1} << (dropped_bits - 1);
  const bool up = dropped > half || (dropped == half && ((p_low >> dropped_bits) & 1) != 0);
  // 10 * d, between -80 and 80, as a two's complement word.
  const std::uint64_t ten_d = 10 * (up ? (std::uint64_t{1} << dropped_bits) - dropped : 0 - dropped);
  const soft::Wide q = soft::MultiplyWide(s, 100);
  const std::uint64_t low = q.low + ten_d;
  // The carry of a positive 10 * d, the borrow of a negative one.
  const std::uint64_t high = up ? q.high + (low < q.low ? 1 : 0) : q.high - (low > q.low ? 1 : 0);
  return soft::Round(high, low, v.exponent, soft::kNoQuantumLimit);
}

// acc = acc * 10 + digit for the digits from rest to end, each operation
// rounded to 64 bits as the Extended operations round it, starting from the
// exact part. Skips the separator as ExtendedMantissa does.
// Precondition: exact nonzero (it reached the limit of ExactDigits) and
// OnLongIntegerPath.
inline soft::Unpacked AccumulateLongMantissa(std::uint64_t exact, const char* rest, const char* end) noexcept {
  constexpr soft::Unpacked kTen = soft::FromInteger(10);
  soft::Unpacked acc = soft::FromInteger(exact);
  const char* p = rest;
  // A digit, at most 9, is below half the accumulator's lowest bit from
  // 2^5 on, and then rounds away: after the first few digits past 2^64 only
  // the multiplications are left. Adding zero changes nothing; the
  // accumulator, at least 2^64, always has the larger magnitude.
  for (; p != end && acc.exponent < 5; ++p) {
    if (!IsDigit(*p)) continue;
    acc = soft::Multiply(acc, kTen);
    const auto d = static_cast<std::uint64_t>(*p - '0');
    if (acc.exponent < 5 && d != 0) {
      acc = soft::AddMagnitudes(acc, soft::FromInteger(d), false, soft::kNoQuantumLimit);
    }
  }
  std::ptrdiff_t multiplications = 0;
  for (; p != end; ++p) multiplications += IsDigit(*p) ? 1 : 0;
  for (; multiplications >= 2; multiplications -= 2) acc = TimesTenTwice(acc);
  if (multiplications != 0) acc = soft::Multiply(acc, kTen);
  return acc;
}

// The value of a long mantissa on the integer path, before the sign. Out of
// line so that the short texts' parsing loop is compiled without it.
// Precondition: as AccumulateLongMantissa.
[[gnu::noinline]] inline soft::Unpacked LongIntegerPathMagnitude(std::uint64_t exact, const char* rest,
                                                                 const char* end, std::int32_t e) noexcept {
  return soft::ScaleByPowerOfTen(AccumulateLongMantissa(exact, rest, end), e);
}

// The mantissa's digits are acc = acc * 10 + digit, each operation rounded
// to Extended. Every integer below 2^64 is exact in Extended, so while the
// digits read so far stay below 2^64 those steps are exact and an integer
// register gives the same value; checking the syntax therefore needs no
// floating-point operation at all. The digits from the first one that would
// leave that range on are accumulated later, from rest to end.
struct ParsedNumber {
  bool negative = false;
  std::int32_t decimal_exponent = 0;  // clamped at -kScaleSaturation
  std::uint64_t small = 0;            // the exact part of the mantissa
  std::int32_t fraction_zeros = 0;    // zero digits that end the fraction, when exact
  const char* rest = nullptr;         // first digit not in small; nullptr when none is left over
  const char* end = nullptr;          // one past the mantissa; nullptr with rest

  bool exact() const noexcept { return rest == nullptr; }
  // The integer path applies: an exact mantissa, and either zero (which
  // stays zero whatever the exponent) or a scaling without table C, which
  // stays in the normal Extended range.
  bool IntegerPath() const noexcept { return OnIntegerPath(exact(), small, decimal_exponent); }
  // A mantissa past 2^64 that the integer arithmetic can still take.
  bool LongIntegerPath() const noexcept { return !exact() && OnLongIntegerPath(rest, end, decimal_exponent); }
};

// The accepted form: blank* [+|-] digit* [separator digit*]
// [(E|e) [+|-] digit*] blank*, with a digit or the separator in the mantissa.
// Integer work only: no floating-point operation, no scope needed.
inline bool Parse(std::string_view text, const Utf8Char& separator, ParsedNumber* out) noexcept {
  const char* p = text.data();
  const char* const end = p + text.size();

  while (p != end && *p == ' ') ++p;

  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }

  // The digits go into locals, so that the loops keep them in registers.
  // Leading zeros leave small at zero, so they can come in any number.
  const char* const mantissa_start = p;
  std::uint64_t small = 0;
  const char* rest = nullptr;
  for (; p != end && IsDigit(*p); ++p) {
    if (small >= kExactLimit) {
      rest = p;
      break;
    }
    small = small * 10 + static_cast<unsigned>(*p - '0');
  }
  while (p != end && IsDigit(*p)) ++p;

  // The fraction digits continue the same accumulator; only their count
  // matters for the exponent. 64 bits: a field has no length limit.
  std::int64_t fraction_digits = 0;
  std::int32_t fraction_zeros = 0;
  // First byte first: a separator of more than one byte is rare.
  if (p != end && *p == separator.bytes[0] &&
      (separator.size == 1 || (static_cast<std::size_t>(end - p) >= separator.size &&
                               std::memcmp(p, separator.bytes, separator.size) == 0))) {
    p += separator.size;
    const char* const fraction_start = p;
    if (rest == nullptr) {
      for (; p != end && IsDigit(*p); ++p) {
        if (small >= kExactLimit) {
          rest = p;
          break;
        }
        small = small * 10 + static_cast<unsigned>(*p - '0');
      }
    }
    while (p != end && IsDigit(*p)) ++p;
    fraction_digits = p - fraction_start;
    // "2.50": the zeros that end an exact fraction, for IntegerPathMagnitude.
    if (rest == nullptr) {
      const char* q = p;
      while (q != fraction_start && q[-1] == '0') --q;
      fraction_zeros = static_cast<std::int32_t>(p - q);
    }
  }
  if (p == mantissa_start) return false;
  const char* const mantissa_end = p;

  std::int64_t exponent = 0;
  if (p != end && (*p == 'E' || *p == 'e')) {
    ++p;
    bool exponent_negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
      exponent_negative = *p == '-';
      ++p;
    }
    // Stops after the digit with which the field reaches 500, so it never
    // exceeds 4999; further digits are left over and reject the text.
    while (p != end && IsDigit(*p)) {
      exponent = exponent * 10 + (*p++ - '0');
      if (exponent >= 500) break;
    }
    if (exponent_negative) exponent = -exponent;
  }

  while (p != end && *p == ' ') ++p;
  if (p != end) return false;

  // Anything below -kScaleSaturation scales to the same zero, so clamping
  // keeps the result and fits the exponent into 32 bits however long the
  // fraction.
  std::int64_t decimal_exponent = exponent - fraction_digits;
  if (decimal_exponent < -kScaleSaturation) decimal_exponent = -kScaleSaturation;
  out->negative = negative;
  out->decimal_exponent = static_cast<std::int32_t>(decimal_exponent);
  out->small = small;
  out->fraction_zeros = fraction_zeros;
  out->rest = rest;
  out->end = rest == nullptr ? nullptr : mantissa_end;
  return true;
}

// For the exact quotients m / 5^k, k = 0 ... 27 (5^27 < 2^63): the inverse
// of 5^k modulo 2^64, and the largest multiple of 5^k below 2^64 divided by
// 5^k. m is a multiple of 5^k exactly when m * inverse (mod 2^64) is at most
// that bound, and the product is then m / 5^k.
struct FivePowerInverse {
  std::uint64_t inverse, bound;
};
inline constexpr std::array<FivePowerInverse, 28> kFivePowerInverses = [] {
  std::array<FivePowerInverse, 28> table{};
  std::uint64_t power = 1;
  for (auto& entry : table) {
    // Newton's iteration doubles the correct low bits each step; an odd
    // number is its own inverse to 3 bits.
    std::uint64_t inverse = power;
    for (int i = 0; i < 5; ++i) inverse *= 2 - power * inverse;
    entry = {inverse, ~std::uint64_t{0} / power};
    power *= 5;
  }
  return table;
}();

// The value on the integer path, before the sign, from an exact mantissa
// and the number of zero digits that end it (any number up to that count
// may be given, 0 included).
// Precondition: small == 0 or -512 < e < 512; small a multiple of
// 10^trailing_zeros.
inline soft::Unpacked IntegerPathMagnitude(std::uint64_t small, std::int32_t e, std::int32_t trailing_zeros) noexcept {
  if (small == 0) return {0, 0};
  if (e < 0 && e >= -27) {
    // "2.50" is 250 / 10^2. For -27 <= e < 0 the scaling is one division
    // by an exact power of ten, a single rounding of the rational m / 10^-e;
    // the same rational with the trailing zeros cancelled, 25 / 10^1, rounds
    // to the same value and often needs no division at all. (m / 10^z for a
    // multiple of 10^z is (m / 2^z) * 5^-z modulo 2^64, see below.)
    if (trailing_zeros != 0) {
      small = (small >> trailing_zeros) * kFivePowerInverses[static_cast<std::size_t>(trailing_zeros)].inverse;
      e += trailing_zeros;
      if (e == 0) return soft::FromInteger(small);  // "1.0", "6.00"
      if (e > 0) return soft::ScaleByPowerOfTen(soft::FromInteger(small), e);
    }
    // Where 5^k divides m, m / 10^k = (m / 5^k) * 2^-k is exact, as the
    // division gives it too: short decimals such as 1.5 or -2.25 need no
    // division at all.
    const FivePowerInverse& five = kFivePowerInverses[static_cast<std::size_t>(-e)];
    const std::uint64_t quotient = small * five.inverse;
    if (quotient <= five.bound) {
      const soft::Unpacked q = soft::FromInteger(quotient);
      return {q.significand, q.exponent + e};
    }
  }
  return soft::ScaleByPowerOfTen(soft::FromInteger(small), e);
}

// The value with Extended operations from the accumulated mantissa. nullopt
// on overflow, which rejects even when the scaling replaced the infinity by
// zero.
// Precondition: a FloatingPointScope is active.
inline std::optional<Extended> ExtendedPathValue(Extended mantissa, std::int32_t decimal_exponent,
                                                 bool negative) noexcept {
  const ScaledValue scaled = ScaleByPowerOfTen(mantissa, decimal_exponent);
  if (IsInfinite(mantissa) || scaled.overflow) return std::nullopt;
  return negative ? -scaled.value : scaled.value;
}

// Precondition: a FloatingPointScope is active.
inline std::optional<Extended> ExtendedPathValue(const ParsedNumber& number) noexcept {
  return ExtendedPathValue(ExtendedMantissa(number.small, number.rest, number.end), number.decimal_exponent,
                           number.negative);
}

// The rounding point of the integer path: nullopt when it overflows.
inline std::optional<double> RoundIntegerPath(const soft::Unpacked& magnitude, bool negative) noexcept {
  std::uint64_t bits;
  if (!soft::RoundToDouble(magnitude, negative, &bits)) return std::nullopt;
  return std::bit_cast<double>(bits);
}

// The rounding point of the Extended path.
// Precondition: a FloatingPointScope is active.
inline std::optional<double> RoundExtendedPath(const std::optional<Extended>& value) noexcept {
  if (!value) return std::nullopt;
  const double rounded = static_cast<double>(*value);
  if (IsInfinite(rounded)) return std::nullopt;
  return rounded;
}

// The Extended path and its rounding point for ReadCoefficient: out of
// line, so that the short texts' parsing loop is compiled without it, and
// with the parsed number as scalars, so that the loop keeps it in
// registers. Infinite where the text is rejected or the rounding overflows.
// The only reading of a coefficient with Extended operations, so it keeps
// the floating-point scope itself.
[[gnu::noinline]] inline double ExtendedPathCoefficient(std::uint64_t exact, const char* rest, const char* end,
                                                        std::int32_t decimal_exponent, bool negative) noexcept {
  FloatingPointScope scope;
  const std::optional<double> value =
      RoundExtendedPath(ExtendedPathValue(ExtendedMantissa(exact, rest, end), decimal_exponent, negative));
  return value ? *value : std::numeric_limits<double>::infinity();
}

// The conversion followed by the rounding point: the double nearest to the
// value, nullopt for a rejected text or a rounding that overflows. Leaves
// the floating-point environment as it was.
[[gnu::always_inline]] inline std::optional<double> ReadCoefficient(std::string_view text,
                                                                    const Utf8Char& separator) noexcept {
  ParsedNumber number;
  if (!Parse(text, separator, &number)) return std::nullopt;
  const std::int32_t e = number.decimal_exponent;
  if (number.IntegerPath()) {
    return RoundIntegerPath(IntegerPathMagnitude(number.small, e, number.fraction_zeros), number.negative);
  }
  if (number.LongIntegerPath()) {
    return RoundIntegerPath(LongIntegerPathMagnitude(number.small, number.rest, number.end, e), number.negative);
  }
  const double value = ExtendedPathCoefficient(number.small, number.rest, number.end, e, number.negative);
  if (IsInfinite(value)) return std::nullopt;
  return value;
}

}  // namespace solver::internal
