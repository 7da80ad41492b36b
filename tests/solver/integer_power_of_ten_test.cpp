// The integer-arithmetic scaling and rounding must give the x87 unit's
// results bit for bit: they replace it on the common paths of reading and
// writing. Each test compares them on values chosen to reach every rounding
// case (halfway, carry out of the significand, subnormal doubles) with a
// reference written here from the exact results (128-bit products and
// quotients, rounded once to nearest-even), which holds on every build, and
// also with the x87 unit where the Extended type is the x87's. (Where the
// Extended type is itself the integer implementation, comparing with it
// would compare the code with itself.)
#include "solver/internal/integer_power_of_ten.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fp_test_support.h"
#include "solver/internal/floating_point_scope.h"
#include "solver/internal/power_of_ten.h"
#include "solver/internal/read_number.h"

namespace {

using solver::Extended;
using solver::soft::Unpacked;
using solver_test::BitsOf;

// Random significands, biased towards the patterns where rounding is
// decided: runs of ones (carry out), a single low bit, exact powers of two.
std::uint64_t InterestingSignificand(std::mt19937_64& rng) {
  const std::uint64_t top = std::uint64_t{1} << 63;
  switch (rng() % 6) {
    case 0: return ~std::uint64_t{0} << (rng() % 12);
    case 1: return top | 1;
    case 2: return top;
    case 3: return top | (rng() >> 1 & ~std::uint64_t{0x7FF}) | 0x400;  // half of a double's ulp
    default: return top | (rng() >> 1);
  }
}

// ---- The exact reference: no code of the solver, 128-bit integers.
namespace exact {

using U128 = unsigned __int128;

// kept rounded up when the discarded part is above half of the last
// place, or exactly half and kept odd; above_half/at_half describe it.
std::uint64_t RoundNearestEven(U128 kept, bool above_half, bool at_half, int* exponent_carry) {
  if (above_half || (at_half && (kept & 1) != 0)) ++kept;
  if (kept >> 64 != 0) {  // carried out of 64 bits: 2^64 is 2^63 one place up
    kept >>= 1;
    ++*exponent_carry;
  }
  return static_cast<std::uint64_t>(kept);
}

// a * b, both normalised, rounded once to a 64-bit significand.
Unpacked Multiply(Unpacked a, Unpacked b) {
  const U128 product = static_cast<U128>(a.significand) * b.significand;  // 2^126 <= product < 2^128
  const int drop = (product >> 127) != 0 ? 64 : 63;
  const U128 rest = product & ((U128{1} << drop) - 1);
  const U128 half = U128{1} << (drop - 1);
  int carry = 0;
  const std::uint64_t kept = RoundNearestEven(product >> drop, rest > half, rest == half, &carry);
  return {kept, a.exponent + b.exponent + drop + carry};
}

// a / b, both normalised, rounded once to a 64-bit significand.
Unpacked Divide(Unpacked a, Unpacked b) {
  const U128 numerator = static_cast<U128>(a.significand) << 64;
  const U128 quotient = numerator / b.significand;  // 2^63 < quotient < 2^65
  const U128 remainder = numerator % b.significand;
  int carry = 0;
  std::uint64_t kept;
  int drop = 0;
  if ((quotient >> 64) != 0) {
    // One quotient bit goes; the rest beyond it is remainder / b, below one.
    drop = 1;
    const bool low_bit = (quotient & 1) != 0;
    kept = RoundNearestEven(quotient >> 1, low_bit && remainder != 0, low_bit && remainder == 0, &carry);
  } else {
    const U128 twice = remainder * 2;
    kept = RoundNearestEven(quotient, twice > b.significand, twice == b.significand, &carry);
  }
  return {kept, a.exponent - b.exponent - 64 + drop + carry};
}

// value * 10^n, |n| < 512, in the program's steps: by A[|n| mod 32], then
// by B[|n| / 32], each step one rounded operation.
Unpacked Scale(Unpacked value, int n) {
  const bool multiply = n > 0;
  const int m = multiply ? n : -n;
  const Unpacked f1 = solver::soft::kPowersOfTenA[m % 32];
  const Unpacked f2 = solver::soft::kPowersOfTenB[m / 32];
  if (m % 32 != 0) value = multiply ? exact::Multiply(value, f1) : exact::Divide(value, f1);
  if (m / 32 != 0) value = multiply ? exact::Multiply(value, f2) : exact::Divide(value, f2);
  return value;
}

// The double nearest to significand * 2^exponent (significand normalised),
// ties to even, with subnormals; nullopt beyond the largest double.
std::optional<std::uint64_t> RoundToDouble(Unpacked value, bool negative) {
  const int lead = value.exponent + 63;                // the leading bit's weight
  const int last_place = std::max(lead - 52, -1074);   // the double's last bit's weight there
  const int drop = last_place - value.exponent;        // at least 11
  std::uint64_t kept = 0;
  bool above_half = false, at_half = false;
  if (drop < 64) {
    kept = value.significand >> drop;
    const std::uint64_t rest = value.significand & ((std::uint64_t{1} << drop) - 1);
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    above_half = rest > half;
    at_half = rest == half;
  } else if (drop == 64) {
    above_half = value.significand > std::uint64_t{1} << 63;
    at_half = value.significand == std::uint64_t{1} << 63;
  }  // else below half of the smallest subnormal
  int carry = 0;
  kept = RoundNearestEven(kept, above_half, at_half, &carry);
  const std::uint64_t sign = negative ? std::uint64_t{1} << 63 : 0;
  if (lead < -1022) return sign | kept;  // a subnormal; 2^52 is the smallest normal's pattern
  int biased = lead + 1023;
  if (kept >> 53 != 0) {  // rounded up to the next power of two
    kept >>= 1;
    ++biased;
  }
  if (biased >= 0x7FF) return std::nullopt;
  return sign | static_cast<std::uint64_t>(biased) << 52 | (kept & ((std::uint64_t{1} << 52) - 1));
}

}  // namespace exact

Extended Pack(Unpacked v) { return solver::soft::ToExtended(v, false); }

TEST(SoftExtended, TablesAreTheExtendedEntriesBitForBit) {
  for (std::size_t k = 0; k < solver::kPowersOfTenA.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(BitsOf(Pack(solver::soft::kPowersOfTenA[k])), BitsOf(solver::kPowersOfTenA[k]));
  }
  for (std::size_t k = 0; k < solver::kPowersOfTenB.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(BitsOf(Pack(solver::soft::kPowersOfTenB[k])), BitsOf(solver::kPowersOfTenB[k]));
  }
}

bool operator==(Unpacked a, Unpacked b) { return a.significand == b.significand && a.exponent == b.exponent; }

TEST(SoftExtended, ScalingRoundsEveryStepExactlyForEveryExponentOfTheIntegerPath) {
  std::mt19937_64 rng(20261222);
  solver::FloatingPointScope scope;
  long compared = 0;
  for (int n = -511; n <= 511; ++n) {
    for (int i = 0; i < 200; ++i) {
      const Unpacked value{InterestingSignificand(rng), static_cast<std::int32_t>(rng() % 200) - 100};
      const Unpacked got = solver::soft::ScaleByPowerOfTen(value, n);
      const Unpacked expected = exact::Scale(value, n);
      ASSERT_TRUE(got == expected) << "n=" << n << " significand=" << std::hex << value.significand
                                   << " exponent=" << std::dec << value.exponent << ": got " << std::hex
                                   << got.significand << std::dec << " * 2^" << got.exponent << ", exactly rounded "
                                   << std::hex << expected.significand << std::dec << " * 2^" << expected.exponent;
      if constexpr (!solver::kSoftwareExtended) {
        ASSERT_EQ(BitsOf(Pack(got)), BitsOf(solver::ScaleByPowerOfTen(Pack(value), n).value))
            << "against the x87: n=" << n << " significand=" << std::hex << value.significand
            << " exponent=" << std::dec << value.exponent;
      }
      ++compared;
    }
  }
  std::cout << "[          ] compared " << compared << " scalings\n";
}

// Mantissas past 2^64 are accumulated digit by digit, each step rounded;
// the integer steps skip a digit once it is below half the accumulator's
// lowest bit. Digit strings just past 2^64 (where the digits still count,
// and ties occur), long ones, and ones at the length limit, with every
// exponent of the integer path.
TEST(SoftExtended, LongMantissasMatchTheX87StepsForEveryExponentOfTheIntegerPath) {
  std::mt19937_64 rng(20261225);
  const auto random_digits = [&](std::size_t count) {
    std::string digits;
    const int style = static_cast<int>(rng() % 4);
    for (std::size_t i = 0; i < count; ++i) {
      const auto r = static_cast<int>(rng() % 10);
      // Runs of nines and of zeros carry and tie; eights are the halves.
      digits += static_cast<char>('0' + (style == 0 ? 9 : style == 1 ? (r < 5 ? 0 : 8) : r));
    }
    if (digits[0] == '0') digits[0] = '1';
    return digits;
  };
  solver::FloatingPointScope scope;
  long compared = 0;
  for (int n = -511; n <= 511; ++n) {
    for (int i = 0; i < 40; ++i) {
      const std::size_t length = i < 30 ? 20 + rng() % 6 : i < 39 ? 26 + rng() % 60 : 4000 + rng() % 96;
      // Every fifth starts at 2^64's own digits, where the first rounded
      // steps are decided.
      std::string text = i % 5 == 0 ? "18446744073709551" : "";
      text.append(random_digits(length));
      const std::size_t point = rng() % (text.size() + 1);
      if (i % 2 == 0) text.insert(text.begin() + static_cast<std::ptrdiff_t>(point), '.');
      text.append(1, 'e').append(std::to_string(n));
      solver::internal::ParsedNumber number;
      ASSERT_TRUE(solver::internal::Parse(text, solver::EncodeUtf8(U'.'), &number)) << text;
      if (!number.LongIntegerPath()) continue;  // the exact part took it all, or the fraction moved e out
      const std::optional<Extended> expected = solver::internal::ExtendedPathValue(number);
      ASSERT_TRUE(expected) << text;
      const Extended got = Pack(solver::internal::LongIntegerPathMagnitude(
          number.small, number.rest, number.rest_digits, number.decimal_exponent));
      ASSERT_EQ(BitsOf(got), BitsOf(*expected)) << text;
      ++compared;
    }
  }
  EXPECT_GT(compared, 30000);
  std::cout << "[          ] compared " << compared << " long mantissas\n";
}

// The multiplication by ten of the long mantissas, taken from shifts and a
// bit of a constant instead of a product: the same bits as the rounded
// product, where 5S goes from 66 to 67 bits (between these significands),
// at the largest significand below that, where the product is 2^67 - 10
// and nothing rounds, at the ends of the binade, and for every value of
// the six lowest bits, which decide the rounding and its ties, on both
// sides of the switch; the x86-64 form and the portable one.
TEST(SoftExtended, MultiplicationByTenWithoutAProductRoundsAsTheProduct) {
  constexpr std::uint64_t kSixtySevenBits = 14757395258967641293u;  // ceil(2^66 / 5)
  std::vector<std::uint64_t> significands = {kSixtySevenBits - 2, kSixtySevenBits - 1, kSixtySevenBits,
                                             kSixtySevenBits + 1, ~std::uint64_t{0},   std::uint64_t{1} << 63};
  std::mt19937_64 rng(10);
  for (int i = 0; i < 200000; ++i) {
    std::uint64_t s = InterestingSignificand(rng);
    if (i % 3 == 0) s = (s & ~std::uint64_t{0x3F}) | (rng() % 64);
    significands.push_back(s);
  }
  for (const std::uint64_t base : {std::uint64_t{0x9000000000000000u}, std::uint64_t{0xF000000000000000u}}) {
    for (std::uint64_t low = 0; low < 64; ++low) significands.push_back(base | low);
  }
  const Unpacked ten = solver::soft::FromInteger(10);
  for (const std::uint64_t s : significands) {
    const Unpacked v{s, 100};
    const Unpacked expected = exact::Multiply(v, ten);
    for (const Unpacked got : {solver::internal::TimesTen(v), solver::internal::TimesTenPortable(v)}) {
      ASSERT_EQ(got.significand, expected.significand) << std::hex << s;
      ASSERT_EQ(got.exponent, expected.exponent) << std::hex << s;
    }
  }
}

TEST(SoftExtended, RoundingToDoubleIsExactAcrossTheWholeRange) {
  std::mt19937_64 rng(7);
  solver::FloatingPointScope scope;
  long compared = 0;
  // Leading-bit exponents from below half the smallest subnormal to beyond
  // the largest double, every one of them.
  for (int lead = -1140; lead <= 1025; ++lead) {
    for (int i = 0; i < 100; ++i) {
      const Unpacked value{InterestingSignificand(rng), lead - 63};
      const bool negative = (i & 1) != 0;
      std::uint64_t got = 0;
      const bool finite = solver::soft::RoundToDouble(value, negative, &got);
      const std::optional<std::uint64_t> expected = exact::RoundToDouble(value, negative);
      ASSERT_EQ(finite, expected.has_value()) << "lead=" << lead << " significand=" << std::hex << value.significand;
      if (finite) {
        ASSERT_EQ(got, *expected) << "lead=" << lead << " significand=" << std::hex << value.significand
                                  << " expected " << *expected << " got " << got;
      }
      if constexpr (!solver::kSoftwareExtended) {
        const double x87 = static_cast<double>(solver::soft::ToExtended(value, negative));
        ASSERT_EQ(finite, !solver::IsInfinite(x87)) << "against the x87: lead=" << lead;
        if (finite) {
          ASSERT_EQ(got, BitsOf(x87)) << "against the x87: lead=" << lead;
        }
      }
      ++compared;
    }
  }
  std::cout << "[          ] compared " << compared << " roundings\n";
}

TEST(SoftExtended, DoublesUnpackExactlyIncludingSubnormals) {
  struct Case {
    const char* name;
    std::uint64_t bits;
  };
  const Case cases[] = {
      {"one", 0x3FF0000000000000},
      {"largest double", 0x7FEFFFFFFFFFFFFF},
      {"smallest normal", 0x0010000000000000},
      {"largest subnormal", 0x000FFFFFFFFFFFFF},
      {"smallest subnormal", 0x0000000000000001},
      {"a subnormal with scattered bits", 0x0000A5A5A5A5A5A5},
  };
  solver::FloatingPointScope scope;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Extended expected = static_cast<Extended>(std::bit_cast<double>(c.bits));
    EXPECT_EQ(BitsOf(Pack(solver::soft::FromDoubleMagnitude(c.bits))), BitsOf(expected));
  }
}

}  // namespace
