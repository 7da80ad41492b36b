// The integer core of the 64-bit-significand extended format: wide integer
// helpers, the one rounding routine, and the encoding into sign, 15-bit
// biased exponent and 64-bit significand. Used by the software Extended type
// and by the integer paths of reading and writing. No floating-point
// operation anywhere, so nothing here reads or changes the floating-point
// environment, and no value's memory layout is assumed (right on big-endian
// machines too).
//
// Define SOLVER_PORTABLE_WIDE to use 64-bit arithmetic only, as on a compiler
// without a 128-bit integer type; the tests build it that way once so that
// the portable path is checked on every machine.
#pragma once

#include <bit>
#include <cstdint>

namespace solver::soft {

#if defined(__SIZEOF_INT128__) && !defined(SOLVER_PORTABLE_WIDE)
#define SOLVER_HAVE_UINT128 1
#endif

// A positive value significand * 2^exponent; significand 0 is zero. Values
// in the normal range have bit 63 of the significand set; a rounded
// subnormal result may have it clear.
struct Unpacked {
  std::uint64_t significand;
  std::int32_t exponent;
};

// The encoded form: the sign in bit 15 of sign_exponent (the bits above are
// zero; 32 bits wide because 16-bit arithmetic is slow), the biased exponent
// (bias 16383) in its low 15 bits, the significand with its explicit leading
// bit. Exponent field 0 holds zeros and subnormals (scale 2^-16445), 0x7FFF
// infinities (significand 2^63) and NaNs.
struct Fields {
  std::uint64_t significand;
  std::uint32_t sign_exponent;
  friend constexpr bool operator==(const Fields&, const Fields&) = default;
};

inline constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
inline constexpr std::uint32_t kSignBit = 0x8000;
inline constexpr std::uint32_t kMaxBiased = 0x7FFF;
// A normal value is significand * 2^(biased - kBiasPlus63).
inline constexpr std::int32_t kBiasPlus63 = 16383 + 63;
// The quantum of the subnormals, and so the finest one of the format.
inline constexpr std::int32_t kMinQuantum = 1 - kBiasPlus63;
// For the integer paths, whose values stay far inside the normal range.
inline constexpr std::int32_t kNoQuantumLimit = -(1 << 30);

// The high and low halves of a * b.
struct Wide {
  std::uint64_t high, low;
};

[[gnu::always_inline]] constexpr Wide MultiplyWide(std::uint64_t a, std::uint64_t b) noexcept {
#ifdef SOLVER_HAVE_UINT128
  const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
  return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
  const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFFu)};
#endif
}

// floor((high * 2^64 + low) / d) and the remainder. Precondition: high < d,
// so the quotient fits in 64 bits.
inline std::uint64_t DivideWide(std::uint64_t high, std::uint64_t low, std::uint64_t d, std::uint64_t* remainder) noexcept {
#if defined(SOLVER_HAVE_UINT128) && defined(__x86_64__)
  // One instruction; the library routine for a 128-bit division costs more.
  std::uint64_t q, r;
  __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(low), "d"(high), "rm"(d) : "cc");
  *remainder = r;
  return q;
#elif defined(SOLVER_HAVE_UINT128)
  const unsigned __int128 n = (static_cast<unsigned __int128>(high) << 64) | low;
  *remainder = static_cast<std::uint64_t>(n % d);
  return static_cast<std::uint64_t>(n / d);
#else
  // Restoring division, one quotient bit a step; the bit shifted out of the
  // partial remainder stands for 2^64, which always exceeds d.
  std::uint64_t q = 0;
  for (int i = 0; i < 64; ++i) {
    const bool carry = (high >> 63) != 0;
    high = (high << 1) | (low >> 63);
    low <<= 1;
    q <<= 1;
    if (carry || high >= d) {
      high -= d;
      q |= 1;
    }
  }
  *remainder = high;
  return q;
#endif
}

// The one rounding: value = (high * 2^64 + low) * 2^exponent, not zero,
// rounded to nearest with ties to even, to a 64-bit significand whose lowest
// bit is worth no less than 2^min_quantum. With kMinQuantum that is the
// format's gradual underflow: the result may then be subnormal (bit 63
// clear) or zero. Overflow is left to Pack. kOnePlace: the caller knows
// bit 62 or 63 of high is set (a product of normal significands), and the
// normalisation is then one shift without a branch.
template <bool kOnePlace = false>
[[gnu::always_inline]] constexpr Unpacked Round(std::uint64_t high, std::uint64_t low, std::int32_t exponent,
                                                std::int32_t min_quantum) noexcept {
  if constexpr (kOnePlace) {
    const auto z = static_cast<int>((high >> 63) ^ 1);
    high = (high << z) | ((low >> 63) & static_cast<std::uint64_t>(z));
    low <<= z;
    exponent -= z;
  } else if ((high >> 63) == 0) {
    if (high == 0) {
      high = low;
      low = 0;
      exponent -= 64;
    }
    const int z = std::countl_zero(high);
    if (z != 0) {
      high = (high << z) | (low >> (64 - z));
      low <<= z;
      exponent -= z;
    }
  }
  std::int32_t quantum = exponent + 64;  // the worth of high's lowest bit
  // (With kNoQuantumLimit, a constant, the test folds away.)
  if (min_quantum != kNoQuantumLimit && quantum < min_quantum) [[unlikely]] {
    // Denormalise; the bits shifted out are kept as a sticky lowest bit,
    // far below the halfway bit, so the rounding below stays exact.
    const std::int32_t s = min_quantum - quantum;
    quantum = min_quantum;
    if (s < 64) {
      const bool sticky = (low << (64 - s)) != 0;
      low = (high << (64 - s)) | (low >> s) | (sticky ? 1 : 0);
      high >>= s;
    } else if (s == 64) {
      low = high | (low != 0 ? 1 : 0);
      high = 0;
    } else if (s < 128) {
      const bool sticky = low != 0 || (high << (128 - s)) != 0;
      low = (high >> (s - 64)) | (sticky ? 1 : 0);
      high = 0;
    } else {
      low = 1;  // below a quarter of the quantum: rounds to zero
      high = 0;
    }
  }
  // Up when low is above one half, or exactly one half and high is odd.
  if (low > kTopBit - (high & 1)) {
    if (++high == 0) [[unlikely]] {  // carried out of 64 bits: 2^64 = 2^63 * 2
      high = kTopBit;
      ++quantum;
    }
  }
  return {high, quantum};
}

// Encodes a result of Round(..., kMinQuantum) with the given sign bit (0 or
// kSignBit): overflow (biased exponent beyond 0x7FFE) is infinity, as
// round-to-nearest gives.
[[gnu::always_inline]] constexpr Fields PackWithSign(std::uint32_t sign, Unpacked v) noexcept {
  const std::uint32_t biased = static_cast<std::uint32_t>(v.exponent + kBiasPlus63);
  if (biased - 1 < kMaxBiased - 1 && (v.significand & kTopBit) != 0) [[likely]] return {v.significand, sign | biased};
  if (v.significand == 0) return {0, sign};
  if ((v.significand & kTopBit) == 0) return {v.significand, sign};  // subnormal; v.exponent == kMinQuantum
  return {kTopBit, sign | kMaxBiased};  // overflow
}

constexpr Fields Pack(bool negative, Unpacked v) noexcept { return PackWithSign(negative ? kSignBit : 0, v); }

// |value| of a finite encoded value as significand * 2^exponent (the
// significand unnormalised for subnormals).
[[gnu::always_inline]] constexpr Unpacked MagnitudeOf(Fields f) noexcept {
  const std::int32_t biased = f.sign_exponent & kMaxBiased;
  return {f.significand, (biased == 0 ? 1 : biased) - kBiasPlus63};
}

// The same for a normal value (exponent field 1 ... 0x7FFE).
[[gnu::always_inline]] constexpr Unpacked NormalMagnitudeOf(Fields f) noexcept {
  return {f.significand, static_cast<std::int32_t>(f.sign_exponent & kMaxBiased) - kBiasPlus63};
}

// Precondition: a, b nonzero finite significands (any normalisation).
constexpr Unpacked MultiplyMagnitudes(Unpacked a, Unpacked b, std::int32_t min_quantum) noexcept {
  const Wide p = MultiplyWide(a.significand, b.significand);
  return Round(p.high, p.low, a.exponent + b.exponent, min_quantum);
}

// Precondition: a, b normalised (bit 63 set).
[[gnu::always_inline]] constexpr Unpacked MultiplyNormalised(Unpacked a, Unpacked b, std::int32_t min_quantum) noexcept {
  const Wide p = MultiplyWide(a.significand, b.significand);
  return Round<true>(p.high, p.low, a.exponent + b.exponent, min_quantum);
}

// Precondition: a, b nonzero finite significands (any normalisation, or
// normalised when kNormalised).
template <bool kNormalised = false>
inline Unpacked DivideMagnitudes(Unpacked a, Unpacked b, std::int32_t min_quantum) noexcept {
  const int za = kNormalised ? 0 : std::countl_zero(a.significand);
  const int zb = kNormalised ? 0 : std::countl_zero(b.significand);
  const std::uint64_t x = a.significand << za, y = b.significand << zb;
  // q = floor(x * 2^k / y) lies in [2^63, 2^64) for the k chosen.
  const int k = x < y ? 64 : 63;
  const std::uint64_t high = k == 64 ? x : x >> 1;
  const std::uint64_t low = k == 64 ? 0 : x << 63;
  std::uint64_t r;
  const std::uint64_t q = DivideWide(high, low, y, &r);
  // value = (q + r / y) * 2^e
  const std::int32_t e = (a.exponent - za) - (b.exponent - zb) - k;
  std::uint64_t fraction;
  if (e >= min_quantum) {
    // No denormalisation: only where r / y lies against one half matters.
    // (An exact half cannot occur, but is encoded right anyway.)
    const std::uint64_t complement = y - r;
    fraction = r == 0 ? 0 : r > complement ? kTopBit | 1 : r == complement ? kTopBit : 1;
  } else {
    std::uint64_t r2;
    fraction = DivideWide(r, 0, y, &r2);
    if (r2 != 0) fraction |= 1;
  }
  return Round(q, fraction, e - 64, min_quantum);
}

// The smaller operand of a sum, significand small, aligned d binades below
// the larger one's significand: as the high and low words of a 128-bit
// significand on the larger one's scale. Bits shifted out below 2^-128 of
// that scale are kept as a sticky lowest bit, far below the halfway bit,
// so the rounding that follows stays exact. The one alignment of every
// addition, the general way's and the short way's.
[[gnu::always_inline]] constexpr Wide AlignBelow(std::uint64_t small, std::uint32_t d) noexcept {
  if (d < 64) [[likely]] {
    // Two shifts so that d = 0 gives 0, not a shift by 64; 63 - d as
    // ~d & 63, which the shift instruction's own masking makes one NOT.
    return {small >> d, (small << 1) << (~d & 63)};
  }
  return {0, d == 64 ? small : d < 128 ? (small >> (d - 64)) | ((small << (128 - d)) != 0 ? 1 : 0) : 1};
}

// The sum (subtract false) or difference of two nonzero finite magnitudes
// with |a| >= |b| in encoding order (same exponent scale: both from
// MagnitudeOf). Returns significand 0 for an exact cancellation.
[[gnu::always_inline]] constexpr Unpacked AddMagnitudes(Unpacked a, Unpacked b, bool subtract, std::int32_t min_quantum) noexcept {
  // a as a.significand * 2^64 * 2^(a.exponent - 64), b aligned to it.
  const Wide aligned = AlignBelow(b.significand, static_cast<std::uint32_t>(a.exponent - b.exponent));
  const std::uint64_t bh = aligned.high, bl = aligned.low;
  std::int32_t exponent = a.exponent - 64;
  std::uint64_t high, low;
  if (!subtract) {
    low = bl;  // a's low half is zero
    high = a.significand + bh;
    if (high < bh) {  // carry out of 128 bits: halve, keeping a sticky bit
      low = (low >> 1) | (high << 63) | (low & 1);
      high = (high >> 1) | kTopBit;
      ++exponent;
    }
  } else {
    low = 0 - bl;
    high = a.significand - bh - (bl != 0 ? 1 : 0);
    if (high == 0 && low == 0) return {0, 0};
  }
  return Round(high, low, exponent, min_quantum);
}

// Precondition: m nonzero. Exact.
constexpr Unpacked FromInteger(std::uint64_t m) noexcept {
  const int shift = std::countl_zero(m);
  return {m << shift, -shift};
}

// The rounding point: the bits of the double nearest to the value (ties to
// even), gradually underflowing below 2^-1022. Returns false when the
// rounding overflows (at or above 2^1024 - 2^970).
constexpr bool RoundToDouble(Unpacked v, bool negative, std::uint64_t* bits) noexcept {
  const std::uint64_t sign = negative ? std::uint64_t{1} << 63 : 0;
  if (v.significand == 0) {
    *bits = sign;
    return true;
  }
  // Unbiased exponent of the leading bit; below -1022 the quantum stays at
  // 2^-1074 and more bits are dropped.
  const std::int32_t lead = v.exponent + 63;
  if (lead >= -1022 && lead <= 1023 && (v.significand >> 63) != 0) [[likely]] {
    // The doubles' normal range, as for nearly every value: the same steps
    // with the 11 dropped bits a constant.
    std::uint64_t k = v.significand >> 11;
    const std::uint64_t r = v.significand & 0x7FF;
    k += (r > 0x400 || (r == 0x400 && (k & 1) != 0)) ? 1 : 0;
    // k in [2^52, 2^53]; 2^53 carries into the next binade, which the
    // exponent field takes as one more when added to the fraction bits.
    if (lead == 1023 && k == (std::uint64_t{1} << 53)) return false;
    *bits = sign + (static_cast<std::uint64_t>(lead + 1022) << 52) + k;
    return true;
  }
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
constexpr Unpacked FromDoubleMagnitude(std::uint64_t magnitude_bits) noexcept {
  const auto biased = static_cast<std::int32_t>(magnitude_bits >> 52);
  const std::uint64_t fraction = magnitude_bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0) {  // subnormal: fraction * 2^-1074
    const Unpacked u = FromInteger(fraction);
    return {u.significand, u.exponent - 1074};
  }
  return {(fraction | (std::uint64_t{1} << 52)) << 11, biased - 1023 - 63};
}

}  // namespace solver::soft
