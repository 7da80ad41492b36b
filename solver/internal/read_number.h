// Reading a number: the syntax, and the value in two equivalent ways, in
// integer arithmetic for the common case and with x87 operations for the
// rest. Inline so that the Extended values stay in registers: across a call
// they would go through memory as slow 10-byte stores and loads.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "solver/extended.h"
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

// acc = acc * 10 + digit for the digits from rest to end, each operation
// rounded to 64 bits as the Extended operations round it, starting from the
// exact part. Skips the separator as ExtendedMantissa does.
// Precondition: exact nonzero (it reached the limit of ExactDigits) and
// OnLongIntegerPath.
inline soft::Unpacked AccumulateLongMantissa(std::uint64_t exact, const char* rest, const char* end) noexcept {
  constexpr soft::Unpacked kTen = soft::FromInteger(10);
  soft::Unpacked acc = soft::FromInteger(exact);
  for (const char* p = rest; p != end; ++p) {
    if (!IsDigit(*p)) continue;
    acc = soft::Multiply(acc, kTen);
    // A digit, at most 9, is below half the accumulator's lowest bit from
    // 2^5 on, and then rounds away: after the first few digits past 2^64
    // only the multiplications are left. Adding zero changes nothing; the
    // accumulator, at least 2^64, always has the larger magnitude.
    const auto d = static_cast<std::uint64_t>(*p - '0');
    if (acc.exponent < 5 && d != 0) {
      acc = soft::AddMagnitudes(acc, soft::FromInteger(d), false, soft::kNoQuantumLimit);
    }
  }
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
  out->rest = rest;
  out->end = rest == nullptr ? nullptr : mantissa_end;
  return true;
}

// The value on the integer path, before the sign, from an exact mantissa.
// Precondition: small == 0 or -512 < e < 512.
inline soft::Unpacked IntegerPathMagnitude(std::uint64_t small, std::int32_t e) noexcept {
  if (small == 0) return {0, 0};
  // "2.50" is 250 / 10^2. For -27 <= e < 0 the scaling is one division by
  // an exact power of ten, a single rounding of the rational m / 10^-e; the
  // same rational with the trailing zeros cancelled, 25 / 10^1, rounds to
  // the same value and often needs no division at all.
  if (e < 0 && e >= -27 && small % 10 == 0) {
    do {
      small /= 10;
      ++e;
    } while (small % 10 == 0);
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
// Precondition: a FloatingPointScope is active.
[[gnu::noinline]] inline double ExtendedPathCoefficient(std::uint64_t exact, const char* rest, const char* end,
                                                        std::int32_t decimal_exponent, bool negative) noexcept {
  const std::optional<double> value =
      RoundExtendedPath(ExtendedPathValue(ExtendedMantissa(exact, rest, end), decimal_exponent, negative));
  return value ? *value : std::numeric_limits<double>::infinity();
}

// The conversion followed by the rounding point: the double nearest to the
// value, nullopt for a rejected text or a rounding that overflows.
// Precondition: a FloatingPointScope is active.
[[gnu::always_inline]] inline std::optional<double> ReadCoefficient(std::string_view text,
                                                                    const Utf8Char& separator) noexcept {
  ParsedNumber number;
  if (!Parse(text, separator, &number)) return std::nullopt;
  const std::int32_t e = number.decimal_exponent;
  if (number.IntegerPath()) return RoundIntegerPath(IntegerPathMagnitude(number.small, e), number.negative);
  if (number.LongIntegerPath()) {
    return RoundIntegerPath(LongIntegerPathMagnitude(number.small, number.rest, number.end, e), number.negative);
  }
  const double value = ExtendedPathCoefficient(number.small, number.rest, number.end, e, number.negative);
  if (IsInfinite(value)) return std::nullopt;
  return value;
}

}  // namespace solver::internal
