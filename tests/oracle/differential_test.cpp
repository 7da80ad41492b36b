// The solver against the MPFR reference on seeded random inputs: whole
// systems, single texts, the scaling and the writing. Every answer, value
// and text must agree exactly. ORACLE_SEED changes the seed; ORACLE_SYSTEMS,
// ORACLE_TEXTS and ORACLE_DOUBLES the number of cases.
#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "mpfr_reference.h"
#include "oracle_test_support.h"
#include "solver/coefficient_reader.h"
#include "solver/number_to_text.h"
#include "solver/internal/power_of_ten.h"
#include "solver/solve_system.h"
#include "solver/text_to_number.h"
#include "text_generator.h"

namespace {

using oracle_test::BitsOf;
using oracle_test::FromEnvironment;
using oracle_test::Hex;
using oracle_test::Printable;
using oracle_test::SeparatorName;

// Mismatches beyond this number are still counted but no longer printed, so one systematic
// difference does not flood the output.
constexpr int kMismatchesShown = 20;

// Mostly "." and ",", now and then a separator outside ASCII.
char32_t SeparatorFor(std::mt19937_64& random) {
  // Picks 0 to 8 give the point, 9 to 17 the comma, 18 and 19 the third separator: 45, 45 and 10
  // percent.
  const auto pick = random() % 20;
  if (pick < 9) return U'.';
  if (pick < 18) return U',';
  return U'\u066B';
}

// Counts and times one comparison run and reports it in the test output.
class Tally {
 public:
  explicit Tally(std::string what) : what_(std::move(what)), start_(std::chrono::steady_clock::now()) {}

  // Records a mismatch; the first few are reported in full.
  void Mismatch(const std::string& details) {
    // The count goes up before the comparison, so exactly kMismatchesShown failures are printed.
    // ADD_FAILURE does not stop the test, and the run goes on to the end.
    if (++mismatches_ <= kMismatchesShown) ADD_FAILURE() << details;
  }
  // A new category is appended when the search finds none, so the report lists categories in the
  // order they first came up. The linear search suits the handful of names the tests use.
  void Count(const std::string& category) {
    ++compared_;
    for (auto& [name, count] : categories_) {
      if (name == category) {
        ++count;
        return;
      }
    }
    categories_.emplace_back(category, 1);
  }

  // Runs when the tally leaves the test body. The test is still the current one then, so the
  // properties and the last expectation are recorded under it.
  ~Tally() {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::ostringstream line;
    line << "[ oracle ] compared " << compared_ << ' ' << what_ << " (";
    for (std::size_t i = 0; i < categories_.size(); ++i) {
      line << (i ? ", " : "") << categories_[i].second << ' ' << categories_[i].first;
    }
    line << ") in " << seconds << " s, seed " << oracle_test::Seed() << ", " << mismatches_ << " mismatches";
    std::cout << line.str() << std::endl;
    ::testing::Test::RecordProperty("compared", std::to_string(compared_));
    ::testing::Test::RecordProperty("mismatches", std::to_string(mismatches_));
    // Checks the full count, including the mismatches that were not printed.
    EXPECT_EQ(mismatches_, 0u) << what_ << ": the first " << kMismatchesShown << " mismatches are shown above";
  }

 private:
  std::string what_;
  std::chrono::steady_clock::time_point start_;
  std::uint64_t compared_ = 0;
  std::uint64_t mismatches_ = 0;
  std::vector<std::pair<std::string, std::uint64_t>> categories_;
};

// An answer holds bare carriage returns, which would make a terminal write its lines over each
// other. "x=1\ry=2" is shown as "x=1 | y=2".
std::string Visible(const std::string& answer) {
  std::string out;
  for (const char c : answer) out += c == '\r' ? std::string(" | ") : std::string(1, c);
  return out;
}

// ---------------------------------------------------------------------------

TEST(OracleDifferential, SolveSystemGivesTheReferenceAnswerForRandomSystems) {
  const std::uint64_t count = FromEnvironment("ORACLE_SYSTEMS", oracle_test::kLongSweep ? 10'000'000 : 100'000);
  // The separators are drawn from a stream of their own; the xor gives it a seed different from
  // those of the text generators below.
  std::mt19937_64 separators(oracle_test::Seed() ^ 0x5E9A);
  // A generator is bound to one separator when it is built, so there is one for each. Their order
  // must match the index chosen in the loop: point, comma, then the separator outside ASCII.
  oracle::TextGenerator generators[] = {oracle::TextGenerator(oracle_test::Seed(), U'.'),
                                        oracle::TextGenerator(oracle_test::Seed() + 1, U','),
                                        oracle::TextGenerator(oracle_test::Seed() + 2, U'\u066B')};
  Tally tally("systems");
  for (std::uint64_t i = 0; i < count; ++i) {
    const char32_t separator = SeparatorFor(separators);
    oracle::TextGenerator& generator = generators[separator == U'.' ? 0 : separator == U',' ? 1 : 2];
    const std::array<std::string, 12> fields = generator.System();
    solver::CoefficientTexts texts;
    oracle::Texts reference_texts;
    // The solver's texts are views, so the strings behind them must stay alive until both solvers
    // have run.
    for (std::size_t k = 0; k < 12; ++k) texts[k] = reference_texts[k] = fields[k];

    const std::optional<std::string> expected = oracle::SolveSystem(reference_texts, separator);
    const solver::SolveOutcome got = solver::SolveSystem(texts, solver::RegionalNumberSettings{separator});
    // Null when the outcome is a DataError, which lets the comparison treat it like an empty
    // expected.
    const std::string* answer = std::get_if<std::string>(&got);

    tally.Count(expected ? "answers" : "data errors");
    // The first half catches an answer on one side only. Once it is false, a present expected
    // means a non-null answer, so both dereferences in the second half are valid.
    if (expected.has_value() != (answer != nullptr) || (expected && *expected != *answer)) {
      std::ostringstream details;
      details << "system " << i << ", separator " << SeparatorName(separator) << ", fields";
      for (const std::string& f : fields) details << ' ' << Printable(f);
      details << "\n  reference: " << (expected ? Visible(*expected) : "data error")
              << "\n  library:   " << (answer ? Visible(*answer) : "data error");
      tally.Mismatch(details.str());
    }
  }
}

TEST(OracleDifferential, TextToNumberGivesTheReferenceBitsForRandomTexts) {
  const std::uint64_t count = FromEnvironment("ORACLE_TEXTS", oracle_test::kLongSweep ? 10'000'000 : 300'000);
  std::mt19937_64 separators(oracle_test::Seed() ^ 0x7E47);
  // The offsets 10 to 12 give these generators other seeds than those of the systems test, which
  // uses 0 to 2.
  oracle::TextGenerator generators[] = {oracle::TextGenerator(oracle_test::Seed() + 10, U'.'),
                                        oracle::TextGenerator(oracle_test::Seed() + 11, U','),
                                        oracle::TextGenerator(oracle_test::Seed() + 12, U'\u066B')};
  Tally tally("texts");
  for (std::uint64_t i = 0; i < count; ++i) {
    const char32_t separator = SeparatorFor(separators);
    const std::string text = generators[separator == U'.' ? 0 : separator == U',' ? 1 : 2].Any();

    const std::optional<oracle::ExtendedBits> expected = oracle::ReadNumber(text, separator);
    const std::optional<solver::Extended> got = solver::TryTextToNumber(text, separator);

    tally.Count(expected ? "accepted" : "rejected");
    // Two rejections agree as well. Accepted values are compared by their bits, which tells -0
    // from +0 where a numeric comparison would call them equal.
    const bool same = expected.has_value() == got.has_value() && (!expected || *expected == BitsOf(*got));
    if (!same) {
      tally.Mismatch("text " + Printable(text) + ", separator " + SeparatorName(separator) +
                     "\n  reference: " + (expected ? oracle::ToString(*expected) : "rejected") +
                     "\n  library:   " + (got ? oracle::ToString(BitsOf(*got)) : "rejected"));
    }
  }
}

// The piece-by-piece reader that the companion uses for lines too long to
// hold: random texts of every kind, cut into pieces at random places (inside
// a two-byte separator too), give the coefficient the reference gives.
TEST(OracleDifferential, CoefficientReaderGivesTheReferenceCoefficientForTextsCutAnywhere) {
  // A third of the count for whole texts: 100,000 by default and about 3.3 million in the long
  // sweep.
  const std::uint64_t count = FromEnvironment("ORACLE_TEXTS", oracle_test::kLongSweep ? 10'000'000 : 300'000) / 3;
  std::mt19937_64 random(oracle_test::Seed() ^ 0x57AE);
  oracle::TextGenerator generators[] = {oracle::TextGenerator(oracle_test::Seed() + 30, U'.'),
                                        oracle::TextGenerator(oracle_test::Seed() + 31, U','),
                                        oracle::TextGenerator(oracle_test::Seed() + 32, U'\u066B')};
  Tally tally("texts read in pieces");
  for (std::uint64_t i = 0; i < count; ++i) {
    const char32_t separator = SeparatorFor(random);
    const std::string text = generators[separator == U'.' ? 0 : separator == U',' ? 1 : 2].Any();
    // A reader serves one text: it takes the pieces in order through Feed and gives its result in
    // Finish.
    solver::CoefficientReader reader(separator);
    std::string_view rest = text;
    while (!rest.empty()) {
      // One draw in three is a single byte, which can split a multi-byte separator. The others
      // take from nothing up to the whole rest; an empty piece must leave the result unchanged,
      // and the loop still ends because single bytes keep coming up.
      const std::size_t piece = random() % 3 == 0 ? 1 : random() % (rest.size() + 1);
      reader.Feed(rest.substr(0, piece));
      // remove_prefix beyond the end is undefined behaviour, which the min rules out.
      rest.remove_prefix(std::min(piece, rest.size()));
    }
    const std::optional<double> got = reader.Finish();
    const oracle::Coefficient expected = oracle::ReadCoefficient(text, separator);
    // The reference distinguishes kinds of failure, the reader does not: every outcome other than
    // kValue must match an empty result.
    const bool has_value = expected.outcome == oracle::Coefficient::Outcome::kValue;
    tally.Count(has_value ? "values" : "rejected or overflowing");
    // The doubles are compared as bit patterns so that a lost sign of zero counts as a mismatch.
    const bool same = has_value == got.has_value() &&
                      (!has_value || std::bit_cast<std::uint64_t>(expected.value) == std::bit_cast<std::uint64_t>(*got));
    if (!same) {
      tally.Mismatch("text " + Printable(text.substr(0, 200)) + ", separator " + SeparatorName(separator) +
                     "\n  reference: " + (has_value ? std::to_string(expected.value) : "none") +
                     "\n  reader:    " + (got ? std::to_string(*got) : "none"));
    }
  }
}

// Texts whose scaling goes beyond the tables: a value near the top of the
// range divided by 10^5120 and more is not zero.
TEST(OracleDifferential, TextToNumberGivesTheReferenceBitsBeyondTheTables) {
  const int count = oracle_test::kLongSweep ? 20000 : 300;
  oracle::TextGenerator generators[] = {oracle::TextGenerator(oracle_test::Seed() + 20, U'.'),
                                        oracle::TextGenerator(oracle_test::Seed() + 21, U',')};
  Tally tally("texts beyond the tables");
  for (int i = 0; i < count; ++i) {
    // The same i % 2 picks the separator here and the generator below, and the two must stay
    // paired.
    const char32_t separator = i % 2 == 0 ? U'.' : U',';
    const std::string text = generators[i % 2].BeyondTheTables();
    const std::optional<oracle::ExtendedBits> expected = oracle::ReadNumber(text, separator);
    const std::optional<solver::Extended> got = solver::TryTextToNumber(text, separator);
    // A biased exponent of 0 covers both zeros and subnormals, so the report shows how many
    // results came out at the bottom of the range.
    tally.Count(!expected ? "rejected" : expected->biased_exponent == 0 ? "zero or subnormal" : "normal");
    const bool same = expected.has_value() == got.has_value() && (!expected || *expected == BitsOf(*got));
    if (!same) {
      // These texts are too long to print whole, so the message gives the length, the first 12
      // bytes and the last 8. Taking the last 8 relies on the text having at least that many.
      tally.Mismatch("text of " + std::to_string(text.size()) + " bytes, " + text.substr(0, 12) + "..." +
                     text.substr(text.size() - 8) + "\n  reference: " + (expected ? oracle::ToString(*expected) : "rejected") +
                     "\n  library:   " + (got ? oracle::ToString(BitsOf(*got)) : "rejected"));
    }
  }
}

// Every n the scaling can be given, with values spread over the whole
// extended range: the tables, their order and the overflow report.
TEST(OracleDifferential, ScaleByPowerOfTenGivesTheReferenceBitsForEveryExponent) {
  std::mt19937_64 random(oracle_test::Seed() ^ 0x5CA1E);
  // Eight values go once through the kinds selected by k % 8: one zero or infinity, one subnormal,
  // one small value and five from the whole normal range.
  const int values_per_exponent = oracle_test::kLongSweep ? 100 : 8;
  Tally tally("scalings");
  // Every n from beyond where repeated steps by C[9] saturate on one side
  // to the other, and the farthest ends of the 32-bit range.
  std::vector<std::int32_t> exponents;
  for (std::int32_t n = -solver::kScaleSaturation - 200; n <= solver::kScaleSaturation + 200; ++n) {
    exponents.push_back(n);
  }
  // The smallest 32-bit integer has no positive counterpart in 32 bits, so it also tests how the
  // scaling takes the magnitude of n.
  for (std::int32_t n : {std::numeric_limits<std::int32_t>::min(), -1000000, 1000000,
                         std::numeric_limits<std::int32_t>::max()}) {
    exponents.push_back(n);
  }
  for (const std::int32_t n : exponents) {
    for (int k = 0; k < values_per_exponent; ++k) {
      oracle::ExtendedBits value;
      value.negative = (random() & 1) != 0;
      switch (k % 8) {
        case 0:  // a zero now and then, rarely an infinity
          // One draw in 50 is an infinity: the highest exponent with only bit 63 set, since the
          // extended format stores its leading bit explicitly.
          value.biased_exponent = random() % 50 == 0 ? 0x7FFF : 0;
          value.significand = value.biased_exponent ? std::uint64_t{1} << 63 : 0;
          break;
        case 1:  // a subnormal
          // The random shift spreads the leading bit over all positions; unshifted draws would
          // nearly all have it near the top. The exponent is not set here and must already be
          // zero.
          value.significand = random() >> (random() % 64);
          break;
        case 2:  // a small integer, as the reading gives
          // 0x3FFF is the exponent bias, so the true exponent is 0 to 63 and the value lies from 1
          // up to, but not including, 2^64.
          value.biased_exponent = static_cast<std::uint16_t>(0x3FFF + random() % 64);
          value.significand = random() | (std::uint64_t{1} << 63);
          // Clears the lowest 0 to 59 bits. A draw of 3 gives the mask 7 and clears three; a draw
          // of 0 clears none.
          value.significand &= ~((std::uint64_t{1} << (random() % 60)) - 1);
          break;
        default:  // any normal value
          // Gives 1 to 0x7FFE, leaving out 0 for zeros and subnormals and 0x7FFF for infinities
          // and NaNs.
          value.biased_exponent = static_cast<std::uint16_t>(1 + random() % 0x7FFE);
          value.significand = random() | (std::uint64_t{1} << 63);
          break;
      }
      const oracle::ScaledBits expected = oracle::ScaleByPowerOfTen(value, n);
      const solver::ScaledValue got = solver::ScaleByPowerOfTen(oracle_test::ExtendedOf(value), n);
      tally.Count(expected.overflow ? "overflows" : "finite");
      // The value must agree even where both sides report an overflow, not just the flag.
      if (!(expected.value == BitsOf(got.value)) || expected.overflow != got.overflow) {
        tally.Mismatch("value " + oracle::ToString(value) + " times 10^" + std::to_string(n) +
                       "\n  reference: " + oracle::ToString(expected.value) + (expected.overflow ? " overflow" : "") +
                       "\n  library:   " + oracle::ToString(BitsOf(got.value)) + (got.overflow ? " overflow" : ""));
      }
    }
  }
}

// Doubles of every kind the writer can meet.
class DoubleGenerator {
 public:
  explicit DoubleGenerator(std::uint64_t seed) : random_(seed) {
    // These are all the powers of ten a double can hold: 10^-323 is still a subnormal, 10^-324
    // would round to zero and 10^309 would overflow. The reference computes them, so the inputs do
    // not depend on the code under test.
    for (int k = -323; k <= 308; ++k) powers_of_ten_.push_back(oracle::NearestDouble("1", k));
  }

  // The bounds are running percentages: 20 random bits, 10 subnormals, 20 near powers of ten, 20
  // near halves, 7 near carries, 10 short decimals, 6 near the switch and 7 integers. The name
  // returned with the value becomes its category in the tally.
  std::pair<double, const char*> Next() {
    const auto kind = random_() % 100;
    double d;
    const char* name;
    if (kind < 20) {
      // About one pattern in 2048 has all exponent bits set, so infinities and NaNs come up here
      // as well.
      d = std::bit_cast<double>(random_()), name = "random bits";
    } else if (kind < 30) {
      // The mask keeps the sign and the 52 fraction bits and clears the 11 exponent bits.
      d = std::bit_cast<double>(random_() & 0x800FFFFFFFFFFFFF), name = "subnormals";
    } else if (kind < 50) {
      d = Step(powers_of_ten_[random_() % powers_of_ten_.size()], 3), name = "near powers of ten";
    } else if (kind < 70) {
      d = Step(HalfwayAfterFifteenDigits(), 2), name = "near 15-digit halves";
    } else if (kind < 77) {
      d = Step(NinesTimesPowerOfTen(), 3), name = "near carries";
    } else if (kind < 87) {
      d = ShortDecimal(), name = "short decimals";
    } else if (kind < 93) {
      d = Step(random_() % 2 ? oracle::NearestDouble("1", -4) : 1e15, 40), name = "near the notation switch";
    } else {
      // A shift of 0 to 63 gives integers of every length up to 64 bits; those longer than 53 bits
      // may be rounded by the conversion.
      d = static_cast<double>(random_() >> (random_() % 64)), name = "integers";
    }
    if (random_() % 2) d = -d;
    return {d, name};
  }

 private:
  // d moved by up to `ulps` units in the last place either way.
  double Step(double d, int ulps) {
    // For ulps = 3 the remainder is 0 to 6 and the result -3 to 3, each about equally likely; 0
    // leaves d as it is.
    const int steps = static_cast<int>(random_() % (2 * ulps + 1)) - ulps;
    // nextafter moves to the neighbouring double, so the steps stay right across a power of two,
    // where the spacing changes.
    for (int i = 0; i < std::abs(steps); ++i) d = std::nextafter(d, steps > 0 ? HUGE_VAL : -HUGE_VAL);
    return d;
  }
  int Exponent(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  std::string Digits(int count) {
    // The first digit is 1 to 9, so all the digits asked for are significant.
    std::string s(1, static_cast<char>('1' + random_() % 9));
    while (static_cast<int>(s.size()) < count) s += static_cast<char>('0' + random_() % 10);
    return s;
  }
  // d1...d15 followed by 5: where the cut on N decides.
  double HalfwayAfterFifteenDigits() {
    std::string digits = Digits(15) + "5";
    // In one case of three the tail after the 5 grows by four digits: 0001 puts the decimal just
    // above the half, 9999 almost a full unit of the 5's place above it.
    if (random_() % 3 == 0) digits += random_() % 2 ? "0001" : "9999";
    return oracle::NearestDouble(digits, Exponent(-340, 292));
  }
  double NinesTimesPowerOfTen() {
    // Sixteen or seventeen nines rounded to fifteen digits carry through every digit:
    // 9999999999999999 becomes 10^16. Fifteen nines fit without a carry, so both sides of the
    // limit are met.
    const std::string nines(15 + random_() % 3, '9');
    // Seventeen nines times 10^290 stay below 10^307, inside the double range; the low end reaches
    // down into the subnormals.
    return oracle::NearestDouble(nines, Exponent(-340, 290));
  }
  double ShortDecimal() {
    const std::string digits = Digits(1 + static_cast<int>(random_() % 17));
    return oracle::NearestDouble(digits, Exponent(-30, 30));
  }

  std::mt19937_64 random_;
  std::vector<double> powers_of_ten_;
};

TEST(OracleDifferential, NumberToTextGivesTheReferenceTextForDoublesOfAllKinds) {
  const std::uint64_t count = FromEnvironment("ORACLE_DOUBLES", oracle_test::kLongSweep ? 10'000'000 : 300'000);
  DoubleGenerator doubles(oracle_test::Seed() ^ 0xD0B1E);
  std::mt19937_64 separators(oracle_test::Seed() ^ 0x5E9B);
  Tally tally("doubles");
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto [value, kind] = doubles.Next();
    const char32_t separator = SeparatorFor(separators);
    const std::string expected = oracle::WriteNumber(value, separator);
    const std::string got = solver::NumberToText(value, solver::RegionalNumberSettings{separator});
    tally.Count(kind);
    // The comparison is on the texts, so a NaN needs no special case although it is unequal to
    // itself.
    if (expected != got) {
      tally.Mismatch("double " + Hex(value) + " (" + kind + "), separator " + SeparatorName(separator) +
                     "\n  reference: " + Printable(expected) + "\n  library:   " + Printable(got));
    }
  }
}

}  // namespace
