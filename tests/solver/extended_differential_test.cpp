// The integer implementation of Extended against the x87 unit, operation by
// operation, bit for bit: on machines without the x87 the integer type is
// the only arithmetic there is, and it must give the digits the x87 gives.
// The operands are drawn to reach the cases where rounding is decided: ties,
// carries out of the significand, results near overflow and underflow,
// subnormals, signed zeros, exact cancellation, quotients that round up to a
// power of two. Built twice: once as the solver uses it, once with the
// portable 64-bit-only wide arithmetic.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>

#include "solver/internal/integer_extended.h"

namespace {

using solver::soft::Fields;
using Soft = solver::soft::SoftwareExtended;

#ifdef SOLVER_LONG_SWEEP
constexpr long kPairs = 10'000'000;
#else
constexpr long kPairs = 1'000'000;
#endif

long Pairs() {
  const char* value = std::getenv("EXTENDED_PAIRS");
  return value != nullptr && *value != '\0' ? std::strtol(value, nullptr, 0) : kPairs;
}

// The x87 memory layout on x86-64, used only on this side of the comparison.
long double Hardware(Fields f) {
  unsigned char bytes[sizeof(long double)] = {};
  const auto sign_exponent = static_cast<std::uint16_t>(f.sign_exponent);
  std::memcpy(bytes, &f.significand, 8);
  std::memcpy(bytes + 8, &sign_exponent, 2);
  long double v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

Fields FieldsOfHardware(long double v) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &v, sizeof bytes);
  std::uint16_t sign_exponent;
  Fields f;
  std::memcpy(&f.significand, bytes, 8);
  std::memcpy(&sign_exponent, bytes + 8, 2);
  f.sign_exponent = sign_exponent;
  return f;
}

std::string Show(Fields f) {
  char text[48];
  std::snprintf(text, sizeof text, "{0x%016llX, 0x%04X}", static_cast<unsigned long long>(f.significand),
                static_cast<unsigned>(f.sign_exponent));
  return text;
}

// The hardware operations, out of line and on values loaded from memory so
// that the compiler cannot fold or reorder them.
[[gnu::noinline]] long double HardAdd(long double a, long double b) { return a + b; }
[[gnu::noinline]] long double HardSub(long double a, long double b) { return a - b; }
[[gnu::noinline]] long double HardMul(long double a, long double b) { return a * b; }
[[gnu::noinline]] long double HardDiv(long double a, long double b) { return a / b; }

class Draw {
 public:
  explicit Draw(std::uint64_t seed) : rng_(seed) {}

  std::uint64_t Bits() { return rng_(); }
  unsigned Below(unsigned n) { return static_cast<unsigned>(rng_() % n); }

  // A significand with its leading bit, biased towards the rounding cases.
  std::uint64_t Significand() {
    constexpr std::uint64_t top = std::uint64_t{1} << 63;
    switch (Below(9)) {
      case 0: return ~std::uint64_t{0} << Below(16);             // runs of ones: carries
      case 1: return top | (std::uint64_t{1} << Below(63));      // two bits
      case 2: return top;                                         // a power of two
      case 3: return top | 1;                                     // one ulp above it
      case 4: return ~std::uint64_t{0} >> Below(3) | top;        // just below the next power
      case 5: return top | ((Bits() >> Below(64)) << Below(40));  // short with trailing zeros
      default: return top | Bits();
    }
  }

  // A biased exponent from one of the regions where results differ in kind.
  int Exponent() {
    switch (Below(6)) {
      case 0: return 1 + static_cast<int>(Below(80));            // lowest binades
      case 1: return 0x7FFE - static_cast<int>(Below(80));       // highest binades
      case 2: return 16383 - 40 + static_cast<int>(Below(80));   // around one
      default: return 1 + static_cast<int>(Below(0x7FFE));
    }
  }

  Fields Finite(int biased) {
    const std::uint16_t sign = Below(2) != 0 ? 0x8000 : 0;
    if (biased <= 0) {
      // Subnormal: the bits shifted right, as a denormalised value has them.
      const int shift = 1 - biased;
      const std::uint64_t significand = shift >= 64 ? 1 : Significand() >> shift;
      return {significand != 0 ? significand : 1, sign};
    }
    if (biased >= 0x7FFF) return {std::uint64_t{1} << 63, static_cast<std::uint16_t>(sign | 0x7FFE)};
    return {Significand(), static_cast<std::uint16_t>(sign | biased)};
  }

  // Now and then a zero, an infinity or a NaN instead of a finite value.
  Fields Any(int biased) {
    const unsigned k = Below(64);
    const std::uint16_t sign = Below(2) != 0 ? 0x8000 : 0;
    if (k == 0) return {0, sign};
    if (k == 1) return {std::uint64_t{1} << 63, static_cast<std::uint16_t>(sign | 0x7FFF)};
    if (k == 2) return {0xC000000000000000u | (Bits() >> 2 & ~std::uint64_t{0xFF}), static_cast<std::uint16_t>(sign | 0x7FFF)};
    if (k == 3) return {0x8000000000000000u | (Bits() >> 3) | 1, static_cast<std::uint16_t>(sign | 0x7FFF)};  // signalling
    if (k < 8) return Finite(static_cast<int>(Below(64)) - 62);  // subnormal or nearly
    return Finite(biased);
  }

 private:
  std::mt19937_64 rng_;
};

bool IsNaN(Fields f) { return (f.sign_exponent & 0x7FFF) == 0x7FFF && (f.significand << 1) != 0; }

// Two NaNs with different payloads are left out: which one the x87 keeps
// then depends on which operand the compiler made the destination. The
// solver's only NaNs are the default one. Two with the same payload keep
// their own signs: then the x87 gives the positive one in either order.
void AvoidTwoNaNs(Fields x, Fields* y) {
  if (IsNaN(x) && IsNaN(*y)) y->significand = x.significand;
}

enum class Op { kAdd, kSub, kMul, kDiv };

// The second operand placed against the first so that the result lands in
// a hard case for this operation.
Fields Partner(Draw& draw, Op op, Fields x) {
  const int ex = x.sign_exponent & 0x7FFF;
  const unsigned kind = draw.Below(8);
  switch (op) {
    case Op::kAdd:
    case Op::kSub: {
      if (kind == 0) return {x.significand, static_cast<std::uint16_t>(x.sign_exponent ^ (draw.Below(2) << 15))};
      if (kind == 1) {  // a neighbour: cancellation of all but the last bits
        Fields y = x;
        y.significand ^= std::uint64_t{1} << draw.Below(8);
        if ((x.sign_exponent & 0x7FFF) != 0) y.significand |= std::uint64_t{1} << 63;
        y.sign_exponent ^= static_cast<std::uint16_t>(draw.Below(2) << 15);
        return y;
      }
      if (kind == 2) {  // exactly half an ulp of x, or a quarter: ties
        const int d = 64 + static_cast<int>(draw.Below(2));
        Fields y = draw.Finite(ex - d);
        if (ex - d >= 1) y.significand = std::uint64_t{1} << 63;
        return y;
      }
      // Every alignment from equal exponents to far beyond the sticky bit.
      return draw.Any(ex - static_cast<int>(draw.Below(140)));
    }
    case Op::kMul: {
      if (kind <= 1) {  // short significands whose product has 65 bits: many ties
        // With the first operand's 32-bit odd significand (see First), an
        // odd 33-bit one gives a 64- or 65-bit odd product.
        const std::uint64_t b = (draw.Bits() >> 31) | (std::uint64_t{1} << 32) | 1;
        Fields y{b << 31, 0};
        y.sign_exponent = static_cast<std::uint16_t>((draw.Below(2) << 15) |
                                                     static_cast<unsigned>(16383 + static_cast<int>(draw.Below(40)) - 20));
        return y;
      }
      // Result exponent near overflow, near and below underflow, or anywhere.
      const int target = kind == 2 ? 0x7FFE - 4 + static_cast<int>(draw.Below(8))
                         : kind == 3 ? static_cast<int>(draw.Below(140)) - 70
                                     : 1 + static_cast<int>(draw.Below(0x7FFE));
      return draw.Any(target - ex + 16383);
    }
    case Op::kDiv: {
      if (kind == 0) {  // a quotient just below a power of two
        Fields y{(std::uint64_t{1} << 63) | (draw.Bits() >> draw.Below(64) >> 1), 0};
        y.sign_exponent = static_cast<std::uint16_t>((draw.Below(2) << 15) | static_cast<unsigned>(1 + draw.Below(0x7FFE)));
        return y;
      }
      if (kind == 1 && ex >= 2 && ex <= 0x7FFE) {  // a power of two exactly
        return {x.significand, static_cast<std::uint16_t>(x.sign_exponent ^ 0x0001)};
      }
      const int target = kind == 2 ? 0x7FFE - 4 + static_cast<int>(draw.Below(8))
                         : kind == 3 ? static_cast<int>(draw.Below(140)) - 70
                                     : 1 + static_cast<int>(draw.Below(0x7FFE));
      return draw.Any(ex - target + 16383);
    }
  }
  return x;
}

// The first operand: for multiplication's ties a short significand.
Fields First(Draw& draw, Op op) {
  Fields x = draw.Any(draw.Exponent());
  if (op == Op::kMul && draw.Below(4) == 0 && (x.sign_exponent & 0x7FFF) != 0 && (x.sign_exponent & 0x7FFF) != 0x7FFF) {
    x.significand = ((draw.Bits() >> 32) | (std::uint64_t{1} << 31) | 1) << 32;
  }
  if (op == Op::kDiv && draw.Below(4) == 0 && (x.sign_exponent & 0x7FFF) != 0 && (x.sign_exponent & 0x7FFF) != 0x7FFF) {
    x.significand = ~std::uint64_t{0} << draw.Below(4);  // all ones: rounds up to a power of two
  }
  return x;
}

struct Tally {
  long compared = 0, disagreements = 0, infinite = 0, subnormal = 0, zero = 0, nan = 0;
  long ties = 0, powers_of_two = 0;  // exact halfway products; quotients rounded up to 2^k
  long opposite_nans = 0;            // two NaNs, one payload, opposite signs
  void Count(Fields r) {
    ++compared;
    const int biased = r.sign_exponent & 0x7FFF;
    if (biased == 0x7FFF) {
      ((r.significand << 1) == 0 ? infinite : nan)++;
    } else if (biased == 0) {
      (r.significand == 0 ? zero : subnormal)++;
    }
  }
};

void Report(const char* name, const Tally& t) {
  std::printf("[          ] %s: %ld cases, %ld disagreements", name, t.compared, t.disagreements);
  if (t.infinite + t.subnormal + t.zero + t.nan != 0) {
    std::printf(" (results: %ld infinite, %ld subnormal, %ld zero, %ld NaN)", t.infinite, t.subnormal, t.zero, t.nan);
  }
  std::printf("\n");
}

bool HardInfinite(long double v) {
  const long double max = std::numeric_limits<long double>::max();
  return v > max || v < -max;
}
bool SoftInfinite(Soft v) {
  const Soft max = Soft::FromFields({~std::uint64_t{0}, 0x7FFE});
  return v > max || v < -max;
}

struct OpCase {
  const char* name;
  Op op;
  long double (*hard)(long double, long double);
  Soft (*soft)(Soft, Soft);
};

void PrintTo(const OpCase& c, std::ostream* os) { *os << c.name; }

const OpCase kOperations[] = {{"add", Op::kAdd, HardAdd, [](Soft a, Soft b) { return a + b; }},
                              {"subtract", Op::kSub, HardSub, [](Soft a, Soft b) { return a - b; }},
                              {"multiply", Op::kMul, HardMul, [](Soft a, Soft b) { return a * b; }},
                              {"divide", Op::kDiv, HardDiv, [](Soft a, Soft b) { return a / b; }}};

class ArithmeticAgainstTheX87 : public testing::TestWithParam<OpCase> {};

TEST_P(ArithmeticAgainstTheX87, BitForBitIncludingTheOverflowReport) {
  const OpCase& c = GetParam();
  Draw draw(0x5EED0000u + static_cast<unsigned>(c.op));
  Tally tally;
  const long pairs = Pairs();
  for (long i = 0; i < pairs; ++i) {
    Fields x = First(draw, c.op);
    Fields y = Partner(draw, c.op, x);
    if (draw.Below(2) != 0 && c.op != Op::kDiv) std::swap(x, y);
    AvoidTwoNaNs(x, &y);
    if (IsNaN(x) && IsNaN(y) && x.sign_exponent != y.sign_exponent) ++tally.opposite_nans;
    const long double hard = c.hard(Hardware(x), Hardware(y));
    const Soft soft = c.soft(Soft::FromFields(x), Soft::FromFields(y));
    const Fields expected = FieldsOfHardware(hard);
    tally.Count(expected);
    const bool normal_operands = (x.significand >> 63) != 0 && (y.significand >> 63) != 0 &&
                                 (x.sign_exponent & 0x7FFF) != 0x7FFF && (y.sign_exponent & 0x7FFF) != 0x7FFF;
    if (c.op == Op::kMul && normal_operands) {
      solver::soft::Wide p = solver::soft::MultiplyWide(x.significand, y.significand);
      if ((p.high >> 63) == 0) p = {p.high << 1 | p.low >> 63, p.low << 1};
      if (p.low == std::uint64_t{1} << 63) ++tally.ties;
    }
    if (c.op == Op::kDiv && normal_operands && expected.significand == std::uint64_t{1} << 63 &&
        x.significand != y.significand) {
      ++tally.powers_of_two;
    }
    if (soft.fields() != expected || SoftInfinite(soft) != HardInfinite(hard)) {
      if (++tally.disagreements <= 10) {
        ADD_FAILURE() << c.name << " " << Show(x) << ", " << Show(y) << ": x87 " << Show(expected) << ", integer "
                      << Show(soft.fields());
      }
    }
  }
  Report(c.name, tally);
  if (c.op == Op::kMul) std::printf("[          ] multiply: %ld exact ties\n", tally.ties);
  if (c.op == Op::kDiv) std::printf("[          ] divide: %ld quotients rounded up to a power of two\n", tally.powers_of_two);
  EXPECT_EQ(tally.disagreements, 0);
  if (c.op == Op::kMul) {
    EXPECT_GE(tally.ties, pairs / 100) << "the draw reached too few ties";
  }
  if (c.op == Op::kDiv) {
    EXPECT_GE(tally.powers_of_two, pairs / 50) << "the draw reached too few quotients rounding up to a power of two";
  }
  std::printf("[          ] %s: %ld pairs of NaNs with one payload and opposite signs\n", c.name, tally.opposite_nans);
  EXPECT_GE(tally.opposite_nans, pairs / 20000) << "the draw reached too few NaNs of one payload and opposite signs";
  // The draw must keep reaching the boundaries, not merely touch them.
  EXPECT_GE(tally.infinite, pairs / 100) << "the draw reached too few overflows";
  EXPECT_GE(tally.subnormal, pairs / 100) << "the draw reached too few subnormal results";
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, ArithmeticAgainstTheX87, testing::ValuesIn(kOperations),
                         [](const testing::TestParamInfo<OpCase>& info) { return std::string(info.param.name); });

// Comparisons order every pair as the x87 compare does, NaNs unordered and
// the two zeros equal.
TEST(ExtendedAgainstTheX87, Comparisons) {
  Draw draw(11);
  Tally tally;
  const long pairs = Pairs();
  for (long i = 0; i < pairs; ++i) {
    const Fields x = draw.Any(draw.Exponent());
    Fields y = Partner(draw, Op::kAdd, x);
    if (draw.Below(8) == 0) y = x;
    const long double a = Hardware(x), b = Hardware(y);
    const Soft p = Soft::FromFields(x), q = Soft::FromFields(y);
    const int hard = (a < b) | (a > b) << 1 | (a == b) << 2 | (a <= b) << 3 | (a >= b) << 4;
    const int soft = (p < q) | (p > q) << 1 | (p == q) << 2 | (p <= q) << 3 | (p >= q) << 4;
    ++tally.compared;
    if (hard != soft && ++tally.disagreements <= 10) {
      ADD_FAILURE() << Show(x) << " vs " << Show(y) << ": x87 " << hard << ", integer " << soft;
    }
  }
  Report("compare", tally);
  EXPECT_EQ(tally.disagreements, 0);
}

// The rounding to double across the whole Extended range, and the widening
// from double and from integers.
TEST(ExtendedAgainstTheX87, Conversions) {
  Draw draw(12);
  Tally narrowing, widening, integers;
  const long pairs = Pairs();
  for (long i = 0; i < pairs; ++i) {
    // Narrowing: exponents mostly around the double range's ends.
    const int biased = draw.Below(2) != 0 ? 16383 + static_cast<int>(draw.Below(2200)) - 1140 : draw.Exponent();
    const Fields x = draw.Any(biased);
    const double hard = static_cast<double>(Hardware(x));
    const double soft = static_cast<double>(Soft::FromFields(x));
    ++narrowing.compared;
    if (std::memcmp(&hard, &soft, sizeof hard) != 0 && ++narrowing.disagreements <= 10) {
      ADD_FAILURE() << "to double " << Show(x) << ": x87 " << hard << ", integer " << soft;
    }

    std::uint64_t bits = draw.Bits();
    if (draw.Below(4) == 0) bits &= 0x800FFFFFFFFFFFFFu;   // subnormal or zero
    if (draw.Below(16) == 0) bits |= 0x7FF0000000000000u;  // infinity or NaN
    double d;
    std::memcpy(&d, &bits, sizeof d);
    const Fields wide_hard = FieldsOfHardware(static_cast<long double>(d));
    const Fields wide_soft = Soft(d).fields();
    widening.Count(wide_hard);
    if (wide_hard != wide_soft && ++widening.disagreements <= 10) {
      ADD_FAILURE() << "from double " << std::hex << bits << ": x87 " << Show(wide_hard) << ", integer " << Show(wide_soft);
    }

    const std::uint64_t u = draw.Bits() >> draw.Below(64);
    const auto s = static_cast<std::int64_t>(draw.Bits()) >> draw.Below(64);
    const int small = static_cast<int>(draw.Bits() % 21) - 10;
    const bool same = FieldsOfHardware(static_cast<long double>(u)) == Soft(u).fields() &&
                      FieldsOfHardware(static_cast<long double>(s)) == Soft(s).fields() &&
                      FieldsOfHardware(static_cast<long double>(small)) == Soft(small).fields();
    ++integers.compared;
    if (!same && ++integers.disagreements <= 10) ADD_FAILURE() << "from integers " << u << ", " << s << ", " << small;
  }
  Report("to double", narrowing);
  Report("from double", widening);
  Report("from integers", integers);
  EXPECT_EQ(narrowing.disagreements + widening.disagreements + integers.disagreements, 0);
}

// Encodings the unit never produces but can be handed: unnormals (exponent
// field 1 ... 0x7FFE without the leading bit), which it rejects as invalid
// operands, and pseudo-denormals (field 0 with the leading bit), which it
// reads as field 1. Every operation and comparison of them with a table of
// ordinary values gives what the unit gives.
TEST(ExtendedAgainstTheX87, EncodingsTheUnitDoesNotProduce) {
  const Fields odd[] = {
      {0, 0x0001},         {0, 0x3FFF},         {0x4000000000000000u, 0x3FFF},
      {1, 0xFFFE},         {0x7FFFFFFFFFFFFFFFu, 0x7FFE},
      {0x8000000000000000u, 0x0000}, {0xC000000000000001u, 0x8000},  // pseudo-denormals
  };
  const Fields ordinary[] = {
      {0, 0},          {0, 0x8000},          {0x8000000000000000u, 0x3FFF}, {0xC000000000000000u, 0xBFFF},
      {1, 0},          {0x8000000000000000u, 0x0001}, {0xFFFFFFFFFFFFFFFFu, 0x7FFE},
      {0x8000000000000000u, 0x7FFF}, {0xC000000000000000u, 0xFFFF},
  };
  int compared = 0;
  for (const Fields& u : odd) {
    for (const Fields& v : ordinary) {
      for (const auto& [x, y] : {std::pair{u, v}, std::pair{v, u}, std::pair{u, u}}) {
        for (const OpCase& c : kOperations) {
          const Fields expected = FieldsOfHardware(c.hard(Hardware(x), Hardware(y)));
          const Fields got = c.soft(Soft::FromFields(x), Soft::FromFields(y)).fields();
          EXPECT_EQ(Show(got), Show(expected)) << c.name << " " << Show(x) << ", " << Show(y);
        }
        const long double a = Hardware(x), b = Hardware(y);
        const Soft p = Soft::FromFields(x), q = Soft::FromFields(y);
        const int hard = (a < b) | (a > b) << 1 | (a == b) << 2;
        const int soft = (p < q) | (p > q) << 1 | (p == q) << 2;
        EXPECT_EQ(soft, hard) << "compare " << Show(x) << ", " << Show(y);
        ++compared;
      }
    }
  }
  std::printf("[          ] %d pairs of such encodings and ordinary values, each operation and comparison\n", compared);
}

}  // namespace
