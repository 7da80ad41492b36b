// Writing results: the 15-digit general format, its digits and its notation.
#include "solver/number_to_text.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fp_test_support.h"

namespace {

using solver_test::BitsOf;
using solver_test::DoubleFromBits;
using solver_test::Hex64;

// Checks how doubles become decimal text, through the string-returning NumberToText, the
// buffer-filling WriteNumberText and the digit-level ToDecimalForm. Inputs are mostly given as bit
// patterns, so a row names one exact double and doesn't depend on how a decimal literal is read.
// The general text tables go through ExpectWrites, which runs each row with several separators on
// both writers and derives the expected text from the one stored with ".". The remaining tests use
// their own loops, because they look at the form's fields, at the bytes beyond the text, or at the
// floating-point state around the call.
struct WriteCase {
  const char* name;
  std::uint64_t bits;
  const char* text;  // with "." as the separator
};

// The expected text with another separator in place of every ".".
std::string WithSeparator(const std::string& text, const std::string& separator) {
  // Built byte by byte instead of replaced in place, because the separator may be longer than the
  // "." it stands for. A text without a ".", such as "1E15" or "INF", comes back unchanged, so
  // those rows also check that no separator is added.
  std::string out;
  for (const char c : text) {
    if (c == '.') {
      out += separator;
    } else {
      out += c;
    }
  }
  return out;
}

// The same character twice: code_point is what the writers are given, utf8 the bytes expected from
// them. The two must agree, or every row with a fraction fails.
struct SeparatorCase {
  char32_t code_point;
  const char* utf8;
};
// U+066B takes two bytes in UTF-8, so it catches a writer that counts the separator as one byte.
constexpr SeparatorCase kSeparators[] = {
    {U'.', "."},
    {U',', ","},
    {U'\u066B', "\u066B"},
};

// Runs each row once per separator through both writers, so a difference between the two shows up
// as a failure of just one of the checks. The trace carries the row's name, bits and separator,
// since the failing line is the same for all rows.
void ExpectWrites(const std::vector<WriteCase>& cases) {
  for (const WriteCase& c : cases) {
    const double value = DoubleFromBits(c.bits);
    for (const SeparatorCase& separator : kSeparators) {
      SCOPED_TRACE(::testing::Message() << c.name << ": value " << Hex64(c.bits) << ", separator \"" << separator.utf8
                                        << "\"");
      const std::string expected = WithSeparator(c.text, separator.utf8);
      EXPECT_EQ(solver::NumberToText(value, solver::RegionalNumberSettings{separator.code_point}), expected);
      // Exactly the promised maximum and not initialised: the text's end is known from the
      // returned length alone.
      char buffer[solver::kMaxNumberTextBytes];
      const std::size_t length = solver::WriteNumberText(value, separator.code_point, buffer);
      // Has to stop here, since the next line would read past the buffer if the length were too
      // large. The ASSERT leaves this helper, so the later rows of the table are not run.
      ASSERT_LE(length, solver::kMaxNumberTextBytes);
      EXPECT_EQ(std::string(buffer, length), expected) << "WriteNumberText";
    }
  }
}

// Fault: a printf-like writer (rounding the exact value, ties to even,
// lower-case or signed exponents with leading zeros, a signed zero).
TEST(NumberToTextTest, WritesTheProgramsOwnFormatNotPrintfs) {
  // For comparison, printf's "%.15G" would give "1E+15", "1E-05" and "-0" where these rows want
  // "1E15", "1E-5" and "0". The sign bit counts for infinity but is dropped for zero and for
  // not-a-number.
  ExpectWrites({
      {"zero without sign or separator", 0x0000000000000000, "0"},
      {"negative zero written as zero", 0x8000000000000000, "0"},
      {"an exponent without plus sign", 0x430C6BF526340000, "1E15"},  // 1e15
      {"a negative exponent without leading zeros", 0x3EE4F8B588E368F1, "1E-5"},  // 0.00001
      {"a negative mantissa and exponent", 0xBEE4F8B588E368F1, "-1E-5"},
      {"a two-digit exponent", 0x3DE49DA7E361CE4C, "1.5E-10"},  // 1.5e-10
      {"a three-digit exponent", 0x54B249AD2594C37D, "1E100"},  // 1e100
      {"a three-digit negative exponent", 0x2B2BFF2EE48E0530, "1E-100"},
      {"the first digit is never 0", 0x1560095F27337C6F, "9.99E-206"},  // 9.99e-206
      {"positive infinity", 0x7FF0000000000000, "INF"},
      {"negative infinity", 0xFFF0000000000000, "-INF"},
      {"not-a-number", 0x7FF8000000000000, "NAN"},
      {"not-a-number with the sign bit set", 0xFFF8000000000000, "NAN"},
      {"a signalling not-a-number", 0x7FF0000000000001, "NAN"},
  });
}

// Fault: the 15 digits taken by correct rounding of the exact value instead
// of cutting the 18-digit N (itself scaled with rounded Extended steps) with
// halves going up.
TEST(NumberToTextTest, CutsTheRoundedEighteenDigitsWithHalvesUp) {
  // The first row ends in 500 after its 15th digit: 773757365320585|500 goes up to ...586, while
  // the exact value, ...58549954, would round down to ...585. 1000000000000005 gives N =
  // 100000000000000|500 and goes up to ...001; ties to even would leave "1E15".
  ExpectWrites({
      // Exactly 7.7375736532058549954...; N = 773757365320585500.
      {"the cut works on N, not on the exact value", 0x401EF34681FBA43E, "7.73757365320586"},
      {"d16 to d18 of 500 round up", 0x430C6BF526340028, "1.00000000000001E15"},  // 1000000000000005
      {"halves go away from zero", 0xC30C6BF526340028, "-1.00000000000001E15"},
      {"a rounded-up N near 62978.24", 0x40EEC047B0FA5641, "62978.240353745"},
      {"a rounded-up N in fixed notation below one", 0x3F2774CD1549A2FB, "0.000178957018437197"},
      {"a rounded-up N with a large exponent", 0x7D9C5EC602CC31E9, "1.15962688566241E297"},
      {"a rounded-up N with a small exponent", 0x1DA22AE877EBA129, "6.16183675975582E-166"},
      // These three differ from the digits of the exactly scaled value: the
      // two rounded scaling steps move N across the cut.
      {"N from two rounded multiplications", 0x2F49AC5A47F9197D, "6.76631276387149E-81"},
      {"N from two rounded divisions", 0x7892976A14358B5C, "6.28593145884419E272"},
      {"N from two rounded divisions, then trailing zeros", 0x77FE3766C22C8C4E, "9.9769781639393E269"},
  });
}

// Fault: the notation chosen before the cut to 15 digits, or at other
// bounds than 0.0001 and 10^15.
TEST(NumberToTextTest, ChoosesTheNotationAfterTheCut) {
  // The next double towards zero, one unit in the last place below the double for 0.0001.
  const double below_ten_thousandth = std::nextafter(DoubleFromBits(0x3F1A36E2EB1C432D), 0.0);
  // Pins the neighbour's bits, so that the row below can't silently test a different value.
  ASSERT_EQ(BitsOf(below_ten_thousandth), 0x3F1A36E2EB1C432Cu);
  // The carry decides the notation. 0x430C6BF52633FFFF is 999999999999999.875, so N =
  // 999999999999999|875 rounds up to 10^15 and is written "1E15"; choosing before the cut would
  // give sixteen fixed digits. 0x42D6BCC41E8FFFFF is 99999999999999.984375 and carries in the same
  // way, but only to 10^14, which is still fixed.
  ExpectWrites({
      {"0.0001 is still fixed", 0x3F1A36E2EB1C432D, "0.0001"},
      {"the largest double below 0.0001 becomes 0.0001", BitsOf(below_ten_thousandth), "0.0001"},
      {"just below 0.0001 without carry is scientific", 0x3F1A36E2E6B65CCC, "9.9999999E-5"},  // 0.000099999999
      {"fixed below one keeps 15 significant digits", 0x3F202E85BE180B74, "0.000123456789012346"},
      {"E = -2 is fixed", 0x3F50624DD2F1A9FC, "0.001"},
      {"1e14 is fixed with 15 integer digits", 0x42D6BCC41E900000, "100000000000000"},
      {"the largest fixed integer", 0x430C6BF52633FFF8, "999999999999999"},  // 999999999999999
      {"a carry into a new integer digit stays fixed", 0x42D6BCC41E8FFFFF, "100000000000000"},  // 99999999999999.98
      {"999999999999999.9 becomes 1E15", 0x430C6BF52633FFFF, "1E15"},
      {"1e16", 0x4341C37937E08000, "1E16"},
      {"a 16-digit integer is scientific", 0x43118B54F22AEB00, "1.23456789012346E15"},  // 1234567890123456
      {"15 digits split across the separator", 0x42A674E79C5FE522, "12345678901234.6"},  // 12345678901234.567
  });
}

// Fault: lost digits, wrong rounding direction, or an exponent estimate that
// is not corrected.
TEST(NumberToTextTest, WritesFifteenSignificantDigits) {
  // Trailing zeros go after the cut: 0.1 + 0.2 gives N = 300000000000000|044, the 044 is dropped
  // and "0.3" remains. The largest double below 10 gives 999999999999999|822, which carries
  // through all the nines to "10".
  ExpectWrites({
      {"one", 0x3FF0000000000000, "1"},
      {"a minus sign and a short fraction", 0xC004000000000000, "-2.5"},
      {"integer digits filled with zeros", 0x4059000000000000, "100"},
      {"one third", BitsOf(1.0 / 3.0), "0.333333333333333"},
      {"two thirds rounds up", BitsOf(2.0 / 3.0), "0.666666666666667"},
      {"minus one seventh", BitsOf(-1.0 / 7.0), "-0.142857142857143"},
      {"0.1 + 0.2 loses its last digits", 0x3FD3333333333334, "0.3"},
      {"123456789012345678 as stored", 0x437B69B4BA630F35, "1.23456789012346E17"},
      {"the largest double below 10 carries through fifteen nines", 0x4023FFFFFFFFFFFF, "10"},
      {"the largest double below 1 carries into E = 1", 0x3FEFFFFFFFFFFFFF, "1"},
      {"the largest double", 0x7FEFFFFFFFFFFFFF, "1.79769313486232E308"},
      {"the most negative double", 0xFFEFFFFFFFFFFFFF, "-1.79769313486232E308"},
      {"the smallest normal double", 0x0010000000000000, "2.2250738585072E-308"},
      {"the smallest subnormal double", 0x0000000000000001, "4.94065645841247E-324"},
      {"the smallest subnormal double, negative", 0x8000000000000001, "-4.94065645841247E-324"},
      {"three times the smallest subnormal", 0x0000000000000003, "1.48219693752374E-323"},
      {"1e21", 0x444B1AE4D6E2EF50, "1E21"},
      {"1e23 as stored", 0x44B52D02C7E14AF6, "1E23"},
      {"1000 needs the estimate corrected upwards", 0x408F400000000000, "1000"},
  });
}

// Fault: the decimal form's fields (sign of zero and NaN, exponent, digits).
TEST(NumberToTextTest, FormsTheDecimalForm) {
  using Kind = solver::DecimalForm::Kind;
  // The expected value is 0.digits * 10^exponent: 1.0 is digits "1" with exponent 1, and 0.00001
  // is "1" with exponent -4. Zero has no digits and exponent 0. A null digits pointer marks the
  // rows where only kind and sign are checked.
  struct Case {
    const char* name;
    double value;
    Kind kind;
    bool negative;
    int exponent;
    const char* digits;
  };
  const double kInfinity = std::numeric_limits<double>::infinity();
  const double kNan = std::numeric_limits<double>::quiet_NaN();
  // In the carry row fifteen nines become the single digit "1" and the exponent goes from 15 to
  // 16, that is 0.1 * 10^16 = 10^15.
  const Case cases[] = {
      {"zero", 0.0, Kind::kFinite, false, 0, ""},
      {"negative zero is not negative", -0.0, Kind::kFinite, false, 0, ""},
      {"one", 1.0, Kind::kFinite, false, 1, "1"},
      {"minus two and a half", -2.5, Kind::kFinite, true, 1, "25"},
      {"one third", 1.0 / 3.0, Kind::kFinite, false, 0, "333333333333333"},
      {"0.00001", DoubleFromBits(0x3EE4F8B588E368F1), Kind::kFinite, false, -4, "1"},
      {"999999999999999.9 carries to one digit", DoubleFromBits(0x430C6BF52633FFFF), Kind::kFinite, false, 16, "1"},
      {"the largest double below 1", DoubleFromBits(0x3FEFFFFFFFFFFFFF), Kind::kFinite, false, 1, "1"},
      {"the smallest subnormal", DoubleFromBits(0x0000000000000001), Kind::kFinite, false, -323, "494065645841247"},
      {"the largest double", DoubleFromBits(0x7FEFFFFFFFFFFFFF), Kind::kFinite, false, 309, "179769313486232"},
      {"positive infinity", kInfinity, Kind::kInfinite, false, 0, nullptr},
      {"negative infinity", -kInfinity, Kind::kInfinite, true, 0, nullptr},
      {"not-a-number", kNan, Kind::kNotANumber, false, 0, nullptr},
      {"not-a-number with the sign bit is not negative", -kNan, Kind::kNotANumber, false, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const solver::DecimalForm form = solver::ToDecimalForm(c.value);
    EXPECT_EQ(form.kind, c.kind);
    EXPECT_EQ(form.negative, c.negative);
    // Leaving here also keeps the null pointer out of the string comparison below, which would be
    // undefined.
    if (c.digits == nullptr) continue;  // exponent and digits mean nothing here
    EXPECT_EQ(form.exponent, c.exponent);
    // Bounds the count before that many characters are read from form.digits.
    ASSERT_LE(form.digit_count, 15);
    EXPECT_EQ(std::string(form.digits, form.digit_count), c.digits);
  }
}

// Fault: a separator outside ASCII written as one byte or truncated, or the
// longest text overrunning the buffer.
TEST(NumberToTextTest, WritesTheSeparatorAsUtf8WithinTheBuffer) {
  struct Case {
    const char* name;
    double value;
    char32_t separator;
    const char* text;
  };
  const Case cases[] = {
      {"a two-byte separator", -1.0 / 7.0, U'\u066B', "-0\u066B142857142857143"},
      {"a three-byte separator", 2.5, U'\u2396', "2\u23965"},
      {"the longest text with a four-byte separator", DoubleFromBits(0x8000000000000001), U'\U00010348',
       "-4\U00010348" "94065645841247E-324"},
      {"a letter as separator", 0.5, U'x', "0x5"},
      {"a blank as separator", 1.5, U' ', "1 5"},
      {"no separator without fraction digits", 1e100, U'\U00010348', "1E100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The 16 spare bytes keep a small overrun inside the array, where the loop below can see it.
    char buffer[solver::kMaxNumberTextBytes + 16];
    // 0x55 is the letter U, which occurs in none of the expected texts, so a stray byte of text
    // can't pass for the filling.
    std::memset(buffer, 0x55, sizeof buffer);
    const std::size_t length = solver::WriteNumberText(c.value, c.separator, buffer);
    EXPECT_LE(length, solver::kMaxNumberTextBytes);
    EXPECT_EQ(std::string(buffer, length), c.text);
    // Starts at length, not at kMaxNumberTextBytes: even the unused part of the permitted buffer
    // must stay untouched, so a terminating zero would fail too.
    for (std::size_t i = length; i < sizeof buffer; ++i) {
      ASSERT_EQ(buffer[i], 0x55) << "byte " << i << " written beyond the text";
    }
    EXPECT_EQ(solver::NumberToText(c.value, solver::RegionalNumberSettings{c.separator}), c.text);
  }
}

// Fault: flags left raised by the scaling, or the caller's precision or
// rounding control changing the digits.
TEST(NumberToTextTest, LeavesTheFloatingPointEnvironmentAsItWas) {
  const std::uint64_t kValues[] = {
      0x401EF34681FBA43E,  // 7.737573653205855: the cut on N
      0x2F49AC5A47F9197D,  // N from rounded multiplications
      0x7892976A14358B5C,  // N from rounded divisions
      0x0000000000000001,  // subnormal
      0x7FEFFFFFFFFFFFFF,  // largest
      0x3FD5555555555555,  // 1/3
      0x430C6BF52633FFFF,  // 999999999999999.9
      0x0000000000000000, 0x7FF0000000000000, 0x7FF8000000000000,
  };
  for (const std::uint64_t bits : kValues) {
    SCOPED_TRACE(Hex64(bits));
    const double value = DoubleFromBits(bits);
    const auto write = [&] { return solver::NumberToText(value, solver::RegionalNumberSettings{U'.'}); };
    // The run under the default control word supplies the text that the runs under the foreign
    // words must reproduce.
    const auto reference = solver_test::ObserveUnderControlWord(solver_test::kDefaultControlWord, write);
    EXPECT_EQ(reference.flags_after, 0) << "flags left raised";
    EXPECT_EQ(reference.control_word_after, solver_test::kDefaultControlWord);
    for (const auto& word : solver_test::kForeignControlWords) {
      SCOPED_TRACE(word.name);
      const auto got = solver_test::ObserveUnderControlWord(word.word, write);
      EXPECT_EQ(got.result, reference.result);
      EXPECT_EQ(got.control_word_after, got.control_word_in_force) << "the caller's control word was not put back";
      EXPECT_EQ(got.flags_after, 0) << "flags left raised";
    }
    // Starts from no flags, so that exactly the two raised next can be expected afterwards.
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(FE_INEXACT | FE_UNDERFLOW);
    // Only the effect on the flags matters here; the text was checked above.
    static_cast<void>(write());
    const int after = std::fetestexcept(FE_ALL_EXCEPT);
    // Cleared before the check, so the flags raised on purpose don't reach the next value or a
    // later test.
    std::feclearexcept(FE_ALL_EXCEPT);
    // Equality catches both directions: a caller's flag that was lost and a flag that the
    // conversion added.
    EXPECT_EQ(after, FE_INEXACT | FE_UNDERFLOW) << "the caller's raised flags were not kept";
  }
}

}  // namespace
