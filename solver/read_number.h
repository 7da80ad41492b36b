// Reading a number without the floating-point scope of the public entry
// points, for callers that hold one already (the solve command reads twelve
// texts under one scope). Inline so that the Extended result stays in a
// register: across a call it would go through memory as a slow 10-byte store
// and load.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "solver/extended.h"
#include "solver/power_of_ten.h"
#include "solver/utf8.h"

namespace solver {

// Precondition of everything here: a FloatingPointScope is active.
namespace internal {
namespace detail {

inline constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// The mantissa accumulator. Every integer below 2^64 is exact in Extended, so
// while the digits read so far stay below 2^64 the rounded steps
// acc * 10 and acc + digit are exact and an integer register gives the same
// value faster. From the first digit that would leave that range on, each
// step is the rounded Extended operation.
class Accumulator {
 public:
  void Add(unsigned digit) noexcept {
    if (!extended_) {
      // small_ < kExactLimit guarantees small_ * 10 + 9 < 2^64.
      if (small_ < kExactLimit) {
        small_ = small_ * 10 + digit;
        return;
      }
      value_ = static_cast<Extended>(small_);  // exact: small_ < 2^64
      extended_ = true;
    }
    value_ = value_ * 10;
    value_ = value_ + static_cast<Extended>(digit);
  }

  Extended value() const noexcept { return extended_ ? value_ : static_cast<Extended>(small_); }

 private:
  static constexpr std::uint64_t kExactLimit = 1844674407370955161u;  // floor((2^64 - 1) / 10)
  std::uint64_t small_ = 0;
  Extended value_ = 0;
  bool extended_ = false;
};

}  // namespace detail

// Always inlined: the solve command calls it in one loop, and a real call
// would pass the Extended result through memory.
[[gnu::always_inline]] inline std::optional<Extended> ReadNumber(std::string_view text, const Utf8Char& separator) noexcept {
  const char* p = text.data();
  const char* const end = p + text.size();

  while (p != end && *p == ' ') ++p;

  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }

  const char* const mantissa_start = p;
  detail::Accumulator accumulator;
  while (p != end && detail::IsDigit(*p)) accumulator.Add(static_cast<unsigned>(*p++ - '0'));

  // The fraction digits continue the same accumulator; only their count
  // matters for the exponent. 64 bits: a field has no length limit.
  std::int64_t fraction_digits = 0;
  // First byte first: a separator of more than one byte is rare.
  if (p != end && *p == separator.bytes[0] &&
      (separator.size == 1 || (static_cast<std::size_t>(end - p) >= separator.size &&
                               std::memcmp(p, separator.bytes, separator.size) == 0))) {
    p += separator.size;
    while (p != end && detail::IsDigit(*p)) {
      accumulator.Add(static_cast<unsigned>(*p++ - '0'));
      ++fraction_digits;
    }
  }
  if (p == mantissa_start) return std::nullopt;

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
    while (p != end && detail::IsDigit(*p)) {
      exponent = exponent * 10 + (*p++ - '0');
      if (exponent >= 500) break;
    }
    if (exponent_negative) exponent = -exponent;
  }

  while (p != end && *p == ' ') ++p;
  if (p != end) return std::nullopt;

  // Anything at or below -kScaleLimit scales to zero, so clamping keeps the
  // result and fits the exponent into 32 bits however long the fraction.
  std::int64_t decimal_exponent = exponent - fraction_digits;
  if (decimal_exponent < -kScaleLimit) decimal_exponent = -kScaleLimit;

  const Extended mantissa = accumulator.value();
  const ScaledValue scaled = ScaleByPowerOfTen(mantissa, static_cast<std::int32_t>(decimal_exponent));
  // An overflow while accumulating rejects even when the scaling replaced the
  // infinity by zero.
  if (IsInfinite(mantissa) || scaled.overflow) return std::nullopt;
  return negative ? -scaled.value : scaled.value;
}

}  // namespace internal

}  // namespace solver
