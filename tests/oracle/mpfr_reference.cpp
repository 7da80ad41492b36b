#include "mpfr_reference.h"

#include <gmp.h>
#include <mpfr.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

namespace oracle {
namespace {

// ---------------------------------------------------------------------------
// Binary formats and MPFR's exponent range
//
// MPFR writes a nonzero number as 0.1bbb... * 2^e. With the exponent range
// [emin, emax] and mpfr_subnormalize, a variable of precision p behaves like
// an IEEE-style format whose smallest subnormal is 2^(emin - 1) and whose
// largest finite value is (1 - 2^-p) * 2^emax.

struct BinaryFormat {
  mpfr_prec_t precision;
  mpfr_exp_t emin;
  mpfr_exp_t emax;
};

// 80-bit extended: smallest subnormal 2^-16445, smallest normal 2^-16382,
// largest finite (2 - 2^-63) * 2^16383.
constexpr BinaryFormat kExtended{64, -16444, 16384};
// binary64: smallest subnormal 2^-1074, largest finite (2 - 2^-52) * 2^1023.
constexpr BinaryFormat kDouble{53, -1073, 1024};

// Puts an exponent range in force for a scope. MPFR requires every operand to
// lie in the current range, so each computation runs inside the range of the
// format it emulates, and the one step that leaves a format (extended to
// double) goes through mpfr_check_range.
class ExponentRange {
 public:
  ExponentRange(mpfr_exp_t emin, mpfr_exp_t emax) : saved_emin_(mpfr_get_emin()), saved_emax_(mpfr_get_emax()) {
    Set(emin, emax);
  }
  explicit ExponentRange(const BinaryFormat& format) : ExponentRange(format.emin, format.emax) {}
  static ExponentRange Widest() { return ExponentRange(mpfr_get_emin_min(), mpfr_get_emax_max()); }
  ~ExponentRange() { Set(saved_emin_, saved_emax_); }
  ExponentRange(const ExponentRange&) = delete;
  ExponentRange& operator=(const ExponentRange&) = delete;

 private:
  static void Set(mpfr_exp_t emin, mpfr_exp_t emax) {
    if (mpfr_set_emin(emin) != 0 || mpfr_set_emax(emax) != 0) std::abort();
  }
  mpfr_exp_t saved_emin_;
  mpfr_exp_t saved_emax_;
};

// An mpfr_t with value semantics.
class Float {
 public:
  explicit Float(mpfr_prec_t precision) {
    mpfr_init2(v_, precision);
    mpfr_set_zero(v_, +1);
  }
  Float(const Float& other) {
    mpfr_init2(v_, mpfr_get_prec(other.v_));
    mpfr_set(v_, other.v_, MPFR_RNDN);  // same precision: exact
  }
  Float(Float&& other) noexcept {
    mpfr_init2(v_, MPFR_PREC_MIN);
    mpfr_swap(v_, other.v_);
  }
  Float& operator=(Float other) noexcept {
    mpfr_swap(v_, other.v_);
    return *this;
  }
  ~Float() { mpfr_clear(v_); }

  mpfr_ptr get() { return v_; }
  mpfr_srcptr get() const { return v_; }

 private:
  mpfr_t v_;
};

class Integer {
 public:
  Integer() { mpz_init(z_); }
  ~Integer() { mpz_clear(z_); }
  Integer(const Integer&) = delete;
  Integer& operator=(const Integer&) = delete;
  mpz_ptr get() { return z_; }
  mpz_srcptr get() const { return z_; }

 private:
  mpz_t z_;
};

Float SmallInteger(unsigned long value) {
  Float f(64);
  mpfr_set_ui(f.get(), value, MPFR_RNDN);
  return f;
}

// One operation rounded once, from its exact result, into `format`: MPFR
// rounds to the format's precision, and mpfr_subnormalize, told which way
// that rounding went, rounds again to the subnormal precision when the result
// is below the normal range without the error of a double rounding.
template <typename Operation>
std::pair<Float, int> RoundedInFormat(const BinaryFormat& format, Operation operation) {
  ExponentRange range(format);
  Float result(format.precision);
  int ternary = operation(result.get());
  ternary = mpfr_subnormalize(result.get(), ternary, MPFR_RNDN);
  return {std::move(result), ternary};
}

// The rounding point: a value, exact or extended, becomes a double by one
// rounding, to nearest, ties to even. The rounding to 53 bits is done where
// the exponent is unbounded; mpfr_check_range and mpfr_subnormalize then
// bring the result into the double range using the direction of that same
// rounding, so a subnormal or zero result is still rounded once from the
// original value.
struct RoundedDouble {
  Float value{53};
  bool overflow = false;
};

template <typename Operation>
RoundedDouble RoundedToDouble(Operation operation_at_53_bits) {
  RoundedDouble out;
  int ternary;
  {
    auto wide = ExponentRange::Widest();
    ternary = operation_at_53_bits(out.value.get());
  }
  {
    ExponentRange range(kDouble);
    ternary = mpfr_check_range(out.value.get(), ternary, MPFR_RNDN);
    mpfr_subnormalize(out.value.get(), ternary, MPFR_RNDN);
  }
  out.overflow = mpfr_inf_p(out.value.get()) != 0;
  return out;
}

RoundedDouble RoundToDouble(const Float& value) {
  return RoundedToDouble([&](mpfr_ptr out) { return mpfr_set(out, value.get(), MPFR_RNDN); });
}

double ToNativeDouble(const Float& double_value) {
  // The value is a double already; this only changes its representation.
  return mpfr_get_d(double_value.get(), MPFR_RNDN);
}

// Extended-precision operations that remember whether any of them overflowed.
// An infinite operand gives an infinite result, so the flag stays meaningful
// through later steps. The *Into forms write a 64-bit result that may be one
// of the operands, which spares an allocation in the long loops.
class ExtendedArithmetic {
 public:
  Float Multiply(const Float& a, const Float& b) { return Fresh(mpfr_mul, a, b); }
  Float Divide(const Float& a, const Float& b) { return Fresh(mpfr_div, a, b); }
  Float Add(const Float& a, const Float& b) { return Fresh(mpfr_add, a, b); }
  Float Subtract(const Float& a, const Float& b) { return Fresh(mpfr_sub, a, b); }
  void MultiplyInto(Float& result, const Float& a, const Float& b) { Apply(mpfr_mul, result, a, b); }
  void DivideInto(Float& result, const Float& a, const Float& b) { Apply(mpfr_div, result, a, b); }
  void AddInto(Float& result, const Float& a, const Float& b) { Apply(mpfr_add, result, a, b); }
  bool overflowed() const { return overflowed_; }

 private:
  using Binary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
  Float Fresh(Binary op, const Float& a, const Float& b) {
    Float result(kExtended.precision);
    Apply(op, result, a, b);
    return result;
  }
  void Apply(Binary op, Float& result, const Float& a, const Float& b) {
    if (mpfr_get_prec(result.get()) != kExtended.precision) throw std::logic_error("extended result of wrong precision");
    ExponentRange range(kExtended);
    const int ternary = op(result.get(), a.get(), b.get(), MPFR_RNDN);
    mpfr_subnormalize(result.get(), ternary, MPFR_RNDN);
    if (mpfr_inf_p(result.get())) overflowed_ = true;
  }
  bool overflowed_ = false;
};

// ---------------------------------------------------------------------------
// Extended values as bit fields

ExtendedBits ToBits(const Float& x) {
  ExtendedBits bits;
  bits.negative = mpfr_signbit(x.get()) != 0;
  if (mpfr_nan_p(x.get())) throw std::logic_error("NaN in the reference");
  if (mpfr_inf_p(x.get())) {
    bits.biased_exponent = 0x7FFF;
    bits.significand = std::uint64_t{1} << 63;
    return bits;
  }
  if (mpfr_zero_p(x.get())) return bits;

  Integer z;
  mpfr_exp_t e = mpfr_get_z_2exp(z.get(), x.get());  // |x| = |z| * 2^e
  mpz_abs(z.get(), z.get());
  const long size = static_cast<long>(mpz_sizeinbase(z.get(), 2));
  if (size < 64) {
    mpz_mul_2exp(z.get(), z.get(), static_cast<mp_bitcnt_t>(64 - size));
    e -= 64 - size;
  } else if (size > 64) {
    throw std::logic_error("more than 64 significant bits in an extended value");
  }
  const long binary_exponent = e + 63;  // 2^binary_exponent <= |x| < 2^(binary_exponent + 1)
  if (binary_exponent >= -16382) {
    if (binary_exponent > 16383) throw std::logic_error("extended value out of range");
    bits.biased_exponent = static_cast<std::uint16_t>(binary_exponent + 16383);
  } else {
    const auto shift = static_cast<mp_bitcnt_t>(-16382 - binary_exponent);
    if (mpz_scan1(z.get(), 0) < shift) throw std::logic_error("subnormal with bits below 2^-16445");
    mpz_tdiv_q_2exp(z.get(), z.get(), shift);
    bits.biased_exponent = 0;
  }
  bits.significand = mpz_get_ui(z.get());
  static_assert(sizeof(unsigned long) == 8, "mpz_get_ui must deliver 64 bits");
  return bits;
}

Float FromBits(const ExtendedBits& bits) {
  Float x(64);
  ExponentRange range(kExtended);
  if (bits.biased_exponent == 0x7FFF) {
    if (bits.significand != std::uint64_t{1} << 63) throw std::logic_error("NaN pattern");
    mpfr_set_inf(x.get(), bits.negative ? -1 : +1);
    return x;
  }
  if (bits.significand == 0) {
    mpfr_set_zero(x.get(), bits.negative ? -1 : +1);
    return x;
  }
  const long exponent = bits.biased_exponent == 0 ? -16445 : static_cast<long>(bits.biased_exponent) - 16383 - 63;
  if (mpfr_set_ui_2exp(x.get(), bits.significand, exponent, MPFR_RNDN) != 0) {
    throw std::logic_error("extended bits not exact at 64 bits");
  }
  if (bits.negative) mpfr_neg(x.get(), x.get(), MPFR_RNDN);
  return x;
}

// ---------------------------------------------------------------------------
// Powers of ten and the scaling

// The extended value nearest to 10^k, from the exact integer.
std::pair<Float, int> NearestPower(unsigned k) {
  Integer power;
  mpz_ui_pow_ui(power.get(), 10, k);
  return RoundedInFormat(kExtended, [&](mpfr_ptr out) { return mpfr_set_z(out, power.get(), MPFR_RNDN); });
}

std::vector<Float> BuildTable(unsigned count, unsigned step) {
  std::vector<Float> table;
  for (unsigned k = 0; k < count; ++k) table.push_back(NearestPower(k * step).first);
  return table;
}

const std::vector<Float>& TableA() {
  static const std::vector<Float> table = BuildTable(32, 1);  // 10^k
  return table;
}
const std::vector<Float>& TableB() {
  static const std::vector<Float> table = BuildTable(16, 32);  // 10^(32k)
  return table;
}
const std::vector<Float>& TableC() {
  static const std::vector<Float> table = BuildTable(10, 512);  // 10^(512k)
  return table;
}

constexpr std::int64_t kScaleLimit = 5120;

Float Scale(const Float& value, std::int64_t n, ExtendedArithmetic& arithmetic) {
  if (n == 0) return value;
  Float v(kExtended.precision);
  mpfr_set(v.get(), value.get(), MPFR_RNDN);  // exact: the value has at most 64 bits
  // Beyond the tables, one rounded step by C[9] (about 10^4608) at a time.
  // A zero or an infinity stays what it is through every further step, so
  // the walk may stop there; this keeps the reference fast for any n without
  // borrowing the library's bound.
  const Float& largest = TableC()[9];
  for (; n <= -kScaleLimit; n += 4608) {
    if (mpfr_zero_p(v.get()) || mpfr_inf_p(v.get())) return v;
    arithmetic.DivideInto(v, v, largest);
  }
  for (; n >= kScaleLimit; n -= 4608) {
    if (mpfr_zero_p(v.get()) || mpfr_inf_p(v.get())) return v;
    arithmetic.MultiplyInto(v, v, largest);
  }
  const bool multiply = n > 0;
  const std::int64_t m = multiply ? n : -n;
  auto apply = [&](const Float& factor) {
    if (multiply) {
      arithmetic.MultiplyInto(v, v, factor);
    } else {
      arithmetic.DivideInto(v, v, factor);
    }
  };
  apply(TableA()[static_cast<std::size_t>(m % 32)]);
  const std::int64_t j = m / 32;
  if (j == 0) return v;
  if (j % 16 != 0) apply(TableB()[static_cast<std::size_t>(j % 16)]);
  const std::int64_t i = j / 16;
  if (i != 0) apply(TableC()[static_cast<std::size_t>(i)]);
  return v;
}

// ---------------------------------------------------------------------------
// Reading

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

std::optional<Float> ReadExtended(std::u32string_view text, char32_t separator) {
  ExponentRange range(kExtended);
  static const Float kTen = SmallInteger(10);
  static const std::vector<Float> kDigits = [] {
    std::vector<Float> digits;
    for (unsigned long d = 0; d < 10; ++d) digits.push_back(SmallInteger(d));
    return digits;
  }();

  std::size_t pos = 0;
  const std::size_t end = text.size();
  auto at = [&](char32_t c) { return pos < end && text[pos] == c; };

  while (at(U' ')) ++pos;

  bool negative = false;
  if (at(U'+') || at(U'-')) {
    negative = text[pos] == U'-';
    ++pos;
  }

  const std::size_t mantissa_start = pos;
  ExtendedArithmetic arithmetic;
  Float accumulator = SmallInteger(0);
  auto take_digit = [&] {
    const auto d = static_cast<std::size_t>(text[pos] - U'0');
    arithmetic.MultiplyInto(accumulator, accumulator, kTen);
    arithmetic.AddInto(accumulator, accumulator, kDigits[d]);
    ++pos;
  };

  std::int64_t decimal_exponent = 0;
  while (pos < end && IsDigit(text[pos])) take_digit();
  if (at(separator)) {
    ++pos;
    while (pos < end && IsDigit(text[pos])) {
      take_digit();
      --decimal_exponent;
    }
  }
  if (pos == mantissa_start) return std::nullopt;

  if (at(U'E') || at(U'e')) {
    ++pos;
    bool exponent_negative = false;
    if (at(U'+') || at(U'-')) {
      exponent_negative = text[pos] == U'-';
      ++pos;
    }
    std::int64_t x = 0;
    while (pos < end && IsDigit(text[pos])) {
      x = 10 * x + (text[pos] - U'0');
      ++pos;
      if (x >= 500) break;
    }
    decimal_exponent += exponent_negative ? -x : x;
  }

  while (at(U' ')) ++pos;
  if (pos != end) return std::nullopt;

  Float value = Scale(accumulator, decimal_exponent, arithmetic);
  if (negative) mpfr_neg(value.get(), value.get(), MPFR_RNDN);  // exact, zero included
  if (arithmetic.overflowed()) return std::nullopt;
  return value;
}

std::optional<Float> ReadExtendedUtf8(std::string_view utf8_text, char32_t separator) {
  const std::optional<std::u32string> text = DecodeUtf8(utf8_text);
  if (!text) return std::nullopt;
  return ReadExtended(*text, separator);
}

// The coefficient as the solve command holds it: nullopt for a rejected
// text, overflow set when the rounding to double overflows.
struct CoefficientValue {
  bool rejected = true;
  RoundedDouble rounded;
};

CoefficientValue ReadAndRound(std::string_view utf8_text, char32_t separator) {
  CoefficientValue out;
  const std::optional<Float> value = ReadExtendedUtf8(utf8_text, separator);
  if (!value) return out;
  out.rejected = false;
  out.rounded = RoundToDouble(*value);
  return out;
}

// ---------------------------------------------------------------------------
// Writing

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

constexpr std::uint64_t kTenTo17 = 100000000000000000ULL;
constexpr std::uint64_t kTenTo18 = 1000000000000000000ULL;
constexpr std::uint64_t kTenTo15 = 1000000000000000ULL;
constexpr std::uint64_t kTenTo14 = 100000000000000ULL;

// S rounded to an integer, to nearest, ties to even.
std::uint64_t RoundToInteger(const Float& s) {
  Integer n;
  mpfr_get_z(n.get(), s.get(), MPFR_RNDN);
  if (mpz_sgn(n.get()) < 0 || !mpz_fits_ulong_p(n.get())) {
    throw std::logic_error("scaled value does not fit 64 bits: the exponent estimate is off by more than one");
  }
  return mpz_get_ui(n.get());
}

std::uint64_t DivideByTenTiesToEven(std::uint64_t n) {
  std::uint64_t q = n / 10;
  const std::uint64_t r = n % 10;
  if (r > 5 || (r == 5 && (q & 1) != 0)) ++q;
  return q;
}

}  // namespace

// ---------------------------------------------------------------------------
// Public interface

std::optional<ExtendedBits> ReadNumber(std::string_view utf8_text, char32_t separator) {
  const std::optional<Float> value = ReadExtendedUtf8(utf8_text, separator);
  if (!value) return std::nullopt;
  return ToBits(*value);
}

Coefficient ReadCoefficient(std::string_view utf8_text, char32_t separator) {
  const CoefficientValue c = ReadAndRound(utf8_text, separator);
  Coefficient out;
  if (c.rejected) {
    out.outcome = Coefficient::Outcome::kRejected;
  } else if (c.rounded.overflow) {
    out.outcome = Coefficient::Outcome::kOverflow;
  } else {
    out.outcome = Coefficient::Outcome::kValue;
    out.value = ToNativeDouble(c.rounded.value);
  }
  return out;
}

ScaledBits ScaleByPowerOfTen(const ExtendedBits& value, std::int32_t n) {
  ExponentRange range(kExtended);
  ExtendedArithmetic arithmetic;
  Float v = FromBits(value);
  const bool infinite_input = mpfr_inf_p(v.get()) != 0;
  const Float scaled = Scale(v, n, arithmetic);
  return {ToBits(scaled), arithmetic.overflowed() || infinite_input};
}

PowerOfTen NearestExtendedPowerOfTen(unsigned k) {
  auto [value, ternary] = NearestPower(k);
  return {ToBits(value), ternary == 0};
}

DecimalDigits ToDecimalDigits(double value, std::optional<int> first_exponent) {
  DecimalDigits out;
  if (std::isnan(value)) {
    out.kind = DecimalDigits::Kind::kNotANumber;
    return out;
  }
  if (std::isinf(value)) {
    out.kind = DecimalDigits::Kind::kInfinite;
    out.negative = std::signbit(value);
    return out;
  }
  if (value == 0) return out;

  ExponentRange range(kExtended);
  Float magnitude(53);
  mpfr_set_d(magnitude.get(), std::fabs(value), MPFR_RNDN);  // exact

  // 2^b <= |value| < 2^(b + 1); MPFR's exponent is one more than b.
  const std::int64_t b = mpfr_get_exp(magnitude.get()) - 1;
  std::int64_t e = FloorDiv(b * 19728, 65536) + 1;
  out.estimated_exponent = static_cast<int>(e);
  if (first_exponent) e = *first_exponent;

  std::uint64_t n = 0;
  for (;;) {
    ExtendedArithmetic arithmetic;
    const Float s = Scale(magnitude, 18 - e, arithmetic);
    if (arithmetic.overflowed()) throw std::logic_error("the scaling of a double overflowed");
    n = RoundToInteger(s);
    if (n >= kTenTo18) {
      n = DivideByTenTiesToEven(n);
      ++e;
      ++out.divisions;
      if (n == kTenTo18) {  // 10^18 itself: one more digit position
        n = kTenTo17;
        ++e;
      }
      if (n >= kTenTo18) throw std::logic_error("N is still 19 digits long after one division");
      break;
    }
    if (n < kTenTo17) {
      --e;
      if (++out.rescales > 3) throw std::logic_error("the normalisation does not settle");
      continue;
    }
    break;
  }

  out.n = n;

  // Cut to 15 digits, halves up, on N.
  std::uint64_t q = n / 1000;
  const std::uint64_t d16 = (n / 100) % 10;
  if (d16 >= 5) {
    ++q;
    if (q == kTenTo15) {
      q = kTenTo14;
      ++e;
    }
  }
  out.digits = std::to_string(q);
  while (out.digits.back() == '0') out.digits.pop_back();
  out.exponent = static_cast<int>(e);
  out.negative = std::signbit(value);
  return out;
}

std::string WriteNumber(double value, char32_t separator) { return LayOut(ToDecimalDigits(value), separator); }

std::string LayOut(const DecimalDigits& form, char32_t separator) {
  if (form.kind == DecimalDigits::Kind::kNotANumber) return "NAN";
  if (form.kind == DecimalDigits::Kind::kInfinite) return form.negative ? "-INF" : "INF";
  if (form.digits.empty()) return "0";

  const std::string sep = EncodeUtf8(separator);
  const std::string& d = form.digits;
  const int k = static_cast<int>(d.size());
  const int e = form.exponent;
  std::string text = form.negative ? "-" : "";
  if (e > 15 || e < -3) {
    text += d[0];
    if (k > 1) text += sep + d.substr(1);
    text += 'E';
    if (e - 1 < 0) text += '-';
    text += std::to_string(std::abs(e - 1));
  } else if (e >= 1) {
    for (int i = 0; i < e; ++i) text += i < k ? d[static_cast<std::size_t>(i)] : '0';
    if (k > e) text += sep + d.substr(static_cast<std::size_t>(e));
  } else {
    text += "0" + sep + std::string(static_cast<std::size_t>(-e), '0') + d;
  }
  return text;
}

std::optional<std::string> SolveSystem(const Texts& texts, char32_t separator) {
  ExponentRange range(kExtended);

  std::vector<Float> coefficient;
  for (const std::string_view text : texts) {
    CoefficientValue c = ReadAndRound(text, separator);
    if (c.rejected || c.rounded.overflow) return std::nullopt;
    coefficient.push_back(std::move(c.rounded.value));
  }
  // Field order a1 b1 c1 d1 a2 b2 c2 d2 a3 b3 c3 d3; a column holds one
  // letter's three equations.
  using Column = std::array<const Float*, 3>;
  auto column = [&](std::size_t letter) {
    return Column{&coefficient[letter], &coefficient[letter + 4], &coefficient[letter + 8]};
  };
  const Column a = column(0), b = column(1), c = column(2), d = column(3);

  ExtendedArithmetic ext;
  // The determinant with its fixed grouping, rounded to double.
  auto determinant = [&](const Column& p, const Column& q, const Column& r) {
    const Float& p1 = *p[0];
    const Float& p2 = *p[1];
    const Float& p3 = *p[2];
    const Float& q1 = *q[0];
    const Float& q2 = *q[1];
    const Float& q3 = *q[2];
    const Float& r1 = *r[0];
    const Float& r2 = *r[1];
    const Float& r3 = *r[2];
    const Float s1 = ext.Multiply(ext.Multiply(p1, q2), r3);
    const Float s2 = ext.Multiply(ext.Multiply(q1, r2), p3);
    const Float s3 = ext.Multiply(ext.Multiply(p2, q3), r1);
    const Float s = ext.Add(ext.Add(s1, s2), s3);
    const Float t1 = ext.Multiply(ext.Multiply(p3, q2), r1);
    const Float t2 = ext.Multiply(ext.Multiply(p2, q1), r3);
    const Float t3 = ext.Multiply(ext.Multiply(q3, r2), p1);
    const Float t = ext.Add(ext.Add(t1, t2), t3);
    return RoundToDouble(ext.Subtract(s, t));
  };

  std::vector<Float> determinants;
  for (const auto& [p, q, r] : {std::array{a, b, c}, std::array{d, b, c}, std::array{a, d, c}, std::array{a, b, d}}) {
    RoundedDouble det = determinant(p, q, r);
    if (det.overflow) return std::nullopt;
    determinants.push_back(std::move(det.value));
  }
  if (ext.overflowed()) throw std::logic_error("a product of doubles overflowed the extended range");

  const Float& big_d = determinants[0];
  if (mpfr_zero_p(big_d.get())) return std::nullopt;  // 0/0 or nonzero/0

  std::string answer = "Ответ:";
  const char* const names[3] = {"x=", "y=", "z="};
  for (int i = 0; i < 3; ++i) {
    const RoundedDouble quotient = RoundToDouble(ext.Divide(determinants[static_cast<std::size_t>(i + 1)], big_d));
    if (quotient.overflow) return std::nullopt;
    answer += "\r";
    answer += names[i];
    answer += WriteNumber(ToNativeDouble(quotient.value), separator);
  }
  return answer;
}

double NearestDouble(std::string_view digits, int exponent10) {
  Integer mantissa;
  if (mpz_set_str(mantissa.get(), std::string(digits).c_str(), 10) != 0) {
    throw std::invalid_argument("not a decimal integer");
  }
  Integer power;
  mpz_ui_pow_ui(power.get(), 10, static_cast<unsigned long>(std::abs(exponent10)));
  const RoundedDouble r = RoundedToDouble([&](mpfr_ptr out) {
    if (exponent10 >= 0) {
      mpz_mul(mantissa.get(), mantissa.get(), power.get());
      return mpfr_set_z(out, mantissa.get(), MPFR_RNDN);
    }
    // The quotient of two exact values, rounded once.
    Float numerator(static_cast<mpfr_prec_t>(mpz_sizeinbase(mantissa.get(), 2) + 1));
    Float denominator(static_cast<mpfr_prec_t>(mpz_sizeinbase(power.get(), 2) + 1));
    mpfr_set_z(numerator.get(), mantissa.get(), MPFR_RNDN);
    mpfr_set_z(denominator.get(), power.get(), MPFR_RNDN);
    return mpfr_div(out, numerator.get(), denominator.get(), MPFR_RNDN);
  });
  return ToNativeDouble(r.value);
}

double DoubleFormatOperation(char op, double a, double b) {
  Float x(53), y(53);
  mpfr_set_d(x.get(), a, MPFR_RNDN);
  mpfr_set_d(y.get(), b, MPFR_RNDN);
  const auto result = RoundedInFormat(kDouble, [&](mpfr_ptr out) {
    switch (op) {
      case '+': return mpfr_add(out, x.get(), y.get(), MPFR_RNDN);
      case '-': return mpfr_sub(out, x.get(), y.get(), MPFR_RNDN);
      case '*': return mpfr_mul(out, x.get(), y.get(), MPFR_RNDN);
      case '/': return mpfr_div(out, x.get(), y.get(), MPFR_RNDN);
      default: throw std::invalid_argument("unknown operation");
    }
  });
  return ToNativeDouble(result.first);
}

double ExactProductRoundedToDouble(double a, double b) {
  Float x(53), y(53), product(106);
  mpfr_set_d(x.get(), a, MPFR_RNDN);
  mpfr_set_d(y.get(), b, MPFR_RNDN);
  {
    auto wide = ExponentRange::Widest();
    if (mpfr_mul(product.get(), x.get(), y.get(), MPFR_RNDN) != 0) throw std::logic_error("product not exact");
  }
  return ToNativeDouble(RoundToDouble(product).value);
}

std::string EncodeUtf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

std::optional<std::u32string> DecodeUtf8(std::string_view text) {
  std::u32string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length;
    char32_t c;
    char32_t smallest;
    if (lead < 0x80) {
      length = 1, c = lead, smallest = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, c = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, c = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, c = lead & 0x07, smallest = 0x10000;
    } else {
      return std::nullopt;  // a continuation byte or 0xF8...0xFF in lead position
    }
    if (i + length > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const auto byte = static_cast<unsigned char>(text[i + k]);
      if ((byte & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (byte & 0x3F);
    }
    if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    out += c;
    i += length;
  }
  return out;
}

}  // namespace oracle
