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

// From this significand on, 5S has 67 bits (66 below): ceil(2^66 / 5).
inline constexpr std::uint64_t kSixtySevenBitQuintuple = 14757395258967641293u;

// Bit r: what rounding 5S / 4 to an integer adds to S + floor(S / 4) when
// S = r modulo 64 (S < 2^66 / 5). S - r is a multiple of 64, so 5(S - r) / 4
// is an even integer: the fraction and the parity are those of 5r / 4.
inline constexpr std::uint64_t kQuartersRoundUp = [] {
  std::uint64_t bits = 0;
  for (std::uint64_t r = 0; r < 64; ++r) {
    const std::uint64_t kept = 5 * r / 4, rest = 5 * r % 4;
    if (rest > 2 || (rest == 2 && kept % 2 != 0)) bits |= std::uint64_t{1} << r;
  }
  return bits;
}();

// Bit r: what floor(5S / 8) rounded to nearest, ties to even, adds to
// floor(S / 2) + floor(S / 8) when S = r modulo 64; 5(S - r) / 8 and
// (S - r) / 2 + (S - r) / 8 are the same even integer.
inline constexpr std::uint64_t kEighthsRoundUp = [] {
  std::uint64_t bits = 0;
  for (std::uint64_t r = 0; r < 64; ++r) {
    const std::uint64_t kept = 5 * r / 8, rest = 5 * r % 8;
    const std::uint64_t rounded = kept + (rest > 4 || (rest == 4 && kept % 2 != 0) ? 1 : 0);
    const std::uint64_t added = rounded - (r / 2 + r / 8);
    if (added > 1) throw "more than one bit to add";  // not a constant expression: fails the build
    bits |= added << r;
  }
  return bits;
}();

// One rounded multiplication by ten without a product: v = S * 2^q times
// ten is 5S * 2^(q + 1), and 5S has 66 bits below S = 2^66 / 5 and 67 from
// there on, of which 2 or 3 are dropped. floor(5S / 4) = S + floor(S / 4), and
// floor(5S / 8) = floor(S / 2) + floor(S / 8) + (a carry of the two
// dropped fractions); what that carry and the rounding add is 0 or 1 and
// depends on S modulo 64 only, so it is one bit of a constant, picked by a
// shift by S. Both candidates are computed and one chosen without a branch:
// which one depends on the value, and the accumulator's dependency chain is
// then a shift, an addition and the choice. (A chain of 128-bit products
// and Round, on varied values, took about five times as long per
// multiplication, most of it in Round's operand-dependent branches.)
// Precondition: v normalised, the product in the normal range.
inline soft::Unpacked TimesTenPortable(soft::Unpacked v) noexcept {
  const std::uint64_t s = v.significand;
  // Below 2^66 / 5, S + floor(S / 4) + 1 stays below 2^64: the largest S
  // there gives 2^64 - 1 exactly, with nothing to round.
  const std::uint64_t quarters = s + (s >> 2) + ((kQuartersRoundUp >> (s & 63)) & 1);
  const std::uint64_t eighths = (s >> 1) + (s >> 3) + ((kEighthsRoundUp >> (s & 63)) & 1);
  const std::uint64_t wide = s >= kSixtySevenBitQuintuple ? ~std::uint64_t{0} : 0;
  return {quarters ^ ((quarters ^ eighths) & wide), v.exponent + 3 + static_cast<std::int32_t>(wide & 1)};
}

// The same on x86-64: the bit as the carry of a bit test (which takes its
// position modulo 64), added with the carry, and the choice as a
// conditional move. GCC compiles the portable form with a branch on the
// choice, which the values decide.
inline soft::Unpacked TimesTen(soft::Unpacked v) noexcept {
#if defined(__x86_64__)
  const std::uint64_t s = v.significand;
  std::uint64_t quarters = s >> 2, eighths = s >> 1;
  std::int32_t exponent = v.exponent;
  __asm__(
      "btq %[s], %[quarters_up]\n\t"
      "adcq %[s], %[quarters]\n\t"
      "btq %[s], %[eighths_up]\n\t"
      "adcq %[eighth], %[eighths]\n\t"
      "cmpq %[limit], %[s]\n\t"
      "cmovaeq %[eighths], %[quarters]\n\t"
      "sbbl $-4, %[exponent]"  // + 4, or + 3 with the borrow of S below the limit
      : [quarters] "+&r"(quarters), [eighths] "+&r"(eighths), [exponent] "+r"(exponent)
      : [s] "r"(s), [eighth] "r"(s >> 3), [quarters_up] "r"(kQuartersRoundUp), [eighths_up] "r"(kEighthsRoundUp),
        [limit] "r"(kSixtySevenBitQuintuple)
      : "cc");
  return {quarters, exponent};
#else
  return TimesTenPortable(v);
#endif
}

// acc = acc * 10 + digit for the digits from rest on, each operation
// rounded to 64 bits as the Extended operations round it, starting from the
// exact part. Skips the separator as ExtendedMantissa does; digits is the
// number of digits from rest on, the separator not counted.
// Precondition: exact nonzero (it reached the limit of ExactDigits) and
// OnLongIntegerPath.
inline soft::Unpacked AccumulateLongMantissa(std::uint64_t exact, const char* rest, std::int64_t digits) noexcept {
  soft::Unpacked acc = soft::FromInteger(exact);
  const char* p = rest;
  // A digit, at most 9, is below half the accumulator's lowest bit from
  // 2^5 on, and then rounds away: after the first few digits past 2^64 only
  // the multiplications are left. Adding zero changes nothing; the
  // accumulator, above 2^63 from its first multiplication on, always has
  // the larger magnitude.
  for (; digits != 0 && acc.exponent < 5; ++p) {
    if (!IsDigit(*p)) continue;
    --digits;
    acc = TimesTen(acc);
    const auto d = static_cast<std::uint64_t>(*p - '0');
    if (acc.exponent < 5 && d != 0) {
      acc = soft::AddMagnitudes(acc, soft::FromInteger(d), false, soft::kNoQuantumLimit);
    }
  }
  for (; digits != 0; --digits) acc = TimesTen(acc);
  return acc;
}

// The value of a long mantissa on the integer path, before the sign. Out of
// line so that the short texts' parsing loop is compiled without it.
// Precondition: as AccumulateLongMantissa.
[[gnu::noinline]] inline soft::Unpacked LongIntegerPathMagnitude(std::uint64_t exact, const char* rest,
                                                                 std::int64_t digits, std::int32_t e) noexcept {
  return soft::ScaleByPowerOfTen(AccumulateLongMantissa(exact, rest, digits), e);
}

// Eight bytes of text as one word, the first byte lowest.
inline std::uint64_t LoadEightBytes(const char* p) noexcept {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

inline constexpr std::uint64_t kEachByte = 0x0101010101010101u;

// Nonzero in each byte of w that is not a digit, zero in each digit below
// the first such byte. A byte is a digit when its high half is 3 and
// adding 6 leaves it 3. Only a byte of FA or more carries into the next one
// when 6 is added, and such a byte is itself marked: what is above it may
// be wrong, what is below it is not.
inline std::uint64_t NonDigitBytes(std::uint64_t w) noexcept {
  const std::uint64_t high_halves = 0xF0 * kEachByte, threes = 0x30 * kEachByte;
  return ((w & high_halves) ^ threes) | (((w + 6 * kEachByte) & high_halves) ^ threes);
}

// The value of eight digits, the first one the most significant, in three
// lane-wise steps: neighbouring bytes to pairs (d * 10 + next, in the even
// bytes), pairs to fours in 16-bit lanes, fours to the eight.
inline std::uint64_t EightDigitsValue(std::uint64_t w) noexcept {
  w -= 0x30 * kEachByte;
  w = ((w * 10) + (w >> 8)) & 0x00FF00FF00FF00FFu;
  w = ((w * 100) + (w >> 16)) & 0x0000FFFF0000FFFFu;
  return (w & 0xFFFFFFFFu) * 10000 + (w >> 32);
}

// Past the digits from p on.
// The eight-byte loops here and in AccumulateExactDigits are marked as the
// exception: short fields, the common case, then keep the byte loop on the
// straight path. Unmarked, GCC put the eight-byte loops there instead, and
// "1", "-12.25" and "1e-300" took 10-25 % longer than with the byte loops
// alone.
inline const char* SkipDigits(const char* p, const char* end) noexcept {
  if (end - p >= 8) [[unlikely]] {
    for (; end - p >= 8; p += 8) {
      const std::uint64_t marks = NonDigitBytes(LoadEightBytes(p));
      if (marks != 0) return p + std::countr_zero(marks) / 8;
    }
  }
  while (p != end && IsDigit(*p)) ++p;
  return p;
}

// acc = acc * 10 + digit for the digits from p on, as long as they stay
// exact (see ExactDigits); where a digit could leave that range, *rest
// points to it and the digits from there on are skipped. Gives the end of
// the digits.
inline const char* AccumulateExactDigits(const char* p, const char* end, std::uint64_t* acc,
                                         const char** rest) noexcept {
  std::uint64_t small = *acc;
  // Below 10^11 eight more digits stay below 10^19, with every value on the
  // way below 10^18, under the limit: the byte loop would take all eight.
  if (end - p >= 8) [[unlikely]] {
    for (; end - p >= 8 && small < 100000000000u; p += 8) {
      const std::uint64_t w = LoadEightBytes(p);
      if (NonDigitBytes(w) != 0) break;
      small = small * 100000000 + EightDigitsValue(w);
    }
  }
  for (; p != end && IsDigit(*p); ++p) {
    if (small >= kExactLimit) {
      *rest = p;
      p = SkipDigits(p, end);
      break;
    }
    small = small * 10 + static_cast<unsigned>(*p - '0');
  }
  *acc = small;
  return p;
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
  std::int64_t rest_digits = 0;       // digits from rest to end, the separator not counted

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
[[gnu::always_inline]] inline bool Parse(std::string_view text, const Utf8Char& separator, ParsedNumber* out) noexcept {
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
  p = AccumulateExactDigits(p, end, &small, &rest);
  const char* const integer_end = p;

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
    p = rest == nullptr ? AccumulateExactDigits(p, end, &small, &rest) : SkipDigits(p, end);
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
  if (rest != nullptr) {
    // The separator lies between rest and the mantissa's end when rest is
    // in the integer digits and a fraction follows them.
    const bool separator_in_rest = rest < integer_end && mantissa_end != integer_end;
    out->rest_digits = (mantissa_end - rest) - (separator_in_rest ? static_cast<std::ptrdiff_t>(separator.size) : 0);
  }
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
    return RoundIntegerPath(LongIntegerPathMagnitude(number.small, number.rest, number.rest_digits, e),
                            number.negative);
  }
  const double value = ExtendedPathCoefficient(number.small, number.rest, number.end, e, number.negative);
  if (IsInfinite(value)) return std::nullopt;
  return value;
}

}  // namespace solver::internal
