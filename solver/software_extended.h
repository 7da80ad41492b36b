// The 64-bit-significand extended format in integer arithmetic, for machines
// whose long double is not the x87 format. Every operation gives the x87
// unit's result bit for bit (64-bit precision, round to nearest): the sum,
// difference, product and quotient are each rounded once, ties to even, in
// the 15-bit exponent range with gradual underflow; overflow gives infinity;
// invalid operations give the x87's default NaN. Exactly the operations the
// solver uses, nothing more.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>

#include "solver/extended_core.h"

namespace solver::soft {

class SoftwareExtended {
 public:
  constexpr SoftwareExtended() noexcept : significand_(0), biased_(0), sign_(0) {}
  // Widening is exact.
  constexpr SoftwareExtended(double value) noexcept
      : SoftwareExtended(FromDouble(std::bit_cast<std::uint64_t>(value))) {}
  template <std::integral T>
  constexpr SoftwareExtended(T value) noexcept : SoftwareExtended(FromFields(FromInteger(value))) {}

  static constexpr SoftwareExtended FromFields(Fields f) noexcept {
    return SoftwareExtended(f.significand, f.sign_exponent & kMaxBiased, f.sign_exponent & kSignBit);
  }
  constexpr Fields fields() const noexcept { return {significand_, sign_ | biased_}; }

  // The rounding to double: to nearest, ties to even, gradual underflow,
  // overflow to infinity; a NaN keeps its sign and the top of its payload.
  explicit constexpr operator double() const noexcept { return std::bit_cast<double>(ToDoubleBits()); }

  friend constexpr SoftwareExtended operator-(SoftwareExtended x) noexcept {
    x.sign_ ^= kSignBit;
    return x;
  }
  // Normal operands with a normal result take the short way, inline: the
  // rounding without the underflow limit, and one test that the result is
  // in range. Everything else (zeros, subnormals, infinities, NaNs, and
  // results that overflow or underflow) is computed again the general way.
  [[gnu::always_inline]] friend constexpr SoftwareExtended operator+(SoftwareExtended x, SoftwareExtended y) noexcept {
    SoftwareExtended r;
    if (BothNormal(x, y) && AddInRange(x, y, 0, &r)) [[likely]] return r;
    return FromFields(AddOutOfLine(x.significand_, x.sign_ | x.biased_, y.significand_, y.sign_ | y.biased_, false));
  }
  [[gnu::always_inline]] friend constexpr SoftwareExtended operator-(SoftwareExtended x, SoftwareExtended y) noexcept {
    SoftwareExtended r;
    if (BothNormal(x, y) && AddInRange(x, y, kSignBit, &r)) [[likely]] return r;
    return FromFields(AddOutOfLine(x.significand_, x.sign_ | x.biased_, y.significand_, y.sign_ | y.biased_, true));
  }
  [[gnu::always_inline]] friend constexpr SoftwareExtended operator*(SoftwareExtended x, SoftwareExtended y) noexcept {
    SoftwareExtended r;
    if (BothNormal(x, y) && MultiplyInRange(x, y, &r)) [[likely]] return r;
    return FromFields(MultiplyOutOfLine(x.significand_, x.sign_ | x.biased_, y.significand_, y.sign_ | y.biased_));
  }
  friend SoftwareExtended operator/(SoftwareExtended x, SoftwareExtended y) noexcept {
    SoftwareExtended r;
    if (BothNormal(x, y) && DivideInRange(x, y, &r)) [[likely]] return r;
    return FromFields(Divide(x.fields(), y.fields()));
  }

  // Comparisons as IEEE orders values: a NaN is unordered, the zeros equal.
  friend constexpr bool operator==(SoftwareExtended x, SoftwareExtended y) noexcept {
    return !IsNaN(x.fields()) && !IsNaN(y.fields()) && Key(x.fields()) == Key(y.fields());
  }
  friend constexpr bool operator<(SoftwareExtended x, SoftwareExtended y) noexcept {
    return !IsNaN(x.fields()) && !IsNaN(y.fields()) && Less(x.fields(), y.fields());
  }
  friend constexpr bool operator>(SoftwareExtended x, SoftwareExtended y) noexcept { return y < x; }
  friend constexpr bool operator<=(SoftwareExtended x, SoftwareExtended y) noexcept { return x < y || x == y; }
  friend constexpr bool operator>=(SoftwareExtended x, SoftwareExtended y) noexcept { return y <= x; }

  SoftwareExtended& operator+=(SoftwareExtended y) noexcept { return *this = *this + y; }
  SoftwareExtended& operator-=(SoftwareExtended y) noexcept { return *this = *this - y; }
  SoftwareExtended& operator*=(SoftwareExtended y) noexcept { return *this = *this * y; }
  SoftwareExtended& operator/=(SoftwareExtended y) noexcept { return *this = *this / y; }

 private:
  // The x87 "real indefinite", the result of every invalid operation.
  static constexpr Fields kDefaultNaN{0xC000000000000000u, kSignBit | kMaxBiased};
  static constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;

  static constexpr bool Negative(Fields f) noexcept { return (f.sign_exponent & kSignBit) != 0; }
  static constexpr std::uint32_t Biased(Fields f) noexcept { return f.sign_exponent & kMaxBiased; }
  static constexpr bool IsSpecial(Fields f) noexcept { return Biased(f) == kMaxBiased; }
  static constexpr bool IsNaN(Fields f) noexcept { return IsSpecial(f) && (f.significand << 1) != 0; }
  static constexpr bool IsZero(Fields f) noexcept { return Biased(f) == 0 && f.significand == 0; }
  // Exponent field neither 0 (zeros, subnormals) nor 0x7FFF; the leading
  // bit of such a value is always set.
  [[gnu::always_inline]] static constexpr bool BothNormal(SoftwareExtended x, SoftwareExtended y) noexcept {
    return x.biased_ - 1 < kMaxBiased - 1 && y.biased_ - 1 < kMaxBiased - 1;
  }
  static constexpr Fields Infinity(bool negative) noexcept {
    return {kTopBit, static_cast<std::uint32_t>((negative ? kSignBit : 0) | kMaxBiased)};
  }
  static constexpr Fields Zero(bool negative) noexcept { return {0, negative ? kSignBit : std::uint32_t{0}}; }

  // A NaN operand comes through quieted; of two, the one with the larger
  // significand, the first on a tie.
  static constexpr Fields PropagateNaN(Fields x, Fields y) noexcept {
    Fields r = !IsNaN(y) ? x : !IsNaN(x) ? y : (y.significand > x.significand ? y : x);
    r.significand |= kQuietBit;
    return r;
  }

  // The magnitude in encoding order (exponent field, then significand),
  // which is the order of the values for every non-NaN.
  struct MagnitudeKey {
    std::uint32_t biased;
    std::uint64_t significand;
    friend constexpr bool operator==(const MagnitudeKey&, const MagnitudeKey&) = default;
    friend constexpr bool operator<(const MagnitudeKey& a, const MagnitudeKey& b) {
      return a.biased != b.biased ? a.biased < b.biased : a.significand < b.significand;
    }
  };
  static constexpr MagnitudeKey Magnitude(Fields f) noexcept { return {Biased(f), f.significand}; }
  // Equal keys mean equal values; both zeros share the key of +0.
  struct SignedKey {
    bool negative;
    MagnitudeKey magnitude;
    friend constexpr bool operator==(const SignedKey&, const SignedKey&) = default;
  };
  static constexpr SignedKey Key(Fields f) noexcept { return {!IsZero(f) && Negative(f), Magnitude(f)}; }
  static constexpr bool Less(Fields x, Fields y) noexcept {
    const SignedKey a = Key(x), b = Key(y);
    if (a.negative != b.negative) return a.negative && !(IsZero(x) && IsZero(y));
    return a.negative ? b.magnitude < a.magnitude : a.magnitude < b.magnitude;
  }

  static constexpr SoftwareExtended FromDouble(std::uint64_t bits) noexcept {
    const auto biased = static_cast<std::uint32_t>((bits >> 52) & 0x7FF);
    if (biased - 1 < 0x7FE) [[likely]] {  // normal
      return SoftwareExtended((bits << 11) | kTopBit, biased + 16383 - 1023,
                              static_cast<std::uint32_t>(bits >> 48) & kSignBit);
    }
    return FromFields(FromSpecialDouble(bits));
  }
  // Zeros, subnormals, infinities and NaNs.
  static constexpr Fields FromSpecialDouble(std::uint64_t bits) noexcept {
    const bool negative = (bits >> 63) != 0;
    const std::uint64_t magnitude = bits & ~(std::uint64_t{1} << 63);
    if (magnitude == 0) return Zero(negative);
    if ((magnitude >> 52) == 0x7FF) {
      const std::uint64_t payload = (magnitude & ((std::uint64_t{1} << 52) - 1)) << 11;
      if (payload == 0) return Infinity(negative);
      return {kTopBit | kQuietBit | payload, static_cast<std::uint32_t>((negative ? kSignBit : 0) | kMaxBiased)};
    }
    return Pack(negative, FromDoubleMagnitude(magnitude));  // exact: within the normal range
  }

  template <std::integral T>
  static constexpr Fields FromInteger(T value) noexcept {
    if (value == 0) return Zero(false);
    bool negative = false;
    std::uint64_t m;
    if constexpr (std::signed_integral<T>) {
      negative = value < 0;
      m = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    } else {
      m = static_cast<std::uint64_t>(value);
    }
    return Pack(negative, soft::FromInteger(m));
  }

  constexpr std::uint64_t ToDoubleBits() const noexcept {
    // Within the normal doubles' exponents (-1022 ... 1023) the 11 lowest
    // bits are dropped. Adding the rounded 53-bit significand, leading bit
    // included, to the exponent field minus one gives the encoding; a
    // carry of the rounding moves into the exponent and, from the largest
    // binade, on to the infinity's encoding, which is the overflow's result.
    const std::uint32_t biased = biased_;
    if (biased - (16383 - 1022) < 2046) [[likely]] {
      const std::uint64_t kept = significand_ >> 11, rest = significand_ & 0x7FF;
      // Up when rest is above 0x400, or 0x400 and kept odd.
      const std::uint64_t up = (rest + (kept & 1) + 0x3FF) >> 11;
      return (static_cast<std::uint64_t>(sign_) << 48) |
             ((static_cast<std::uint64_t>(biased - (16383 - 1022)) << 52) + kept + up);
    }
    const Fields f = fields();
    const bool negative = Negative(f);
    const std::uint64_t sign = negative ? std::uint64_t{1} << 63 : 0;
    if (IsSpecial(f)) {
      const std::uint64_t payload = (f.significand << 1) >> 12;
      if (payload == 0 && (f.significand << 1) == 0) return sign | (std::uint64_t{0x7FF} << 52);
      return sign | (std::uint64_t{0x7FF} << 52) | payload | (std::uint64_t{1} << 51);
    }
    if (f.significand == 0) return sign;
    Unpacked m = MagnitudeOf(f);
    if ((m.significand & kTopBit) == 0) {  // subnormal
      const int z = std::countl_zero(m.significand);
      m = {m.significand << z, m.exponent - z};
    }
    std::uint64_t bits = 0;
    if (!RoundToDouble(m, negative, &bits)) return sign | (std::uint64_t{0x7FF} << 52);
    return bits;
  }

  // |x| < |y| for two finite values, from their exponent fields and
  // significands: the encoding order.
  [[gnu::always_inline]] static constexpr bool MagnitudeBelow(std::uint32_t bx, std::uint64_t mx, std::uint32_t by,
                                                              std::uint64_t my) noexcept {
#ifdef SOLVER_HAVE_UINT128
    // One compare and one subtract with borrow, no branch.
    return ((static_cast<unsigned __int128>(bx) << 64) | mx) < ((static_cast<unsigned __int128>(by) << 64) | my);
#else
    return bx < by || (bx == by && mx < my);
#endif
  }

  // The rounding of high:low, normalised (bit 63 of high set), to high; a
  // carry out of 64 bits moves to the exponent field. Up when low is above
  // one half, or exactly one half and high is odd.
  [[gnu::always_inline]] static constexpr void RoundNormalised(std::uint64_t& high, std::uint64_t low,
                                                               std::uint32_t& biased) noexcept {
    high += low > kTopBit - (high & 1) ? 1 : 0;
    if (high == 0) [[unlikely]] {  // 2^64 = 2^63 * 2
      high = kTopBit;
      ++biased;
    }
  }

  // The short ways for two normal operands, scalars throughout so that
  // nothing goes through memory. Each gives false where its result would
  // leave the normal range, or in a case it leaves to the general way.
  //
  // The product of two significands lies in [2^126, 2^128): at most a
  // one-place shift, and the biased exponent is bx + by - 16383, one more
  // when bit 127 is set. (As unsigned arithmetic an exponent below the range
  // wraps to a large number, so one test catches both ends.)
  [[gnu::always_inline]] static constexpr bool MultiplyInRange(SoftwareExtended x, SoftwareExtended y,
                                                               SoftwareExtended* out) noexcept {
    const Wide p = MultiplyWide(x.significand_, y.significand_);
    const bool top = (p.high >> 63) != 0;
    std::uint64_t high = top ? p.high : (p.high << 1) | (p.low >> 63);
    const std::uint64_t low = top ? p.low : p.low << 1;
    std::uint32_t biased = x.biased_ + y.biased_ - 16383 + (top ? 1 : 0);
    RoundNormalised(high, low, biased);
    if (biased - 1 >= kMaxBiased - 1) return false;
    *out = SoftwareExtended(high, biased, x.sign_ ^ y.sign_);
    return true;
  }

  // The quotient of two significands, scaled by 2^63 or 2^64 so that it
  // lies in [2^63, 2^64): the biased exponent is bx - by + 16383, one less
  // for the larger scaling. Only where the remainder lies against half the
  // divisor decides the rounding. (An exact half cannot occur, but is
  // rounded right anyway.)
  [[gnu::always_inline]] static bool DivideInRange(SoftwareExtended x, SoftwareExtended y,
                                                   SoftwareExtended* out) noexcept {
    const bool below = x.significand_ < y.significand_;
    const std::uint64_t high = below ? x.significand_ : x.significand_ >> 1;
    const std::uint64_t low = below ? 0 : x.significand_ << 63;
    std::uint64_t remainder;
    std::uint64_t q = DivideWide(high, low, y.significand_, &remainder);
    std::uint32_t biased = x.biased_ - y.biased_ + 16383 - (below ? 1 : 0);
    const std::uint64_t complement = y.significand_ - remainder;
    q += remainder > complement || (remainder == complement && (q & 1) != 0) ? 1 : 0;
    if (q == 0) [[unlikely]] {  // 2^64 = 2^63 * 2
      q = kTopBit;
      ++biased;
    }
    if (biased - 1 >= kMaxBiased - 1) return false;
    *out = SoftwareExtended(q, biased, x.sign_ ^ y.sign_);
    return true;
  }

  // The sum (flip 0) or difference (flip kSignBit): the smaller magnitude
  // aligned to the larger one's exponent in 128 bits, exactly when the
  // exponents differ by less than 64. An exact cancellation gives +0.
  [[gnu::always_inline]] static constexpr bool AddInRange(SoftwareExtended x, SoftwareExtended y, std::uint32_t flip,
                                                          SoftwareExtended* out) noexcept {
    const std::uint32_t sy = y.sign_ ^ flip;
    const std::uint32_t bx = x.biased_, by = y.biased_;
    const bool swap = MagnitudeBelow(bx, x.significand_, by, y.significand_);
    const std::uint64_t big = swap ? y.significand_ : x.significand_, small = swap ? x.significand_ : y.significand_;
    std::uint32_t biased = swap ? by : bx;
    const std::uint32_t d = swap ? by - bx : bx - by;
    const std::uint32_t sign = swap ? sy : x.sign_;
    std::uint64_t bh, bl;
    if (d < 64) [[likely]] {
      // Two shifts so that d = 0 gives 0, not a shift by 64.
      bh = small >> d, bl = (small << 1) << (63 - d);
    } else {
      // Far apart: the bits shifted out below 2^-128 of big's scale kept as
      // a sticky bit.
      bh = 0;
      bl = d == 64 ? small : d < 128 ? (small >> (d - 64)) | ((small << (128 - d)) != 0 ? 1 : 0) : 1;
    }
    std::uint64_t high, low;
    if (x.sign_ == sy) {
      low = bl;  // big's low half is zero
      high = big + bh;
      if (high < bh) {  // a carry out of 64 bits: halve
        // Only with d < 64, where bl = small << (64 - d) has its lowest bit
        // 0: nothing is lost.
        low = (low >> 1) | (high << 63);
        high = (high >> 1) | kTopBit;
        ++biased;
      }
    } else {
      low = 0 - bl;
      high = big - bh - (bl != 0 ? 1 : 0);
      if ((high >> 63) == 0) {
        if (high == 0) [[unlikely]] {
          if (low != 0) return false;
          *out = SoftwareExtended();
          return true;
        }
        const int z = std::countl_zero(high);  // 1 ... 63
        high = (high << z) | (low >> (64 - z));
        low <<= z;
        biased -= static_cast<std::uint32_t>(z);
      }
    }
    RoundNormalised(high, low, biased);
    if (biased - 1 >= kMaxBiased - 1) return false;
    *out = SoftwareExtended(high, biased, sign);
    return true;
  }

  [[gnu::always_inline]] static constexpr Fields AddNormal(Fields x, Fields y, bool subtract) noexcept {
    const std::uint32_t sx = x.sign_exponent & kSignBit, sy = (y.sign_exponent & kSignBit) ^ (subtract ? kSignBit : 0);
    const bool swap = Magnitude(x) < Magnitude(y);
    const Fields big = swap ? y : x, small = swap ? x : y;
    const Unpacked r = AddMagnitudes(MagnitudeOf(big), MagnitudeOf(small), sx != sy, kMinQuantum);
    if (r.significand == 0) return Zero(false);  // exact cancellation gives +0
    return PackWithSign(swap ? sy : sx, r);
  }

  static constexpr Fields Add(Fields x, Fields y, bool subtract) noexcept {
    if (IsNaN(x) || IsNaN(y)) return PropagateNaN(x, y);
    const bool nx = Negative(x), ny = Negative(y) != subtract;
    if (IsSpecial(x) || IsSpecial(y)) {
      if (IsSpecial(x) && IsSpecial(y) && nx != ny) return kDefaultNaN;
      return IsSpecial(x) ? Infinity(nx) : Infinity(ny);
    }
    const bool zx = IsZero(x), zy = IsZero(y);
    if (zx && zy) return Zero(nx && ny);
    if (zy) return x;
    if (zx) return {y.significand, static_cast<std::uint32_t>((ny ? kSignBit : 0) | Biased(y))};
    return AddNormal(x, y, subtract);  // also right for subnormal operands
  }

  static constexpr Fields Multiply(Fields x, Fields y) noexcept {
    if (IsNaN(x) || IsNaN(y)) return PropagateNaN(x, y);
    const bool negative = Negative(x) != Negative(y);
    if (IsSpecial(x) || IsSpecial(y)) {
      if (IsZero(x) || IsZero(y)) return kDefaultNaN;
      return Infinity(negative);
    }
    if (IsZero(x) || IsZero(y)) return Zero(negative);
    return Pack(negative, MultiplyMagnitudes(MagnitudeOf(x), MagnitudeOf(y), kMinQuantum));
  }

  // The general ways, out of line and with the fields as separate
  // arguments: passed as structures, each value's sign and exponent word
  // would go through memory on the way to the call.
  [[gnu::noinline, gnu::cold]] static constexpr Fields AddOutOfLine(std::uint64_t mx, std::uint32_t ex,
                                                                    std::uint64_t my, std::uint32_t ey,
                                                                    bool subtract) noexcept {
    return Add({mx, ex}, {my, ey}, subtract);
  }
  [[gnu::noinline, gnu::cold]] static constexpr Fields MultiplyOutOfLine(std::uint64_t mx, std::uint32_t ex,
                                                                         std::uint64_t my, std::uint32_t ey) noexcept {
    return Multiply({mx, ex}, {my, ey});
  }

  [[gnu::noinline]] static Fields Divide(Fields x, Fields y) noexcept {
    if (IsNaN(x) || IsNaN(y)) return PropagateNaN(x, y);
    const bool negative = Negative(x) != Negative(y);
    if (IsSpecial(x)) return IsSpecial(y) ? kDefaultNaN : Infinity(negative);
    if (IsSpecial(y)) return Zero(negative);
    if (IsZero(y)) return IsZero(x) ? kDefaultNaN : Infinity(negative);
    if (IsZero(x)) return Zero(negative);
    return Pack(negative, DivideMagnitudes(MagnitudeOf(x), MagnitudeOf(y), kMinQuantum));
  }

  // From the parts: biased exponent 0 ... 0x7FFF, sign 0 or kSignBit.
  constexpr SoftwareExtended(std::uint64_t significand, std::uint32_t biased, std::uint32_t sign) noexcept
      : significand_(significand), biased_(biased), sign_(sign) {}

  // The fields, kept apart so that the short ways need no masking.
  std::uint64_t significand_;
  std::uint32_t biased_;
  std::uint32_t sign_;
};

}  // namespace solver::soft
