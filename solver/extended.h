// The working format of every computation: the x87 80-bit extended format.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

namespace solver {

// Sign bit, 15-bit exponent (bias 16383), 64-bit significand with an explicit
// leading bit. Every operation on it rounds once to 64 bits, to nearest with
// ties to even, as long as the x87 control word has its default settings
// (see floating_point_scope.h). Nothing else in the program names the
// underlying type.
using Extended = long double;

static_assert(std::numeric_limits<Extended>::is_iec559, "Extended must be an IEEE-style binary format");
static_assert(std::numeric_limits<Extended>::radix == 2);
static_assert(std::numeric_limits<Extended>::digits == 64,
              "Extended needs the 64-bit significand of the x87 extended format");
// max_exponent 16384 and min_exponent -16381 are the 15-bit exponent range:
// the largest finite value is (2 - 2^-63) * 2^16383, about 1.19e4932.
static_assert(std::numeric_limits<Extended>::max_exponent == 16384,
              "Extended needs the 15-bit exponent of the x87 extended format");
static_assert(std::numeric_limits<Extended>::min_exponent == -16381);
static_assert(std::numeric_limits<Extended>::has_denorm == std::denorm_present,
              "gradual underflow is part of the required results");

static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<double>::digits == 53,
              "stored values are IEEE 754 binary64");

inline constexpr Extended kExtendedMax = std::numeric_limits<Extended>::max();

// True for +inf and -inf. Written as a comparison so that it stays a plain
// x87 compare and does not depend on library classification functions.
constexpr bool IsInfinite(Extended v) noexcept { return v > kExtendedMax || v < -kExtendedMax; }
// For doubles the test is on the bits: a comparison would run on the SSE
// unit and raise its denormal flag for a subnormal operand.
constexpr bool IsInfinite(double v) noexcept {
  return (std::bit_cast<std::uint64_t>(v) & ~(std::uint64_t{1} << 63)) == (std::uint64_t{0x7FF} << 52);
}
constexpr bool IsZero(double v) noexcept { return (std::bit_cast<std::uint64_t>(v) << 1) == 0; }

}  // namespace solver
