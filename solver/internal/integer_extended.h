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
#include <type_traits>

#include "solver/internal/extended_bits.h"

namespace solver::soft {

class SoftwareExtended {
 public:
  constexpr SoftwareExtended() noexcept : significand_(0), exponent_(kZeroExponent), sign_(0) {}
  // Widening is exact.
  [[gnu::always_inline]] constexpr SoftwareExtended(double value) noexcept
      : SoftwareExtended(FromDouble(std::bit_cast<std::uint64_t>(value))) {}
  template <std::integral T>
  constexpr SoftwareExtended(T value) noexcept : SoftwareExtended(FromFields(FromInteger(value))) {}

  // From an encoding as the x87 unit stores it. An unnormal (exponent field
  // 1 ... 0x7FFE without the leading bit), which the unit rejects as an
  // invalid operand, becomes its default NaN; a pseudo-denormal (field 0
  // with the leading bit) reads as the unit reads it, as field 1.
  static constexpr SoftwareExtended FromFields(Fields f) noexcept {
    const std::uint32_t biased = f.sign_exponent & kMaxBiased, sign = f.sign_exponent & kSignBit;
    if (biased - 1 < kMaxBiased - 1) [[likely]] {
      if ((f.significand & kTopBit) == 0) return FromFields(kDefaultNaN);
      return SoftwareExtended(f.significand, biased + kOffset, sign);
    }
    if (biased == kMaxBiased) return SoftwareExtended(f.significand, kSpecialExponent, sign);
    if (f.significand == 0) return SoftwareExtended(0, kZeroExponent, sign);
    const int z = std::countl_zero(f.significand);  // a subnormal, normalised
    return SoftwareExtended(f.significand << z, kOffset + 1 - static_cast<std::uint32_t>(z), sign);
  }
  constexpr Fields fields() const noexcept {
    const std::uint32_t e = exponent_;
    if (e - (kOffset + 1) < kMaxBiased - 1) [[likely]] return {significand_, sign_ | (e - kOffset)};
    if (e == kSpecialExponent) return {significand_, sign_ | kMaxBiased};
    if (e == kZeroExponent) return {0, sign_};
    return {significand_ >> (kOffset + 1 - e), sign_};  // subnormal: denormalised again
  }

  // The rounding to double: to nearest, ties to even, gradual underflow,
  // overflow to infinity; a NaN keeps its sign and the top of its payload.
  explicit constexpr operator double() const noexcept { return std::bit_cast<double>(ToDoubleBits()); }

  friend constexpr SoftwareExtended operator-(SoftwareExtended x) noexcept {
    x.sign_ ^= kSignBit;
    return x;
  }
  // Finite nonzero operands with a normal result take the short way,
  // inline: the rounding without the underflow limit, and one test that the
  // result is in range. Zeros, infinities and NaNs carry exponents far
  // outside it (see kZeroExponent), so that same test sends them, with the
  // results that overflow or underflow, to the general way, which computes
  // them again from the encodings.
  [[gnu::always_inline]] friend constexpr SoftwareExtended operator+(SoftwareExtended x, SoftwareExtended y) noexcept {
    SoftwareExtended r;
    if (AddInRange(x, y, 0, &r)) [[likely]] return r;
    return AddOutOfLine(x.significand_, x.exponent_, x.sign_, y.significand_, y.exponent_, y.sign_);
  }
  [[gnu::always_inline]] friend constexpr SoftwareExtended operator-(SoftwareExtended x, SoftwareExtended y) noexcept {
    SoftwareExtended r;
    if (AddInRange(x, y, kSignBit, &r)) [[likely]] return r;
    return SubtractOutOfLine(x.significand_, x.exponent_, x.sign_, y.significand_, y.exponent_, y.sign_);
  }
  [[gnu::always_inline]] friend constexpr SoftwareExtended operator*(SoftwareExtended x, SoftwareExtended y) noexcept {
    SoftwareExtended r;
    if (MultiplyInRange(x, y, &r)) [[likely]] return r;
    return MultiplyOutOfLine(x.significand_, x.exponent_, x.sign_, y.significand_, y.exponent_, y.sign_);
  }
  [[gnu::always_inline]] friend SoftwareExtended operator/(SoftwareExtended x, SoftwareExtended y) noexcept {
    SoftwareExtended r;
    if (BothFiniteNonzero(x, y) && DivideInRange(x, y, &r)) [[likely]] return r;
    return FromFields(Divide(x.fields(), y.fields()));
  }

  // Comparisons as IEEE orders values: a NaN is unordered, the zeros equal.
  friend constexpr bool operator==(SoftwareExtended x, SoftwareExtended y) noexcept {
    return !x.IsNaN() && !y.IsNaN() && x.Key() == y.Key();
  }
  friend constexpr bool operator<(SoftwareExtended x, SoftwareExtended y) noexcept {
    return !x.IsNaN() && !y.IsNaN() && Less(x, y);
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
  // Neither zero nor infinite nor a NaN: normal or subnormal.
  [[gnu::always_inline]] static constexpr bool BothFiniteNonzero(SoftwareExtended x, SoftwareExtended y) noexcept {
    return x.exponent_ - kLowestExponent <= kHighestExponent - kLowestExponent &&
           y.exponent_ - kLowestExponent <= kHighestExponent - kLowestExponent;
  }
  static constexpr Fields Infinity(bool negative) noexcept {
    return {kTopBit, static_cast<std::uint32_t>((negative ? kSignBit : 0) | kMaxBiased)};
  }
  static constexpr Fields Zero(bool negative) noexcept { return {0, negative ? kSignBit : std::uint32_t{0}}; }

  // A NaN operand comes through quieted; of two, the one with the larger
  // significand, and of two with the same significand the positive one, in
  // either order, as the x87 chooses.
  static constexpr Fields PropagateNaN(Fields x, Fields y) noexcept {
    Fields r = !IsNaN(y)                        ? x
               : !IsNaN(x)                      ? y
               : y.significand != x.significand ? (y.significand > x.significand ? y : x)
               : Negative(x)                    ? y
                                                : x;
    r.significand |= kQuietBit;
    return r;
  }

  // The magnitude as (exponent, significand), which orders the values for
  // every non-NaN: zero's exponent is below every other, infinity's above.
  struct MagnitudeKey {
    std::uint32_t exponent;
    std::uint64_t significand;
    friend constexpr bool operator==(const MagnitudeKey&, const MagnitudeKey&) = default;
    friend constexpr bool operator<(const MagnitudeKey& a, const MagnitudeKey& b) {
      return a.exponent != b.exponent ? a.exponent < b.exponent : a.significand < b.significand;
    }
  };
  constexpr bool IsNaN() const noexcept { return exponent_ == kSpecialExponent && (significand_ << 1) != 0; }
  constexpr bool IsZero() const noexcept { return exponent_ == kZeroExponent; }
  // Equal keys mean equal values; both zeros share the key of +0.
  struct SignedKey {
    bool negative;
    MagnitudeKey magnitude;
    friend constexpr bool operator==(const SignedKey&, const SignedKey&) = default;
  };
  constexpr SignedKey Key() const noexcept { return {!IsZero() && sign_ != 0, {exponent_, significand_}}; }
  static constexpr bool Less(SoftwareExtended x, SoftwareExtended y) noexcept {
    const SignedKey a = x.Key(), b = y.Key();
    if (a.negative != b.negative) return a.negative && !(x.IsZero() && y.IsZero());
    return a.negative ? b.magnitude < a.magnitude : a.magnitude < b.magnitude;
  }

  [[gnu::always_inline]] static constexpr SoftwareExtended FromDouble(std::uint64_t bits) noexcept {
    const auto biased = static_cast<std::uint32_t>((bits >> 52) & 0x7FF);
    if (biased - 1 < 0x7FE) [[likely]] {  // normal
      return SoftwareExtended((bits << 11) | kTopBit, biased + (kOffset + 16383 - 1023),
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
    // Beside soft::RoundToDouble, which the other values take: for these it
    // saves that routine's subnormal and overflow branches and its
    // variable shift, one addition doing the rounding's carry and the
    // encoding at once.
    const std::uint32_t e = exponent_;
    if (e - (kOffset + 16383 - 1022) < 2046) [[likely]] {
      const std::uint64_t kept = significand_ >> 11, rest = significand_ & 0x7FF;
      // Up when rest is above 0x400, or 0x400 and kept odd.
      const std::uint64_t up = (rest + (kept & 1) + 0x3FF) >> 11;
      return (static_cast<std::uint64_t>(sign_) << 48) |
             ((static_cast<std::uint64_t>(e - (kOffset + 16383 - 1022)) << 52) + kept + up);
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

  // high:low doubled. On x86-64 as an addition and one with carry: GCC
  // would pick a double shift, several micro-operations on current cores.
  [[gnu::always_inline]] static constexpr void ShiftLeftOnce(std::uint64_t& high, std::uint64_t& low) noexcept {
#if defined(__x86_64__)
    if (!std::is_constant_evaluated()) {
      __asm__("addq %[low], %[low]\n\tadcq %[high], %[high]" : [high] "+r"(high), [low] "+r"(low) : : "cc");
      return;
    }
#endif
    high = (high << 1) | (low >> 63);
    low <<= 1;
  }

  // The rounding of high:low, normalised (bit 63 of high set), to high; a
  // carry out of 64 bits moves to the exponent field. Up when low is above
  // one half, or exactly one half and high is odd.
  // On x86-64 as three additions with carry: low + (2^63 - 1) + (high & 1)
  // carries exactly then, and the carry out of high is the one into the
  // exponent.
  // It is Round's last step (soft::Round, which ends every general way),
  // kept apart for the short ways: their results are normalised already and
  // never meet the underflow limit, so Round's normalisation and limit tests
  // would be dead weight on every inline product and sum, and its exponent
  // is the unbiased one, which the kept exponent field would have to be
  // converted to and back. The carry chain with the product's one-place
  // normalisation took the four-determinant loop from 95 to 76 ns
  // (bench/README.md). The operation-by-operation comparison with the x87
  // checks both roundings.
  [[gnu::always_inline]] static constexpr void RoundNormalised(std::uint64_t& high, std::uint64_t low,
                                                               std::uint32_t& exponent) noexcept {
    // An exact result needs no rounding. Products and sums of short
    // decimals and integers mostly are exact, and the test costs inexact
    // ones one instruction.
    if (low == 0) return;
    bool carry;
#if defined(__x86_64__) && defined(__GCC_ASM_FLAG_OUTPUTS__)
    if (!std::is_constant_evaluated()) {
      __asm__("btl $0, %k[high]\n\tadcq %[half], %[low]\n\tadcq $0, %[high]"
              : [high] "+r"(high), [low] "+r"(low), "=@ccc"(carry)
              : [half] "r"(kTopBit - 1));
    } else
#endif
    {
      high += low > kTopBit - (high & 1) ? 1 : 0;
      carry = high == 0;
    }
    if (carry) [[unlikely]] {  // 2^64 = 2^63 * 2
      high = kTopBit;
      ++exponent;
    }
  }

  // The short ways, scalars throughout so that nothing goes through memory.
  // Each gives false where its result would not be normal, where an operand
  // is zero, infinite or a NaN, or in a case it leaves to the general way.
  [[gnu::always_inline]] static constexpr bool Normal(std::uint32_t exponent) noexcept {
    return exponent - (kOffset + 1) < kMaxBiased - 1;
  }

  // The product of two significands lies in [2^126, 2^128): at most a
  // one-place shift, and the exponent is ex + ey - 16383, one more when bit
  // 127 is set. A zero's or a special value's exponent takes the sum far
  // outside the normal range, and so does a result that underflows, since
  // as unsigned arithmetic it wraps to a large number: one test for all.
  [[gnu::always_inline]] static constexpr bool MultiplyInRange(SoftwareExtended x, SoftwareExtended y,
                                                               SoftwareExtended* out) noexcept {
    const Wide p = MultiplyWide(x.significand_, y.significand_);
    std::uint64_t high = p.high, low = p.low;
    // The one-place normalisation of Round<true>, here on the kept exponent.
    const bool top = (high >> 63) != 0;
    if (!top) ShiftLeftOnce(high, low);
    std::uint32_t exponent = x.exponent_ + y.exponent_ - (kOffset + 16383) + (top ? 1 : 0);
    RoundNormalised(high, low, exponent);
    if (!Normal(exponent)) return false;
    *out = SoftwareExtended(high, exponent, x.sign_ ^ y.sign_);
    return true;
  }

  // The quotient of two significands, scaled by 2^63 or 2^64 so that it
  // lies in [2^63, 2^64): the biased exponent is bx - by + 16383, one less
  // for the larger scaling. Only where the remainder lies against half the
  // divisor decides the rounding. (An exact half cannot occur, but is
  // rounded right anyway.) Precondition: both operands finite and nonzero.
  // soft::DivideMagnitudes, the general way, makes the same decision by
  // encoding the remainder as a fraction word for Round; here it is taken
  // from the remainder at once, which saves building that word and Round's
  // normalisation and underflow tests on a quotient that needs neither.
  [[gnu::always_inline]] static bool DivideInRange(SoftwareExtended x, SoftwareExtended y,
                                                   SoftwareExtended* out) noexcept {
    const bool below = x.significand_ < y.significand_;
    const std::uint64_t high = below ? x.significand_ : x.significand_ >> 1;
    const std::uint64_t low = below ? 0 : x.significand_ << 63;
    std::uint64_t remainder;
    std::uint64_t q = DivideWide(high, low, y.significand_, &remainder);
    std::uint32_t exponent = x.exponent_ - y.exponent_ + (kOffset + 16383) - (below ? 1 : 0);
    const std::uint64_t complement = y.significand_ - remainder;
    q += remainder > complement || (remainder == complement && (q & 1) != 0) ? 1 : 0;
    if (q == 0) [[unlikely]] {  // 2^64 = 2^63 * 2
      q = kTopBit;
      ++exponent;
    }
    if (!Normal(exponent)) return false;
    *out = SoftwareExtended(q, exponent, x.sign_ ^ y.sign_);
    return true;
  }

  // The sum (flip 0) or difference (flip kSignBit): the smaller magnitude
  // aligned to the larger one's exponent in 128 bits, exactly when the
  // exponents differ by less than 64. An exact cancellation gives +0.
  // A zero operand lies so far below any other value that it always takes
  // the far alignment, where it becomes the sticky bit: far below half a
  // unit, so the sum rounds to the other operand, as x + 0 is x. Two zeros,
  // or two infinities or NaNs, have equal exponents and end in a result out
  // of range or in the cancellation, which lets only finite values through.
  [[gnu::always_inline]] static constexpr bool AddInRange(SoftwareExtended x, SoftwareExtended y, std::uint32_t flip,
                                                          SoftwareExtended* out) noexcept {
    const std::uint32_t sy = y.sign_ ^ flip;
    const std::uint32_t bx = x.exponent_, by = y.exponent_;
    const bool swap = MagnitudeBelow(bx, x.significand_, by, y.significand_);
    const std::uint64_t big = swap ? y.significand_ : x.significand_, small = swap ? x.significand_ : y.significand_;
    std::uint32_t exponent = swap ? by : bx;
    const std::uint32_t d = swap ? by - bx : bx - by;
    const std::uint32_t sign = swap ? sy : x.sign_;
    const Wide aligned = AlignBelow(small, d);
    const std::uint64_t bh = aligned.high, bl = aligned.low;
    std::uint64_t high, low;
    if (x.sign_ == sy) {
      low = bl;  // big's low half is zero
      high = big + bh;
      if (high < bh) {  // a carry out of 64 bits: halve
        // Only with d < 64, where bl = small << (64 - d) has its lowest bit
        // 0: nothing is lost.
        low = (low >> 1) | (high << 63);
        high = (high >> 1) | kTopBit;
        ++exponent;
      }
    } else {
      low = 0 - bl;
      high = big - bh - (bl != 0 ? 1 : 0);
      if ((high >> 63) == 0) {
        if (high == 0) [[unlikely]] {
          // Two equal finite magnitudes, or two zeros, give +0; infinity
          // minus infinity does not.
          if (low != 0 || exponent == kSpecialExponent) return false;
          *out = SoftwareExtended();
          return true;
        }
        // Round's normalisation, for the one case that needs it: the
        // cancellation of leading bits.
        const int z = std::countl_zero(high);  // 1 ... 63
        high = (high << z) | (low >> (64 - z));
        low <<= z;
        exponent -= static_cast<std::uint32_t>(z);
      }
    }
    RoundNormalised(high, low, exponent);
    if (!Normal(exponent)) return false;
    *out = SoftwareExtended(high, exponent, sign);
    return true;
  }

  [[gnu::always_inline]] static constexpr Fields AddNormal(Fields x, Fields y, bool subtract) noexcept {
    const std::uint32_t sx = x.sign_exponent & kSignBit, sy = (y.sign_exponent & kSignBit) ^ (subtract ? kSignBit : 0);
    const bool swap = MagnitudeKey{Biased(x), x.significand} < MagnitudeKey{Biased(y), y.significand};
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

  // The general ways, out of line, on the encodings. The parts are passed
  // as separate words: as structures, each value's exponent and sign would
  // be packed into one register on the way to the call, and the compiler
  // then keeps them packed in vector registers on the short ways too.
  [[gnu::noinline, gnu::cold]] static constexpr SoftwareExtended AddOutOfLine(std::uint64_t mx, std::uint32_t ex,
                                                                              std::uint32_t sx, std::uint64_t my,
                                                                              std::uint32_t ey,
                                                                              std::uint32_t sy) noexcept {
    return FromFields(Add(SoftwareExtended(mx, ex, sx).fields(), SoftwareExtended(my, ey, sy).fields(), false));
  }
  // (Apart from the addition, not by a flipped sign: a NaN keeps its own.)
  [[gnu::noinline, gnu::cold]] static constexpr SoftwareExtended SubtractOutOfLine(std::uint64_t mx, std::uint32_t ex,
                                                                                   std::uint32_t sx, std::uint64_t my,
                                                                                   std::uint32_t ey,
                                                                                   std::uint32_t sy) noexcept {
    return FromFields(Add(SoftwareExtended(mx, ex, sx).fields(), SoftwareExtended(my, ey, sy).fields(), true));
  }
  [[gnu::noinline, gnu::cold]] static constexpr SoftwareExtended MultiplyOutOfLine(std::uint64_t mx, std::uint32_t ex,
                                                                                   std::uint32_t sx, std::uint64_t my,
                                                                                   std::uint32_t ey,
                                                                                   std::uint32_t sy) noexcept {
    return FromFields(Multiply(SoftwareExtended(mx, ex, sx).fields(), SoftwareExtended(my, ey, sy).fields()));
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

  // From the parts as they are kept (see exponent_), sign 0 or kSignBit.
  constexpr SoftwareExtended(std::uint64_t significand, std::uint32_t exponent, std::uint32_t sign) noexcept
      : significand_(significand), exponent_(exponent), sign_(sign) {}

  // How the value is kept, apart from its encoding: a finite nonzero value
  // is normalised (bit 63 of the significand set) with exponent_ its biased
  // exponent plus kOffset, below kOffset + 1 for a subnormal; a zero and
  // the infinities and NaNs have exponents far below and far above that
  // range, so that the short ways' one range test on a result also turns
  // them away. The significand of an infinity or NaN is its encoding's.
  static constexpr std::uint32_t kOffset = std::uint32_t{1} << 24;
  static constexpr std::uint32_t kZeroExponent = std::uint32_t{1} << 22;
  static constexpr std::uint32_t kSpecialExponent = std::uint32_t{1} << 26;
  static constexpr std::uint32_t kLowestExponent = kOffset + 1 - 63;  // the smallest subnormal
  static constexpr std::uint32_t kHighestExponent = kOffset + kMaxBiased - 1;

  std::uint64_t significand_;
  std::uint32_t exponent_;
  std::uint32_t sign_;
};

}  // namespace solver::soft
