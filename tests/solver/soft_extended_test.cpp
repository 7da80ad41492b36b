// The integer-arithmetic scaling and rounding must give the x87 unit's
// results bit for bit: they replace it on the common paths of reading and
// writing. Each test compares the two on values chosen to reach every
// rounding case (halfway, carry out of the significand, subnormal doubles).
#include "solver/internal/integer_power_of_ten.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <optional>
#include <random>
#include <string>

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

TEST(SoftExtended, ScalingMatchesTheX87StepsForEveryExponentOfTheIntegerPath) {
  std::mt19937_64 rng(20261222);
  solver::FloatingPointScope scope;
  long compared = 0;
  for (int n = -511; n <= 511; ++n) {
    for (int i = 0; i < 200; ++i) {
      const Unpacked value{InterestingSignificand(rng), static_cast<std::int32_t>(rng() % 200) - 100};
      const Extended expected = solver::ScaleByPowerOfTen(Pack(value), n).value;
      const Extended got = Pack(solver::soft::ScaleByPowerOfTen(value, n));
      ASSERT_EQ(BitsOf(got), BitsOf(expected)) << "n=" << n << " significand=" << std::hex << value.significand
                                               << " exponent=" << std::dec << value.exponent;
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
      const Extended got = Pack(solver::internal::LongIntegerPathMagnitude(number.small, number.rest, number.end,
                                                                           number.decimal_exponent));
      ASSERT_EQ(BitsOf(got), BitsOf(*expected)) << text;
      ++compared;
    }
  }
  EXPECT_GT(compared, 30000);
  std::cout << "[          ] compared " << compared << " long mantissas\n";
}

TEST(SoftExtended, RoundingToDoubleMatchesTheX87StoreAcrossTheWholeRange) {
  std::mt19937_64 rng(7);
  solver::FloatingPointScope scope;
  long compared = 0;
  // Leading-bit exponents from below half the smallest subnormal to beyond
  // the largest double, every one of them.
  for (int lead = -1140; lead <= 1025; ++lead) {
    for (int i = 0; i < 100; ++i) {
      const Unpacked value{InterestingSignificand(rng), lead - 63};
      const bool negative = (i & 1) != 0;
      const double expected = static_cast<double>(solver::soft::ToExtended(value, negative));
      std::uint64_t got = 0;
      const bool finite = solver::soft::RoundToDouble(value, negative, &got);
      if (solver::IsInfinite(expected)) {
        EXPECT_FALSE(finite) << "lead=" << lead << " significand=" << std::hex << value.significand;
      } else {
        ASSERT_TRUE(finite) << "lead=" << lead;
        ASSERT_EQ(got, BitsOf(expected)) << "lead=" << lead << " significand=" << std::hex << value.significand
                                         << " expected " << BitsOf(expected) << " got " << got;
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
