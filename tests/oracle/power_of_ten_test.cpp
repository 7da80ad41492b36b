// Proofs about the constants the conversions rest on: every table entry is
// the extended value nearest to its power of ten, and the writer's estimate
// of the decimal exponent is never more than one step from the truth.
#include <gmp.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <map>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "mpfr_reference.h"
#include "oracle_test_support.h"
#include "solver/number_to_text.h"
#include "solver/internal/power_of_ten.h"

namespace {

using oracle_test::BitsOf;
using oracle_test::Hex;

struct Table {
  const char* name;
  const solver::Extended* entries;
  unsigned size;
  unsigned step;  // entry k is 10^(k * step)
};

TEST(PowerOfTenTables, EveryEntryIsTheNearestExtendedValueTiesToEven) {
  const Table tables[] = {
      {"A", solver::kPowersOfTenA.data(), static_cast<unsigned>(solver::kPowersOfTenA.size()), 1},
      {"B", solver::kPowersOfTenB.data(), static_cast<unsigned>(solver::kPowersOfTenB.size()), 32},
      {"C", solver::kPowersOfTenC.data(), static_cast<unsigned>(solver::kPowersOfTenC.size()), 512},
  };
  ASSERT_EQ(solver::kPowersOfTenA.size(), 32u);
  ASSERT_EQ(solver::kPowersOfTenB.size(), 16u);
  ASSERT_EQ(solver::kPowersOfTenC.size(), 10u);
  int checked = 0;
  for (const Table& table : tables) {
    for (unsigned k = 0; k < table.size; ++k) {
      const unsigned power = k * table.step;
      SCOPED_TRACE(std::string(table.name) + "[" + std::to_string(k) + "] = 1e" + std::to_string(power));
      const oracle::PowerOfTen expected = oracle::NearestExtendedPowerOfTen(power);
      EXPECT_EQ(oracle::ToString(BitsOf(table.entries[k])), oracle::ToString(expected.value));
      // 10^k is exact in 64 bits exactly as long as 5^k < 2^64.
      EXPECT_EQ(expected.exact, power <= 27);
      ++checked;
    }
  }
  std::cout << "[ oracle ] checked " << checked << " table entries against MPFR" << std::endl;
}

// The exact decimal exponent: the E with 10^(E-1) <= x < 10^E, for x = 2^b,
// and the E of the values just below 2^b (10^(E-1) < 2^b <= 10^E).
class PowersOfTwoAndTen {
 public:
  PowersOfTwoAndTen() {
    mpz_init(left_);
    mpz_init(right_);
    mpz_init(power_);
  }
  ~PowersOfTwoAndTen() {
    mpz_clear(left_);
    mpz_clear(right_);
    mpz_clear(power_);
  }

  // The sign of 2^b - 10^e, exactly.
  int Compare(long b, long e) {
    mpz_set_ui(left_, 1);
    mpz_set_ui(right_, 1);
    mpz_mul_2exp(b >= 0 ? left_ : right_, b >= 0 ? left_ : right_, static_cast<mp_bitcnt_t>(std::labs(b)));
    mpz_ui_pow_ui(power_, 10, static_cast<unsigned long>(std::labs(e)));
    mpz_mul(e >= 0 ? right_ : left_, e >= 0 ? right_ : left_, power_);
    return mpz_cmp(left_, right_);
  }

  // Smallest E with 2^b < 10^E: the decimal exponent of 2^b itself.
  long ExponentOf(long b) {
    long e = static_cast<long>(std::floor(static_cast<double>(b) * 0.30103)) - 3;
    while (Compare(b, e) >= 0) ++e;
    return e;
  }
  // Smallest E with 2^b <= 10^E: the decimal exponent of the values just below 2^b.
  long ExponentJustBelow(long b) {
    long e = static_cast<long>(std::floor(static_cast<double>(b) * 0.30103)) - 3;
    while (Compare(b, e) > 0) ++e;
    return e;
  }

 private:
  mpz_t left_, right_, power_;
};

long Estimate(long b) {
  // floor(b * 19728 / 65536) + 1 with the floor toward minus infinity.
  const long product = b * 19728;
  long q = product / 65536;
  if (product % 65536 != 0 && product < 0) --q;
  return q + 1;
}

TEST(DecimalExponentEstimate, IsWithinOneOfTheExactExponentAtBothEndsOfEveryBinade) {
  PowersOfTwoAndTen exact;
  std::map<long, int> differences;  // estimate - exact, over both ends of every binade
  for (long b = -1074; b <= 1023; ++b) {
    const long estimate = Estimate(b);
    const long at_bottom = exact.ExponentOf(b);
    const long at_top = exact.ExponentJustBelow(b + 1);
    // One correction handles either side: an estimate one too high makes
    // N < 10^17 and one rescaling follows; one too low makes N >= 10^18 and
    // one division by ten follows. Two away would leave 19 or 16 digits.
    EXPECT_LE(std::labs(estimate - at_bottom), 1) << "b = " << b;
    EXPECT_LE(std::labs(estimate - at_top), 1) << "b = " << b;
    ++differences[estimate - at_bottom];
    ++differences[estimate - at_top];
  }
  std::cout << "[ oracle ] estimate minus exact decimal exponent over 2 x 2098 binade ends:";
  for (const auto& [difference, count] : differences) std::cout << ' ' << difference << ": " << count;
  std::cout << std::endl;
}

// The doubles around every power of ten and at both ends of every binade:
// where the estimate is least accurate and where N lands next to 10^17 or
// 10^18. The reference throws if its normalisation needs more than one
// correction; the library must write the same text.
TEST(DecimalExponentEstimate, NeedsAtMostOneCorrectionAndTheLibraryWritesTheSameText) {
  std::vector<double> values;
  for (int k = -323; k <= 308; ++k) {
    double d = oracle::NearestDouble("1", k);
    for (int i = 0; i < 3; ++i) d = std::nextafter(d, 0.0);
    for (int i = 0; i < 7; ++i, d = std::nextafter(d, HUGE_VAL)) values.push_back(d);
  }
  for (int b = -1074; b <= 1023; ++b) {
    const double bottom = std::ldexp(1.0, b);
    values.push_back(bottom);
    values.push_back(b == 1023 ? std::numeric_limits<double>::max() : std::nextafter(std::ldexp(1.0, b + 1), 0.0));
  }
  int compared = 0, corrected = 0, mismatches = 0;
  for (const double magnitude : values) {
    for (const double value : {magnitude, -magnitude}) {
      if (!std::isfinite(value) || value == 0) continue;
      const oracle::DecimalDigits form = oracle::ToDecimalDigits(value);
      ASSERT_LE(form.rescales + form.divisions, 1) << Hex(value);
      corrected += form.rescales + form.divisions;
      const std::string expected = oracle::WriteNumber(value, U'.');
      const std::string got = solver::NumberToText(value, solver::RegionalNumberSettings{U'.'});
      ++compared;
      if (expected != got && ++mismatches <= 20) {
        ADD_FAILURE() << "double " << Hex(value) << ": reference " << expected << ", library " << got;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  std::cout << "[ oracle ] compared " << compared << " doubles around powers of ten and binade ends, " << corrected
            << " needed one correction of the estimate" << std::endl;
}

// Where the estimate is one too low, N comes from a division by ten instead of
// a direct scaling, and the two can differ in the last digit of N; the text
// shows it only when the cut at the sixteenth digit is on its edge. So each
// binade gets doubles right beside 15-digit halves.
TEST(DecimalExponentEstimate, TheLibraryWritesDoublesBesideFifteenDigitHalvesInEveryBinadeAsTheReference) {
  std::mt19937_64 random(oracle_test::Seed() ^ 0xB1AADE);
  const int per_binade = oracle_test::kLongSweep ? 400 : 16;
  int compared = 0, mismatches = 0;
  for (int b = -1074; b <= 1023; ++b) {
    for (int t = 0; t < per_binade; ++t) {
      std::uint64_t bits;
      if (b >= -1022) {
        bits = (static_cast<std::uint64_t>(b + 1023) << 52) | (random() >> 12);
      } else {  // a subnormal with its leading bit at 2^b
        const int width = b + 1074;
        bits = (std::uint64_t{1} << width) | (random() & ((std::uint64_t{1} << width) - 1));
      }
      const oracle::DecimalDigits form = oracle::ToDecimalDigits(std::bit_cast<double>(bits));
      std::string digits = form.digits;
      digits.resize(15, '0');
      double d = std::nextafter(oracle::NearestDouble(digits + "5", form.exponent - 16), 0.0);
      for (int step = 0; step < 3; ++step, d = std::nextafter(d, HUGE_VAL)) {
        const std::string expected = oracle::WriteNumber(d, U'.');
        const std::string got = solver::NumberToText(d, solver::RegionalNumberSettings{U'.'});
        ++compared;
        if (expected != got && ++mismatches <= 20) {
          ADD_FAILURE() << "double " << Hex(d) << ": reference " << expected << ", library " << got;
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  std::cout << "[ oracle ] compared " << compared << " doubles beside 15-digit halves in every binade" << std::endl;
}

// The estimate is visible in the text only through those doubles where
// starting from the exact exponent would give another text than starting
// from the estimate and dividing N by ten: N must sit right at a ...499|500
// edge of the cut. In every binade where the estimate can be one low, the
// reference searches the doubles nearest to such edges for one, and the
// library must write it as the estimate does. (A library that finds the
// exact exponent first, or uses a closer constant such as 78913 / 2^18,
// differs exactly here.)
TEST(DecimalExponentEstimate, WhereTheEstimateIsOneLowTheTextIsThatOfTheDivisionByTen) {
  PowersOfTwoAndTen exact;
  std::mt19937_64 random(oracle_test::Seed() ^ 0xE57);
  const int tries_per_binade = oracle_test::kLongSweep ? 20000 : 1500;
  int binades = 0, binades_with_witness = 0, witnesses = 0, mismatches = 0;
  for (long b = -1074; b <= 1023; ++b) {
    const long estimate = Estimate(b);
    const long top_exponent = exact.ExponentJustBelow(b + 1);
    if (estimate >= top_exponent) continue;  // never one low in this binade
    ++binades;
    // The doubles from 10^estimate up to the top of the binade take the
    // division; their leading 15 digits run from 10^14 up to those of the top.
    const double top = b == 1023 ? std::numeric_limits<double>::max() : std::nextafter(std::ldexp(1.0, b + 1), 0.0);
    std::string top_digits = oracle::ToDecimalDigits(top).digits;
    top_digits.resize(15, '0');
    std::uniform_int_distribution<std::uint64_t> leading(100000000000000ULL, std::stoull(top_digits));
    int found = 0;
    for (int t = 0; t < tries_per_binade && found < (oracle_test::kLongSweep ? 20 : 1); ++t) {
      // The double nearest to d1...d15 499.5 * 10^(E - 18), and its neighbours.
      const double edge = oracle::NearestDouble(std::to_string(leading(random)) + "4995", static_cast<int>(top_exponent) - 19);
      for (const double d : {std::nextafter(edge, 0.0), edge, std::nextafter(edge, HUGE_VAL)}) {
        const oracle::DecimalDigits from_estimate = oracle::ToDecimalDigits(d);
        const std::uint64_t last = from_estimate.n % 1000;
        if (from_estimate.divisions == 0 || (last != 499 && last != 500)) continue;
        const std::string expected = oracle::LayOut(from_estimate, U'.');
        const std::string from_exact = oracle::LayOut(oracle::ToDecimalDigits(d, from_estimate.exponent), U'.');
        if (expected == from_exact) continue;
        ++witnesses;
        ++found;
        const std::string got = solver::NumberToText(d, solver::RegionalNumberSettings{U'.'});
        if (got != expected && ++mismatches <= 20) {
          ADD_FAILURE() << "double " << Hex(d) << ": reference " << expected << " (from the exact exponent it would be "
                        << from_exact << "), library " << got;
        }
      }
    }
    binades_with_witness += found > 0;
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(witnesses, 0);
  std::cout << "[ oracle ] " << binades << " binades where the estimate can be one low; " << witnesses
            << " doubles in " << binades_with_witness << " of them whose text depends on it" << std::endl;
}

}  // namespace
