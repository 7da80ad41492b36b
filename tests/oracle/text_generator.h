// Seeded random coefficient texts and systems for the differential tests.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>

namespace oracle {

class TextGenerator {
 public:
  TextGenerator(std::uint64_t seed, char32_t separator);

  // One text of a given kind. Most are accepted by the reading rules; the
  // malformed ones break exactly one rule.
  std::string SmallInteger();
  std::string LongDigits();     // 20 to 40 digits, often with a separator
  std::string Decimal();        // a few digits on either side of the separator
  std::string WithExponent();   // a short mantissa and an exponent of any size
  std::string Extreme();        // near the ends of the double and extended ranges, and beyond
  // A large accumulator with a decimal exponent of -5120 or below, either sign.
  std::string BeyondTheTables();
  std::string SignedZero();
  std::string NearTwoToThe64(); // where the digit accumulator stops being exact
  std::string Malformed();
  std::string Any();            // any of the above, with blanks around it at times

  // Twelve field texts; the kind of system is drawn first (small integers,
  // decimals, wide exponents, nearly singular, tiny right-hand sides, ...).
  std::array<std::string, 12> System();

  std::mt19937_64& random() { return random_; }
  const std::string& separator() const { return separator_; }

 private:
  int Uniform(int low, int high);  // inclusive
  bool Chance(double p);
  std::string Digits(int count, bool first_nonzero);
  std::string Sign();
  std::string Blanks(int max_count);
  std::string Mantissa();
  std::string WrongSeparator();
  std::string AroundBlanks(std::string text);

  std::string Integer(std::int64_t value);
  std::array<std::string, 12> NearlySingular();
  std::array<std::string, 12> AlmostEqualRows();
  std::array<std::string, 12> QuotientOnRoundingEdge();

  std::mt19937_64 random_;
  char32_t separator_code_;
  std::string separator_;
};

}  // namespace oracle
