// An independent reference for the solver's arithmetic, built on MPFR.
//
// Every extended-precision operation is an MPFR operation at 64 bits with the
// exponent range of the 80-bit format and emulated subnormals; every rounding
// to double is one rounding of the 64-bit value to 53 bits with the double
// exponent range and subnormals. Nothing here uses the library or a native
// extended type, so the library can be checked against it bit for bit.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/values.h"

namespace oracle {

// An 80-bit extended value taken apart into its fields (sign, biased
// exponent, significand), and its rendering "-3FFF:8000000000000000": the
// tests' shared form, which the library's values are compared in too.
using test_support::ExtendedBits;
using test_support::ToString;

// Reading a text; nullopt when it is rejected (a character out of place, or
// an overflow at any step).
std::optional<ExtendedBits> ReadNumber(std::string_view utf8_text, char32_t separator);

// Reading a text and rounding the value to double, as the solve command does
// with each coefficient.
struct Coefficient {
  enum class Outcome { kValue, kRejected, kOverflow };
  Outcome outcome = Outcome::kRejected;
  double value = 0.0;
};
Coefficient ReadCoefficient(std::string_view utf8_text, char32_t separator);

// value * 10^n through the three tables, each step one extended operation.
struct ScaledBits {
  ExtendedBits value;
  bool overflow = false;
};
ScaledBits ScaleByPowerOfTen(const ExtendedBits& value, std::int32_t n);

// The extended value nearest to 10^k, ties to even; exact tells whether it
// equals 10^k.
struct PowerOfTen {
  ExtendedBits value;
  bool exact = false;
};
PowerOfTen NearestExtendedPowerOfTen(unsigned k);

// The decimal form of a double before it is laid out as text, together with
// how the normalisation reached it.
struct DecimalDigits {
  enum class Kind { kFinite, kInfinite, kNotANumber };
  Kind kind = Kind::kFinite;
  bool negative = false;
  int exponent = 0;     // value = 0.d1d2...dk * 10^exponent; 0 for zero
  std::string digits;   // 1 to 15 digits, first and last nonzero; empty for zero
  int estimated_exponent = 0;  // floor(b * 19728 / 65536) + 1
  int rescales = 0;            // times N < 10^17 sent the scaling back with E - 1
  int divisions = 0;           // times N >= 10^18 was divided by 10
  std::uint64_t n = 0;         // N, 18 digits, before the cut
};
// first_exponent, when given, replaces the estimate as the E that the
// normalisation starts from; only for finding where the estimate shows.
DecimalDigits ToDecimalDigits(double value, std::optional<int> first_exponent = std::nullopt);

// The text of a result: 15 significant digits, fixed or scientific.
std::string WriteNumber(double value, char32_t separator);
std::string LayOut(const DecimalDigits& form, char32_t separator);

// The solve command: the answer text, or nullopt for a data error.
using Texts = std::array<std::string_view, 12>;
std::optional<std::string> SolveSystem(const Texts& texts, char32_t separator);

// The double nearest to digits * 10^exponent10 (digits a decimal integer,
// possibly long), ties to even, with subnormals; +inf beyond the range.
// Used to build test values, never by the reference itself.
double NearestDouble(std::string_view digits, int exponent10);

// Checks of the rounding machinery itself in double format, where the
// hardware can serve as a second opinion: op is '+', '-', '*' or '/', done
// as one MPFR operation rounded with the double range and subnormals.
double DoubleFormatOperation(char op, double a, double b);
// The exact product a * b (106 bits, no rounding) taken through the same
// rounding to double that the coefficients and determinants go through.
double ExactProductRoundedToDouble(double a, double b);

// UTF-8 for one code point, and strict decoding (nullopt for anything that is
// not well-formed UTF-8: overlong forms, surrogates, truncated sequences).
std::string EncodeUtf8(char32_t code_point);
std::optional<std::u32string> DecodeUtf8(std::string_view text);

}  // namespace oracle
