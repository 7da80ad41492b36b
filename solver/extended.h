// The working format of every computation: the 80-bit extended format.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

#include "solver/internal/extended_bits.h"

#include "solver/internal/integer_extended.h"
#if !SOLVER_SOFT_EXTENDED
#include <cstring>
#endif

namespace solver {

// Sign bit, 15-bit exponent (bias 16383), 64-bit significand with an explicit
// leading bit. Every operation on it rounds once to 64 bits, to nearest with
// ties to even. The build picks the x87 unit where long double is its format
// (then the control word must have its default settings, see
// floating_point_scope.h) and the integer implementation everywhere else;
// both give the same bits. Nothing else in the program names the underlying
// type.
#if SOLVER_SOFT_EXTENDED
using Extended = soft::SoftwareExtended;

inline constexpr bool kSoftwareExtended = true;
inline constexpr Extended kExtendedMax = Extended::FromFields({~std::uint64_t{0}, soft::kMaxBiased - 1});

constexpr soft::Fields FieldsOf(Extended v) noexcept { return v.fields(); }
constexpr Extended ExtendedFromFields(soft::Fields f) noexcept { return Extended::FromFields(f); }

// significand * 2^exponent; exact. Precondition: a normal, finite value.
constexpr Extended ExtendedFromParts(std::uint64_t significand, std::int32_t exponent) noexcept {
  return Extended::FromFields(soft::Pack(false, {significand, exponent}));
}
#else
using Extended = long double;

inline constexpr bool kSoftwareExtended = false;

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
static_assert(std::endian::native == std::endian::little, "the x87 layout below is little-endian");

inline constexpr Extended kExtendedMax = std::numeric_limits<Extended>::max();

// The x87 memory layout: 8 bytes of significand, then sign and exponent.
inline soft::Fields FieldsOf(Extended v) noexcept {
  unsigned char bytes[sizeof(Extended)];
  std::memcpy(bytes, &v, sizeof bytes);
  std::uint16_t sign_exponent;
  soft::Fields f;
  std::memcpy(&f.significand, bytes, 8);
  std::memcpy(&sign_exponent, bytes + 8, 2);
  f.sign_exponent = sign_exponent;
  return f;
}
inline Extended ExtendedFromFields(soft::Fields f) noexcept {
  unsigned char bytes[sizeof(Extended)] = {};
  const auto sign_exponent = static_cast<std::uint16_t>(f.sign_exponent);
  std::memcpy(bytes, &f.significand, 8);
  std::memcpy(bytes + 8, &sign_exponent, 2);
  Extended v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

// significand * 2^exponent; exact (every step is a power-of-two scaling of
// a value that stays normal). Precondition: a normal, finite value.
constexpr Extended ExtendedFromParts(std::uint64_t significand, std::int32_t exponent) noexcept {
  Extended v = static_cast<Extended>(significand);  // exact: below 2^64
  for (; exponent >= 64; exponent -= 64) v *= 0x1p64L;
  for (; exponent <= -64; exponent += 64) v *= 0x1p-64L;
  for (; exponent > 0; --exponent) v *= 2;
  for (; exponent < 0; ++exponent) v /= 2;
  return v;
}
#endif

// The same format in integer arithmetic in every build, with the same bits
// for every operation, for work that must raise no floating-point flag: on
// the x87 unit every rounded operation raises the inexact flag, and putting
// the caller's flags back costs more than the arithmetic of a whole solve.
using IntegerExtended = soft::SoftwareExtended;

static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<double>::digits == 53,
              "stored values are IEEE 754 binary64");

// True for +inf and -inf. Written as a comparison so that on the x87 it
// stays a plain compare and does not depend on library classification
// functions.
constexpr bool IsInfinite(Extended v) noexcept { return v > kExtendedMax || v < -kExtendedMax; }
// For doubles the test is on the bits: a comparison would run on the SSE
// unit and raise its denormal flag for a subnormal operand.
constexpr bool IsInfinite(double v) noexcept {
  return (std::bit_cast<std::uint64_t>(v) & ~(std::uint64_t{1} << 63)) == (std::uint64_t{0x7FF} << 52);
}
constexpr bool IsZero(double v) noexcept { return (std::bit_cast<std::uint64_t>(v) << 1) == 0; }

}  // namespace solver
