// Reading a number: the syntax, and the value in two equivalent ways, in
// integer arithmetic for the common case and with x87 operations for the
// rest. Inline so that the Extended values stay in registers: across a call
// they would go through memory as slow 10-byte stores and loads.
#pragma once

#include <bit>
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

// The digits of a mantissa as one integer, as long as it is exact: while
// the value stays below 2^64 the rounded steps acc * 10 + digit are exact in
// Extended, so an integer register gives the same value. Shared by the
// whole-text reading and the reading of a text piece by piece.
class ExactDigits {
 public:
  // Takes the digit and gives true, or gives false and changes nothing when
  // the digit could leave the exact range.
  bool Add(unsigned d) noexcept {
    // value_ < kLimit guarantees value_ * 10 + 9 < 2^64.
    if (value_ >= kLimit) return false;
    value_ = value_ * 10 + d;
    // Zeros count only after a nonzero digit: then value_ grows tenfold
    // with each, so there are at most 19 before it leaves this range,
    // while leading zeros can come in any number.
    if (d != 0) {
      stripped_ = value_;
      trailing_zeros_ = 0;
    } else if (value_ != 0) {
      ++trailing_zeros_;
    }
    return true;
  }

  std::uint64_t value() const noexcept { return value_; }
  // value() without its trailing zero digits, and their count.
  std::uint64_t stripped() const noexcept { return stripped_; }
  std::int32_t trailing_zeros() const noexcept { return trailing_zeros_; }

 private:
  static constexpr std::uint64_t kLimit = 1844674407370955161u;  // floor((2^64 - 1) / 10)
  std::uint64_t value_ = 0;
  std::uint64_t stripped_ = 0;
  std::int32_t trailing_zeros_ = 0;
};

// The mantissa: acc = acc * 10 + digit over all its digits, each operation
// rounded to Extended. Every integer below 2^64 is exact in Extended, so
// while the digits read so far stay below 2^64 those steps are exact and an
// integer register gives the same value; checking the syntax therefore needs
// no floating-point operation at all. The digits from the first one that
// would leave that range on are accumulated later, with rounded Extended
// operations, by ExtendedValue.
class Mantissa {
 public:
  void Add(const char* digit) noexcept {
    if (rest_ == nullptr) {
      if (digits_.Add(static_cast<unsigned>(*digit - '0'))) return;
      rest_ = digit;
    }
    end_ = digit + 1;
  }

  bool exact() const noexcept { return rest_ == nullptr; }
  std::uint64_t small() const noexcept { return digits_.value(); }
  // small() without its trailing zero digits, and their count.
  std::uint64_t stripped() const noexcept { return digits_.stripped(); }
  std::int32_t trailing_zeros() const noexcept { return digits_.trailing_zeros(); }

  // Precondition: a FloatingPointScope is active. Between rest_ and end_ only
  // digits and the separator can stand, and no byte of a separator is a
  // digit (a digit would have been read as one), so skipping non-digits
  // skips exactly the separator.
  Extended ExtendedValue() const noexcept { return ExtendedValue(digits_.value(), rest_, end_); }
  static Extended ExtendedValue(std::uint64_t exact, const char* rest, const char* end) noexcept {
    Extended acc = static_cast<Extended>(exact);  // exact: below 2^64
    for (const char* p = rest; p != end; ++p) {
      if (!IsDigit(*p)) continue;
      acc = acc * 10;
      acc = acc + static_cast<Extended>(*p - '0');
    }
    return acc;
  }
  const char* rest() const noexcept { return rest_; }
  const char* end() const noexcept { return end_; }

 private:
  ExactDigits digits_;
  const char* rest_ = nullptr;  // first digit not in digits_
  const char* end_ = nullptr;   // one past the last digit
};

inline bool OnIntegerPath(bool exact, std::uint64_t small, std::int32_t decimal_exponent) noexcept {
  return exact && (small == 0 || (decimal_exponent > -512 && decimal_exponent < 512));
}

struct ParsedNumber {
  bool negative = false;
  std::int32_t decimal_exponent = 0;  // clamped at -kScaleSaturation
  Mantissa mantissa;

  // The integer path applies: an exact mantissa, and either zero (which
  // stays zero whatever the exponent) or a scaling without table C, which
  // stays in the normal Extended range.
  bool IntegerPath() const noexcept { return OnIntegerPath(mantissa.exact(), mantissa.small(), decimal_exponent); }
};

// The accepted form: blank* [+|-] digit* [separator digit*]
// [(E|e) [+|-] digit*] blank*, with a digit or the separator in the mantissa.
// Integer work only: no floating-point operation, no scope needed.
inline bool Parse(std::string_view text, const Utf8Char& separator, ParsedNumber* out) noexcept {
  const char* p = text.data();
  const char* const end = p + text.size();

  while (p != end && *p == ' ') ++p;

  if (p != end && (*p == '+' || *p == '-')) {
    out->negative = *p == '-';
    ++p;
  }

  const char* const mantissa_start = p;
  for (; p != end && IsDigit(*p); ++p) out->mantissa.Add(p);

  // The fraction digits continue the same accumulator; only their count
  // matters for the exponent. 64 bits: a field has no length limit.
  std::int64_t fraction_digits = 0;
  // First byte first: a separator of more than one byte is rare.
  if (p != end && *p == separator.bytes[0] &&
      (separator.size == 1 || (static_cast<std::size_t>(end - p) >= separator.size &&
                               std::memcmp(p, separator.bytes, separator.size) == 0))) {
    p += separator.size;
    while (p != end && IsDigit(*p)) {
      out->mantissa.Add(p++);
      ++fraction_digits;
    }
  }
  if (p == mantissa_start) return false;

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
  out->decimal_exponent = static_cast<std::int32_t>(decimal_exponent);
  return true;
}

// The value on the integer path, before the sign, from an exact mantissa
// (small), the same without its trailing zeros (stripped) and their count.
// Precondition: small == 0 or -512 < e < 512.
inline soft::Unpacked IntegerPathMagnitude(std::uint64_t small, std::uint64_t stripped, std::int32_t trailing_zeros,
                                           std::int32_t e) noexcept {
  if (small == 0) return {0, 0};
  // "2.50" is 250 / 10^2. For -27 <= e < 0 the scaling is one division by
  // an exact power of ten, a single rounding of the rational m / 10^-e; the
  // same rational with the trailing zeros cancelled, 25 / 10^1, rounds to
  // the same value and often needs no division at all.
  if (e < 0 && e >= -27 && trailing_zeros != 0) {
    return soft::ScaleByPowerOfTen(soft::FromInteger(stripped), e + trailing_zeros);
  }
  return soft::ScaleByPowerOfTen(soft::FromInteger(small), e);
}

// Precondition: number.IntegerPath().
inline soft::Unpacked IntegerPathMagnitude(const ParsedNumber& number) noexcept {
  const Mantissa& m = number.mantissa;
  return IntegerPathMagnitude(m.small(), m.stripped(), m.trailing_zeros(), number.decimal_exponent);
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
  return ExtendedPathValue(number.mantissa.ExtendedValue(), number.decimal_exponent, number.negative);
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
      RoundExtendedPath(ExtendedPathValue(Mantissa::ExtendedValue(exact, rest, end), decimal_exponent, negative));
  return value ? *value : std::numeric_limits<double>::infinity();
}

// The conversion followed by the rounding point: the double nearest to the
// value, nullopt for a rejected text or a rounding that overflows.
// Precondition: a FloatingPointScope is active.
[[gnu::always_inline]] inline std::optional<double> ReadCoefficient(std::string_view text,
                                                                    const Utf8Char& separator) noexcept {
  ParsedNumber number;
  if (!Parse(text, separator, &number)) return std::nullopt;
  if (number.IntegerPath()) return RoundIntegerPath(IntegerPathMagnitude(number), number.negative);
  const Mantissa& m = number.mantissa;
  const double value = ExtendedPathCoefficient(m.small(), m.rest(), m.end(), number.decimal_exponent, number.negative);
  if (IsInfinite(value)) return std::nullopt;
  return value;
}

}  // namespace solver::internal
