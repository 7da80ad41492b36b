// The reference is only worth comparing against if it is right on its own:
// these checks hold it to the worked values of the number rules and, for the
// rounding machinery, to the hardware's double arithmetic.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "mpfr_reference.h"

namespace {

using oracle::ExtendedBits;

using test_support::Hex;
// Expected doubles are written as bit patterns, which pin the last bit and the sign of zero, where
// a decimal literal would itself depend on a conversion.
double FromHex(std::uint64_t bits) { return test_support::DoubleFromBits(bits); }

// The significand carries its leading bit explicitly, so a normal value is significand / 2^63 *
// 2^(biased_exponent - 16383): 0x3FFF with 0xC000000000000000 is 1.5. With a biased exponent of 0
// the scale stays at that of exponent 1, and a significand of 1 is 2^-16445, about 3.6e-4951.
ExtendedBits Ext(bool negative, std::uint16_t biased_exponent, std::uint64_t significand) {
  return {negative, biased_exponent, significand};
}

// ---------------------------------------------------------------------------
// Reading

struct ReadCase {
  const char* name;
  // Turned into a string_view at the call, so a text ends at its first NUL; a case with a NUL
  // inside would need another type here.
  const char* text;
  char32_t separator;
  std::optional<ExtendedBits> expected;  // nullopt: rejected
};

// Each row is one text with one separator. The pairs matter as much as the single rows: "1e" reads
// as 1 while "e5" is rejected, blanks may stand around the number but not inside it, and the same
// "1.5" is accepted or rejected by the separator alone.
TEST(OracleReading, GivesTheWorkedValuesAndRejections) {
  const ExtendedBits one = Ext(false, 0x3FFF, 0x8000000000000000);
  // 0x400F - 0x3FFF = 16 and 0xC350 is 50000, so the value is 50000 / 32768 * 2^16 = 100000.
  const ExtendedBits hundred_thousand = Ext(false, 0x400F, 0xC350000000000000);
  const ExtendedBits plus_zero = Ext(false, 0, 0);
  // Differs from plus_zero in the sign alone, which the comparison of the rendered fields below
  // still sees.
  const ExtendedBits minus_zero = Ext(true, 0, 0);
  // The exponent rows bracket a limit on the digits: 499 may take another digit, so "1e4999" is
  // read and then overflows, and "0e4999" is zero. 500 may not, so "1e5000", "0e5000" and
  // "1e-5000" are rejected whatever the value would be, while "1e0500" ends at 500 and is read.
  // The split literals such as "1\xD9\xAB" "5" are needed because a hex escape takes in every hex
  // digit that follows it; joined, the 5 would become part of the escape.
  const ReadCase cases[] = {
      {"a comma fraction with the comma separator", "1,5", U',', Ext(false, 0x3FFF, 0xC000000000000000)},
      {"a point fraction is rejected with the comma separator", "1.5", U',', std::nullopt},
      {"blanks around a signed number", "  -12,25  ", U',', Ext(true, 0x4002, 0xC400000000000000)},
      {"a plus sign", "+7", U',', Ext(false, 0x4001, 0xE000000000000000)},
      {"leading zeros", "007", U',', Ext(false, 0x4001, 0xE000000000000000)},
      {"no integer digits", ",5", U',', Ext(false, 0x3FFE, 0x8000000000000000)},
      {"no fraction digits", "5,", U',', Ext(false, 0x4001, 0xA000000000000000)},
      {"a lone separator is zero", ",", U',', plus_zero},
      {"a signed lone separator is zero", "+,", U',', plus_zero},
      {"minus and a lone separator is minus zero", "-,", U',', minus_zero},
      {"minus zero", "-0", U',', minus_zero},
      {"an exponent letter without digits", "1e", U',', one},
      {"an exponent sign without digits", "1E+", U',', one},
      {"a minus exponent sign without digits", "1e-", U',', one},
      {"an exponent on a lone separator", ",e5", U',', plus_zero},
      {"one and a half thousandths, one division", "1,5e-3", U',', Ext(false, 0x3FF5, 0xC49BA5E353F7CED9)},
      {"a capital exponent letter", "1E5", U',', hundred_thousand},
      {"a plus exponent sign", "1e+5", U',', hundred_thousand},
      {"exponent digits with leading zeros", "1e0005", U',', hundred_thousand},
      {"a trailing blank after the exponent", "1e5 ", U',', hundred_thousand},
      {"an empty text", "", U',', std::nullopt},
      {"blanks only", "   ", U',', std::nullopt},
      {"a lone plus", "+", U',', std::nullopt},
      {"a lone minus", "-", U',', std::nullopt},
      {"an exponent without a mantissa", "e5", U',', std::nullopt},
      {"a capital exponent without a mantissa", "E5", U',', std::nullopt},
      {"a blank after the sign", "- 1", U',', std::nullopt},
      {"a blank before the exponent", "1 e5", U',', std::nullopt},
      {"a blank after the exponent letter", "1e 5", U',', std::nullopt},
      {"two plus signs", "++5", U',', std::nullopt},
      {"two signs", "+-5", U',', std::nullopt},
      {"two exponent signs", "1e+-5", U',', std::nullopt},
      {"two separators", "1,2,3", U',', std::nullopt},
      {"a digit group blank", "1 000", U',', std::nullopt},
      {"a tab before", "\t1", U',', std::nullopt},
      {"a tab after", "1\t", U',', std::nullopt},
      {"a hexadecimal prefix", "0x10", U',', std::nullopt},
      {"a currency sign", "$10", U',', std::nullopt},
      {"the name of infinity", "INF", U',', std::nullopt},
      {"the name of not-a-number", "NAN", U',', std::nullopt},
      {"ten to the 500th, read whole", "1e0500", U',', Ext(false, 0x467B, 0xF9B2FF649B8695D7)},
      {"just over the largest extended value", "1,19e4932", U',', std::nullopt},
      {"ten to the 4999th overflows", "1e4999", U',', std::nullopt},
      {"zero times ten to the 4999th", "0e4999", U',', plus_zero},
      {"an exponent field that goes on after 500", "1e5000", U',', std::nullopt},
      {"zero with an exponent field that goes on", "0e5000", U',', std::nullopt},
      {"a negative exponent field that goes on", "1e-5000", U',', std::nullopt},
      {"underflow to zero", "1e-4999", U',', plus_zero},
      {"underflow to minus zero", "-1e-4999", U',', minus_zero},
      {"a point fraction with the point separator", "1.5", U'.', Ext(false, 0x3FFF, 0xC000000000000000)},
      {"a point fraction without integer digits", ".5", U'.', Ext(false, 0x3FFE, 0x8000000000000000)},
      {"a negative point fraction", "-.5", U'.', Ext(true, 0x3FFE, 0x8000000000000000)},
      {"a lone point", ".", U'.', plus_zero},
      {"a comma is rejected with the point separator", "1,5", U'.', std::nullopt},
      {"an Arabic decimal separator", "1\xD9\xAB" "5", U'\u066B', Ext(false, 0x3FFF, 0xC000000000000000)},
      {"a no-break space", "1\xC2\xA0", U'.', std::nullopt},
      {"a typographic minus", "\xE2\x88\x92" "1", U'.', std::nullopt},
      {"an overlong encoding of the point", "1\xC0\xAE" "5", U'.', std::nullopt},
      {"a truncated UTF-8 sequence", "1\xD9", U'\u066B', std::nullopt},
      {"the smallest extended subnormal", "3.6451995318824746025e-4951", U'.', Ext(false, 0, 1)},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ExtendedBits> got = oracle::ReadNumber(c.text, c.separator);
    // Must stay an ASSERT: it ends the test on a disagreement, so that when got holds a value
    // below, c.expected holds one too and may be dereferenced.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << "text \"" << c.text << "\"";
    if (got) {
      EXPECT_EQ(oracle::ToString(*got), oracle::ToString(*c.expected)) << "text \"" << c.text << "\"";
    }
  }
}

// The limits are approached by two routes, long runs of digits and scaling by an exponent, because
// an overflow in either one rejects the text even if a later step would bring the value back into
// range.
TEST(OracleReading, KeepsTheExtendedRangeAtItsEnds) {
  // About 10^4932 is accepted; 4933 zeros overflow while the digits accumulate.
  const std::string ten_to_4932 = "1" + std::string(4932, '0');
  const auto big = oracle::ReadNumber(ten_to_4932, U'.');
  ASSERT_TRUE(big.has_value());
  // 0x7FFE is the largest exponent of a finite value; 0x7FFF is kept for infinities and NaNs.
  // 10^4932 fits because the format ends near 1.19 * 10^4932.
  EXPECT_EQ(big->biased_exponent, 0x7FFE);
  EXPECT_FALSE(oracle::ReadNumber(ten_to_4932 + "0", U'.').has_value());
  // The same power reached by scaling instead of by digits: 4932 = 9 * 512 + 10 * 32 + 4, so it
  // draws on all three tables.
  EXPECT_TRUE(oracle::ReadNumber("1e4932", U'.').has_value());

  // The digits overflow (10^4933), and a scaling by 10^-5120 then brings
  // the value back: still rejected. With one digit fewer (10^4932) nothing
  // overflows, and the scaling (one step by C[9], then by C[1]) gives about
  // 10^-188, not zero.
  const std::string scaled_down = "," + std::string(121, '0') + "e-4999";
  // 4812 zeros before the separator and 121 after it make 10^4933 as a digit string, and the
  // exponent becomes -4999 - 121 = -5120, which is the 10 * 512 that takes two steps of a table
  // ending at 9 * 512.
  EXPECT_FALSE(oracle::ReadNumber("1" + std::string(4812, '0') + scaled_down, U',').has_value());
  const auto small = oracle::ReadNumber("1" + std::string(4811, '0') + scaled_down, U',');
  ASSERT_TRUE(small.has_value());
  // 0x3D8E is 15758, and 15758 - 16383 = -625. Checking the exponent alone leaves the low
  // significand bits open, since rounding on the way may move them.
  EXPECT_EQ(small->biased_exponent, 0x3D8E) << oracle::ToString(*small);  // 2^-625 <= 10^-188 < 2^-624
  const auto c = oracle::ReadCoefficient("-1" + std::string(4811, '0') + scaled_down, U',');
  ASSERT_EQ(c.outcome, oracle::Coefficient::Outcome::kValue);
  // Dividing by a negative number checks the sign as well, as a positive result would give about
  // -1. The tolerance allows for roundings while the digits accumulate and during the scaling.
  EXPECT_NEAR(c.value / -1e-188, 1.0, 1e-15);

  // 5200 fraction zeros before the digit: a decimal exponent of -5201 gives +0.
  const auto tiny = oracle::ReadNumber("0," + std::string(5200, '0') + "1", U',');
  ASSERT_TRUE(tiny.has_value());
  // The rendered form is compared so that a zero with the wrong sign, or a stray subnormal, does
  // not pass.
  EXPECT_EQ(oracle::ToString(*tiny), oracle::ToString(Ext(false, 0, 0)));
}

struct CoefficientCase {
  const char* name;
  const char* text;
  oracle::Coefficient::Outcome outcome;
  // Looked at only when outcome is kValue; the overflow and rejection rows hold a 0 that is never
  // compared.
  std::uint64_t bits;
};

// The text becomes a 64-bit value first and is then rounded to 53 bits, so the result need not be
// the double nearest to the text. For 1e126 the exponent splits as 3 * 32 + 30, and neither 10^96
// nor 10^30 is exact in 64 bits. Replacing an expected value here by an ordinary decimal literal
// could therefore change it.
TEST(OracleReading, RoundsCoefficientsToDoubleOnce) {
  using Outcome = oracle::Coefficient::Outcome;
  // kRejected and kOverflow are kept apart: 1e400 is well within the extended range, so it reads
  // without trouble and overflows only in the rounding to double, whereas "1.5" already fails as a
  // text because the separator is a comma. Going too low is no failure and gives a signed zero.
  const CoefficientCase cases[] = {
      {"an extended value halfway between two doubles goes to the even one", "0,2566108", Outcome::kValue,
       0x3FD06C4FB47339B4},
      {"two roundings in the scaling leave ten to the 126th one unit high", "1e126", Outcome::kValue,
       0x5A17A2ECC414A040},
      {"beyond the double range overflows", "1e400", Outcome::kOverflow, 0},
      {"ten to the 500th overflows", "1e0500", Outcome::kOverflow, 0},
      {"below the double range becomes zero", "1e-400", Outcome::kValue, 0x0000000000000000},
      {"below the double range keeps the sign", "-1e-400", Outcome::kValue, 0x8000000000000000},
      {"the smallest subnormal", "4,9406564584124654e-324", Outcome::kValue, 0x0000000000000001},
      {"the largest double", "1,7976931348623157e308", Outcome::kValue, 0x7FEFFFFFFFFFFFFF},
      {"just above the midpoint above the largest double", "1,7976931348623159e308", Outcome::kOverflow, 0},
      {"a rejected text", "1.5", Outcome::kRejected, 0},
  };
  for (const CoefficientCase& c : cases) {
    SCOPED_TRACE(c.name);
    const oracle::Coefficient got = oracle::ReadCoefficient(c.text, U',');
    ASSERT_EQ(static_cast<int>(got.outcome), static_cast<int>(c.outcome));
    if (c.outcome == Outcome::kValue) {
      // Compared as bits because == holds for 0.0 and -0.0, and the row for "-1e-400" expects the
      // sign to survive.
      EXPECT_EQ(Hex(got.value), Hex(FromHex(c.bits)));
    }
  }
}

// ---------------------------------------------------------------------------
// Writing

struct WriteCase {
  const char* name;
  double value;
  const char* text;
};

// The choice between fixed and scientific follows the digits after rounding to 15, not the value
// itself: the double just below 0.0001 carries up to 0.0001 and is written fixed, while
// 999999999999999.9 carries up to 10^15 and becomes 1E15. Fixed runs from 0.0001 up to
// 999999999999999.
TEST(OracleWriting, WritesTheWorkedValues) {
  const double tenth = oracle::NearestDouble("1", -1);
  // Added to tenth this gives 0.30000000000000004 in double arithmetic, a sum whose error lies
  // beyond the fifteenth digit and so must not show.
  const double two_tenths = oracle::NearestDouble("2", -1);
  const double ten_thousandth = oracle::NearestDouble("1", -4);
  // The carry rows use neighbours of round numbers: doubles from 8 to 16 are 2^-49 apart, so 10 -
  // 2^-49 is the last one before 10, and 1 - 2^-53 is the last one before 1. Both would need more
  // than fifteen nines. In 1000000000000005 the sixteenth digit is exactly a half, which goes away
  // from zero for either sign.
  const WriteCase cases[] = {
      {"zero", 0.0, "0"},
      {"minus zero", -0.0, "0"},
      {"one", 1.0, "1"},
      {"a short negative fraction", -2.5, "-2.5"},
      {"integer digits filled with zeros", 100.0, "100"},
      {"a third", 1.0 / 3.0, "0.333333333333333"},
      {"two thirds round up", 2.0 / 3.0, "0.666666666666667"},
      {"minus a seventh", -1.0 / 7.0, "-0.142857142857143"},
      {"digits beyond the fifteenth vanish", tenth + two_tenths, "0.3"},
      {"one ten-thousandth is still fixed", ten_thousandth, "0.0001"},
      {"the double below one ten-thousandth carries into fixed", std::nextafter(ten_thousandth, 0.0), "0.0001"},
      {"fixed below one keeps fifteen digits", oracle::NearestDouble("12345678901234567", -20),
       "0.000123456789012346"},
      {"one hundred-thousandth is scientific", oracle::NearestDouble("1", -5), "1E-5"},
      {"a negative scientific value", -oracle::NearestDouble("1", -5), "-1E-5"},
      {"just below one ten-thousandth without carry", oracle::NearestDouble("99999999", -12), "9.9999999E-5"},
      {"an exponent without leading zeros", oracle::NearestDouble("15", -11), "1.5E-10"},
      {"fifteen integer digits", 1e14, "100000000000000"},
      {"the largest fixed integer", 999999999999999.0, "999999999999999"},
      {"a carry into a new integer digit", oracle::NearestDouble("9999999999999998", -2), "100000000000000"},
      {"a carry into scientific", oracle::NearestDouble("9999999999999999", -1), "1E15"},
      {"ten to the fifteenth", 1e15, "1E15"},
      {"ten to the sixteenth", 1e16, "1E16"},
      {"a sixteen-digit integer", 1234567890123456.0, "1.23456789012346E15"},
      {"an eighteen-digit integer", 123456789012345680.0, "1.23456789012346E17"},
      {"fifteen digits across the separator", oracle::NearestDouble("12345678901234567", -3), "12345678901234.6"},
      {"a half goes up", 1000000000000005.0, "1.00000000000001E15"},
      {"a half goes away from zero", -1000000000000005.0, "-1.00000000000001E15"},
      {"a carry through fifteen nines", 10.0 - std::ldexp(1.0, -49), "10"},
      {"a carry from below one", 1.0 - std::ldexp(1.0, -53), "1"},
      {"the cut works on the rounded N", oracle::NearestDouble("7737573653205855", -15), "7.73757365320586"},
      {"the first digit is never zero", oracle::NearestDouble("999", -208), "9.99E-206"},
      {"a three-digit exponent", oracle::NearestDouble("1", 100), "1E100"},
      {"a negative three-digit exponent", oracle::NearestDouble("1", -100), "1E-100"},
      {"the largest double", std::numeric_limits<double>::max(), "1.79769313486232E308"},
      {"the smallest subnormal", std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
      {"infinity", std::numeric_limits<double>::infinity(), "INF"},
      {"minus infinity", -std::numeric_limits<double>::infinity(), "-INF"},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), "NAN"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The bits are in the message because two doubles that differ only past the fifteenth digit
    // can share one text.
    EXPECT_EQ(oracle::WriteNumber(c.value, U'.'), c.text) << "value bits " << Hex(c.value);
  }
  EXPECT_EQ(oracle::WriteNumber(1.0 / 3.0, U','), "0,333333333333333");
  EXPECT_EQ(oracle::WriteNumber(-2.5, U','), "-2,5");
  EXPECT_EQ(oracle::WriteNumber(oracle::NearestDouble("15", -11), U','), "1,5E-10");
  // U+066B takes two bytes in UTF-8, D9 AB, so the separator has to be encoded and cannot be
  // written as a single char. The literal is split to keep the 5 out of the hex escape.
  EXPECT_EQ(oracle::WriteNumber(-2.5, U'\u066B'), "-2\xD9\xAB" "5");
}

// ---------------------------------------------------------------------------
// Solving

struct SolveCase {
  const char* name;
  // These are views, not copies; the rows fill them from string literals, which live as long as
  // the program. Texts built at run time would have to outlive the row.
  oracle::Texts texts;  // a1 b1 c1 d1 a2 b2 c2 d2 a3 b3 c3 d3
  std::optional<std::string> answer;
};

// Answers are compared byte for byte: a lone carriage return between the parts, none at the end,
// and the heading in the encoding of this source, which therefore has to stay UTF-8.
TEST(OracleSolving, GivesTheWorkedAnswers) {
  // With n = 2^31 the 64-bit row has D = (n + 1)^2 - n(n + 2) = 1. The first product is 2^62 +
  // 2^32 + 1, too long for 53 bits, so products rounded to double would lose the 1. Failures arise
  // at different stages: 1e200 * 1e200 overflows the determinant, (1e-110)^3 = 1e-330 rounds to D
  // = 0, and 1e200 / 1e-200 overflows the quotient. The minus zero row has D = -1, so its zeros
  // are divided by a negative number.
  const SolveCase cases[] = {
      {"the identity", {"1", "0", "0", "1", "0", "1", "0", "2", "0", "0", "1", "3"}, "Ответ:\rx=1\ry=2\rz=3"},
      {"a small system with D = 6", {"1", "1", "1", "6", "1", "-1", "1", "2", "2", "1", "-1", "1"},
       "Ответ:\rx=1\ry=2\rz=3"},
      {"products that need 64 bits",
       {"2147483649", "2147483648", "0", "1", "2147483650", "2147483649", "0", "1", "0", "0", "1", "1"},
       "Ответ:\rx=1\ry=-1\rz=1"},
      {"the grouping decides the last digits",
       {"-3693099", "83267075", "2123933", "-2", "-38058112", "-59487476", "-77723965", "-2", "-41751212", "23779599",
        "-75600032", "-9"},
       "Ответ:\rx=4.99999999999517\ry=0.289870897889388\rz=-2.67014486562941"},
      {"a third", {"3", "0", "0", "1", "0", "1", "0", "1", "0", "0", "1", "1"},
       "Ответ:\rx=0.333333333333333\ry=1\rz=1"},
      {"all zeros: 0/0", {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}, std::nullopt},
      {"equal left-hand sides", {"1", "1", "1", "1", "1", "1", "1", "2", "0", "0", "1", "1"}, std::nullopt},
      {"minus zero results are written 0", {"0", "1", "0", "0", "1", "0", "0", "0", "0", "0", "1", "0"},
       "Ответ:\rx=0\ry=0\rz=0"},
      {"a determinant beyond the double range",
       {"1e200", "0", "0", "1e200", "0", "1e200", "0", "1e200", "0", "0", "1", "1"}, std::nullopt},
      {"a determinant that underflows to zero",
       {"1e-110", "0", "0", "1", "0", "1e-110", "0", "1", "0", "0", "1e-110", "1"}, std::nullopt},
      {"a quotient beyond the double range", {"1e-200", "0", "0", "1e200", "0", "1", "0", "1", "0", "0", "1", "1"},
       std::nullopt},
      {"a coefficient beyond the double range", {"1e400", "0", "0", "1", "0", "1", "0", "2", "0", "0", "1", "3"},
       std::nullopt},
      {"a coefficient that becomes zero", {"1", "1e-400", "0", "1", "0", "1", "0", "2", "0", "0", "1", "3"},
       "Ответ:\rx=1\ry=2\rz=3"},
      {"a rejected fifth field", {"1", "0", "0", "1", "abc", "1", "0", "2", "0", "0", "1", "3"}, std::nullopt},
      {"a subnormal result, about 1e-310, is no failure",
       {"1e10", "0", "0", "1e-300", "0", "1", "0", "1", "0", "0", "1", "1"},
       "Ответ:\rx=9.99999999999997E-311\ry=1\rz=1"},
      {"an empty field", {"1", "0", "0", "1", "0", "1", "0", "2", "0", "0", "1", ""}, std::nullopt},
  };
  for (const SolveCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> got = oracle::SolveSystem(c.texts, U'.');
    // Ends the test on a disagreement, which makes the dereference of c.answer below valid
    // whenever got holds a text.
    ASSERT_EQ(got.has_value(), c.answer.has_value()) << (got ? *got : "data error");
    if (got) {
      EXPECT_EQ(*got, *c.answer);
    }
  }
}

// ---------------------------------------------------------------------------
// The rounding machinery against the hardware's double arithmetic

double RandomDouble(std::mt19937_64& random, int min_exponent, int max_exponent) {
  // The engine is drawn from three times per call, for significand, exponent and sign; changing
  // the number or order of draws changes every operand that follows.
  const std::uint64_t significand = random() & ((std::uint64_t{1} << 52) - 1);
  // Both bounds are included, so callers can name the extreme exponents themselves.
  const int exponent = std::uniform_int_distribution<int>(min_exponent, max_exponent)(random);
  double d;
  if (exponent < -1022) {  // a subnormal: fewer significant bits
    // The shift leaves an integer below 2^(exponent + 1074), which times 2^-1074 is exact and
    // below 2^exponent. At -1023 one bit is dropped; at -1074 the shift is 52, nothing is left and
    // the result is zero, so zeros do occur among the operands.
    d = std::ldexp(static_cast<double>(significand >> std::min(52, -1022 - exponent)), -1074);
  } else {
    // Exact as well: 1 plus a 52-bit fraction fills a double's significand, and the exponent here
    // is at least -1022, so the scaling drops no bits.
    d = std::ldexp(1.0 + std::ldexp(static_cast<double>(significand), -52), exponent);
  }
  return (random() & 1) ? -d : d;
}

TEST(OracleRounding, MatchesHardwareDoubleOperationsIncludingSubnormals) {
  std::mt19937_64 random(12345);
  int compared = 0;
  // The ASSERTs in this lambda return from the lambda alone, so after a mismatch the loops go on
  // to the next operation.
  auto check = [&](char op, double a, double b, double hardware) {
    // Two zero operands give 0/0. The sign and payload of a NaN are not settled by rounding, so
    // such a result is left out before it is counted.
    if (std::isnan(hardware)) return;
    ++compared;
    const double reference = oracle::DoubleFormatOperation(op, a, b);
    ASSERT_EQ(Hex(reference), Hex(hardware)) << Hex(a) << ' ' << op << ' ' << Hex(b);
    if (op == '*') {
      // Checks the second route to a double: the product is held in full, as two 53-bit
      // significands need at most 106 bits, and rounded once, which must agree with the single
      // rounded operation.
      ASSERT_EQ(Hex(oracle::ExactProductRoundedToDouble(a, b)), Hex(hardware)) << Hex(a) << " * " << Hex(b);
    }
  };
  for (int i = 0; i < 200000; ++i) {
    // Operand exponents chosen so that many results land near and below the
    // smallest normal double, near the halfway point below the smallest
    // subnormal, and near the overflow threshold.
    const int band = i % 4;
    double a, b;
    if (band == 0) {
      // Products here have exponents from about -1200 to -960, on both sides of the normal limit
      // -1022 and of the last subnormal -1074. The comma operator fixes that a is drawn before b.
      a = RandomDouble(random, -600, -480), b = RandomDouble(random, -600, -480);
    } else if (band == 1) {
      // Tiny operands against ordinary ones bring sums with subnormals, and products and quotients
      // that fall in or near the subnormal range.
      a = RandomDouble(random, -1074, -1000), b = RandomDouble(random, -60, 60);
    } else if (band == 2) {
      // Product exponents run from about 940 to 1100, on both sides of the limit at 1024 where
      // results become infinite.
      a = RandomDouble(random, 480, 560), b = RandomDouble(random, 460, 540);
    } else {
      a = RandomDouble(random, -1074, 1023), b = RandomDouble(random, -1074, 1023);
    }
    check('*', a, b, a * b);
    check('/', a, b, a / b);
    check('+', a, b, a + b);
    check('-', a, b, a - b);
  }
  // Exact halfway points below the smallest subnormal and just beside them.
  const double half_way_factor = std::ldexp(1.0, -538);
  // 2^-538 * 2^-537 = 2^-1075 is half the smallest subnormal, a tie that goes to the even 0; the
  // neighbour above rounds up to 2^-1074 and the one below to 0. The factor 3 gives 1.5 units, a
  // tie that goes to 2. The last two give 0.75 and 0.625 units, which both round to 1.
  for (double other : {std::ldexp(1.0, -537), std::ldexp(1.0, -537) * (1 + 0x1p-52), std::ldexp(1.0, -537) * (1 - 0x1p-53),
                       std::ldexp(3.0, -537), std::ldexp(1.5, -537), std::ldexp(1.25, -537)}) {
    check('*', half_way_factor, other, half_way_factor * other);
    // 1 / other is exact for a power of two but rounded for a factor such as 3, so those quotients
    // lie beside the tie instead of on it. Both sides divide by the same rounded double, so the
    // comparison still holds.
    check('/', half_way_factor, 1 / other, half_way_factor / (1 / other));
  }
  // The count is at most 4 * 200000 + 12, less the NaN results; the extra check of exact products
  // is not counted separately.
  std::cout << "[ oracle ] compared " << compared << " double operations with the hardware\n";
}

}  // namespace
