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
#include <cstring>

#include "solver/extended.h"
#include "solver/power_of_ten.h"

namespace solver::soft {

// A positive value significand * 2^exponent with the significand's bit 63
// set, or zero with significand 0.
struct Unpacked {
  std::uint64_t significand;
  std::int32_t exponent;
};

using Uint128 = unsigned __int128;

// Precondition: x is positive, finite and normal. Halving and doubling are
// exact, so the result is x exactly. Used at compile time on the tables.
constexpr Unpacked Unpack(Extended x) {
  std::int32_t e = 0;
  while (x >= 2) x /= 2, ++e;
  while (x < 1) x *= 2, --e;
  return {static_cast<std::uint64_t>(x * 0x1p63L), e - 63};
}

template <std::size_t N>
constexpr std::array<Unpacked, N> UnpackAll(const std::array<Extended, N>& table) {
  std::array<Unpacked, N> out{};
  for (std::size_t k = 0; k < N; ++k) out[k] = Unpack(table[k]);
  return out;
}

// Tables A and B, bit for bit the Extended entries.
inline constexpr std::array<Unpacked, 32> kPowersOfTenA = UnpackAll(solver::kPowersOfTenA);
inline constexpr std::array<Unpacked, 16> kPowersOfTenB = UnpackAll(solver::kPowersOfTenB);

// Precondition: v nonzero; value = v * 2^exponent.
inline Unpacked RoundTo64Bits(Uint128 v, std::int32_t exponent) noexcept {
  const auto high = static_cast<std::uint64_t>(v >> 64);
  const int bits = high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(static_cast<std::uint64_t>(v));
  const int drop = bits - 64;
  if (drop <= 0) return {static_cast<std::uint64_t>(v) << -drop, exponent + drop};
  std::uint64_t kept = static_cast<std::uint64_t>(v >> drop);
  const Uint128 rest = v & ((Uint128{1} << drop) - 1);
  const Uint128 half = Uint128{1} << (drop - 1);
  std::int32_t e = exponent + drop;
  if (rest > half || (rest == half && (kept & 1) != 0)) {
    if (++kept == 0) {  // carried out of 64 bits: 2^64 = 2^63 * 2
      kept = std::uint64_t{1} << 63;
      ++e;
    }
  }
  return {kept, e};
}

// Precondition: m nonzero. Exact.
inline Unpacked FromInteger(std::uint64_t m) noexcept {
  const int shift = std::countl_zero(m);
  return {m << shift, -shift};
}

// Precondition: a, b normalised (nonzero).
inline Unpacked Multiply(Unpacked a, Unpacked b) noexcept {
  return RoundTo64Bits(static_cast<Uint128>(a.significand) * b.significand, a.exponent + b.exponent);
}

// Precondition: a, b normalised (nonzero).
inline Unpacked Divide(Unpacked a, Unpacked b) noexcept {
  // q = floor(a * 2^k / b) lies in [2^63, 2^64) for the k chosen; the
  // numerator is below b * 2^64, so the hardware division cannot overflow.
  const int k = a.significand < b.significand ? 64 : 63;
  const Uint128 numerator = static_cast<Uint128>(a.significand) << k;
  std::uint64_t q, r;
  __asm__("divq %4"
          : "=a"(q), "=d"(r)
          : "a"(static_cast<std::uint64_t>(numerator)), "d"(static_cast<std::uint64_t>(numerator >> 64)),
            "rm"(b.significand)
          : "cc");
  std::int32_t e = a.exponent - b.exponent - k;
  // Round: the remainder against half the divisor (2r vs b without
  // overflow). An exact tie cannot arise: a quotient of two 64-bit integers
  // that is a dyadic rational has at most 64 significant bits and is exact.
  const std::uint64_t complement = b.significand - r;
  if (r > complement || (r == complement && (q & 1) != 0)) {
    if (++q == 0) {
      q = std::uint64_t{1} << 63;
      ++e;
    }
  }
  return {q, e};
}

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
inline Extended ToExtended(Unpacked v, bool negative) noexcept {
  if (v.significand == 0) return negative ? -0.0L : 0.0L;
  // value = (significand / 2^63) * 2^(exponent + 63); the bias is 16383.
  const auto sign_and_exponent =
      static_cast<std::uint16_t>((negative ? 0x8000 : 0) | static_cast<std::uint16_t>(v.exponent + 63 + 16383));
  unsigned char bytes[sizeof(Extended)] = {};
  std::memcpy(bytes, &v.significand, 8);
  std::memcpy(bytes + 8, &sign_and_exponent, 2);
  Extended x;
  std::memcpy(&x, bytes, sizeof x);
  return x;
}

// The rounding point: the bits of the double nearest to the value (ties to
// even), gradually underflowing below 2^-1022. Returns false when the
// rounding overflows (at or above 2^1024 - 2^970).
inline bool RoundToDouble(Unpacked v, bool negative, std::uint64_t* bits) noexcept {
  const std::uint64_t sign = negative ? std::uint64_t{1} << 63 : 0;
  if (v.significand == 0) {
    *bits = sign;
    return true;
  }
  // Unbiased exponent of the leading bit; below -1022 the quantum stays at
  // 2^-1074 and more bits are dropped.
  const std::int32_t lead = v.exponent + 63;
  const std::int32_t drop = lead >= -1022 ? 11 : 11 + (-1022 - lead);
  std::uint64_t kept;
  bool up;
  if (drop >= 65) {
    kept = 0, up = false;  // below half the smallest subnormal
  } else if (drop == 64) {
    kept = 0;
    up = v.significand > (std::uint64_t{1} << 63);  // exactly half rounds to even, to 0
  } else {
    kept = v.significand >> drop;
    const std::uint64_t rest = v.significand & ((std::uint64_t{1} << drop) - 1);
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    up = rest > half || (rest == half && (kept & 1) != 0);
  }
  if (up) ++kept;
  if (lead >= -1022) {
    // kept in [2^52, 2^53]; 2^53 is the carry into the next binade.
    std::int32_t e = lead;
    if (kept == (std::uint64_t{1} << 53)) kept >>= 1, ++e;
    if (e > 1023) return false;
    *bits = sign | (static_cast<std::uint64_t>(e + 1023) << 52) | (kept & ((std::uint64_t{1} << 52) - 1));
  } else {
    // A subnormal's fraction field is kept itself; a carry to 2^52 is the
    // smallest normal, whose encoding is the same bits.
    *bits = sign | kept;
  }
  return true;
}

// |value| of a finite nonzero double, exactly, from its bits (no
// floating-point operation, so a subnormal raises no denormal flag).
inline Unpacked FromDoubleMagnitude(std::uint64_t magnitude_bits) noexcept {
  const auto biased = static_cast<std::int32_t>(magnitude_bits >> 52);
  const std::uint64_t fraction = magnitude_bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0) {  // subnormal: fraction * 2^-1074
    const Unpacked u = FromInteger(fraction);
    return {u.significand, u.exponent - 1074};
  }
  return {(fraction | (std::uint64_t{1} << 52)) << 11, biased - 1023 - 63};
}

}  // namespace solver::soft
