// Reading coefficient texts: which texts are numbers, and the exact Extended
// value each one gives.
#include "solver/text_to_number.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "fp_test_support.h"
#include "solver/internal/floating_point_scope.h"
#include "solver/internal/power_of_ten.h"

namespace {

using solver_test::BitsOf;
using solver_test::ExactBuffer;
using solver_test::ExtendedBits;
using solver_test::Printable;

// The significand is the full 64 bits with its leading 1 stored in bit 63. The second argument
// holds the sign in bit 15 and below it the exponent with a bias of 0x3FFF.
constexpr ExtendedBits Bits(std::uint64_t significand, std::uint16_t sign_exponent) {
  return solver_test::ExtendedBitsOf(significand, sign_exponent);
}
constexpr ExtendedBits kPlusZero = Bits(0, 0x0000);
// Differs from plus zero only in the sign bit. The two compare equal as numbers, which is why
// these tests compare bits.
constexpr ExtendedBits kMinusZero = Bits(0, 0x8000);
constexpr ExtendedBits kOne = Bits(0x8000000000000000, 0x3FFF);
constexpr ExtendedBits kOneAndHalf = Bits(0xC000000000000000, 0x3FFF);
// 0xC350 is 50000, so the significand stands for 50000 / 32768 = 1.52587890625, and the exponent
// 0x400F is 16 above the bias: 1.52587890625 * 65536 = 100000.
constexpr ExtendedBits kHundredThousand = Bits(0xC350000000000000, 0x400F);
constexpr std::nullopt_t kRejected = std::nullopt;

struct ReadCase {
  const char* name;
  // A std::string and not a C string, because some cases contain zero bytes that must reach the
  // reader.
  std::string text;
  char32_t separator;
  std::optional<ExtendedBits> value;  // kRejected: the text is not a number
};

// Reads through both entry points, which must agree, from a buffer of the
// text's exact size.
std::optional<ExtendedBits> Read(const std::string& text, char32_t separator) {
  const ExactBuffer buffer(text);
  const std::optional<solver::Extended> tried = solver::TryTextToNumber(buffer.view(), separator);
  // Stays empty when TextToNumber throws, so it must be tested before it is dereferenced below.
  std::optional<ExtendedBits> raised_or_value;
  bool raised = false;
  try {
    raised_or_value = BitsOf(solver::TextToNumber(buffer.view(), solver::RegionalNumberSettings{separator}));
  } catch (const solver::EConvertError&) {
    raised = true;
  }
  // Checked before either early exit, so a text that one entry point accepts and the other rejects
  // is reported whichever way round it is.
  EXPECT_EQ(tried.has_value(), !raised) << "TryTextToNumber and TextToNumber disagree";
  if (!tried) return std::nullopt;
  // After a disagreement there may be no second value; the mismatch is already reported, and
  // dereferencing the empty optional would be undefined.
  if (raised_or_value) {
    EXPECT_EQ(*raised_or_value, BitsOf(*tried)) << "TextToNumber gives other bits";
  }
  return BitsOf(*tried);
}

// Goes on to the next case after a mismatch. A wrongly accepted text, a wrongly rejected one and a
// wrong value each get their own message.
void ExpectReads(const std::vector<ReadCase>& cases) {
  for (const ReadCase& c : cases) {
    // The cast makes the separator print as a number, in hex after U+, so a blank or a character
    // outside ASCII can still be told apart in the log.
    SCOPED_TRACE(::testing::Message() << c.name << ": text " << Printable(c.text) << ", separator U+" << std::hex
                                      << static_cast<std::uint32_t>(c.separator));
    const std::optional<ExtendedBits> got = Read(c.text, c.separator);
    if (!c.value) {
      // The streamed part of the macro is evaluated only on failure, which here means that got
      // holds a value, so the dereference is valid.
      EXPECT_FALSE(got.has_value()) << "accepted as " << *got;
    } else if (!got) {
      ADD_FAILURE() << "rejected, expected " << *c.value;
    } else {
      EXPECT_EQ(*got, *c.value);
    }
  }
}

std::string Repeat(char c, std::size_t count) { return std::string(count, c); }

// Fault: a syntax other than the accepted one, too lenient (a library reader
// with its own rules) or too strict (an empty exponent or a lone separator
// refused).
TEST(TextToNumberTest, AcceptsTheNumberFormAndNothingElse) {
  // A mantissa needs at least one digit or the separator, so a lone comma is zero while a lone
  // sign is refused. An exponent letter may stand without digits and then counts as exponent zero:
  // 1e is 1. Blanks are allowed only at the two ends. For -12,25 the significand 0xC4... is
  // 1.53125 and 0xC002 is the sign plus an exponent of 3, so the value is -1.53125 * 8 = -12.25.
  ExpectReads({
      {"a comma fraction", "1,5", U',', kOneAndHalf},
      {"blanks around a negative number", "  -12,25  ", U',', Bits(0xC400000000000000, 0xC002)},
      {"an explicit plus sign", "+7", U',', Bits(0xE000000000000000, 0x4001)},
      {"leading zeros change nothing", "007", U',', Bits(0xE000000000000000, 0x4001)},
      {"no integer digits", ",5", U',', Bits(0x8000000000000000, 0x3FFE)},
      {"no fraction digits", "5,", U',', Bits(0xA000000000000000, 0x4001)},
      {"a lone separator is zero", ",", U',', kPlusZero},
      {"a plus sign and a lone separator", "+,", U',', kPlusZero},
      {"a minus sign and a lone separator is negative zero", "-,", U',', kMinusZero},
      {"minus zero keeps its sign", "-0", U',', kMinusZero},
      {"an exponent letter without digits", "1e", U',', kOne},
      {"an exponent sign without digits", "1E+", U',', kOne},
      {"a negative exponent sign without digits", "1e-", U',', kOne},
      {"a lone separator with an exponent", ",e5", U',', kPlusZero},
      {"a capital exponent letter", "1E5", U',', kHundredThousand},
      {"a plus sign in the exponent", "1e+5", U',', kHundredThousand},
      {"leading zeros in the exponent", "1e0005", U',', kHundredThousand},
      {"a blank after the exponent", "1e5 ", U',', kHundredThousand},
      {"a fraction with a negative exponent", "1,5e-3", U',', Bits(0xC49BA5E353F7CED9, 0x3FF5)},
      {"a negative mantissa with a fraction and an exponent", "-1,5E+3", U',', Bits(0xBB80000000000000, 0xC009)},
      {"a dot fraction", "1.5", U'.', kOneAndHalf},
      {"a dot fraction without integer digits", ".5", U'.', Bits(0x8000000000000000, 0x3FFE)},
      {"a minus sign before a dot fraction", "-.5", U'.', Bits(0x8000000000000000, 0xBFFE)},
      {"a lone dot is zero", ".", U'.', kPlusZero},
      {"many zero digits are zero", Repeat('0', 6000), U',', kPlusZero},

      {"the empty text", "", U',', kRejected},
      {"blanks only", "   ", U',', kRejected},
      {"a lone plus sign", "+", U',', kRejected},
      {"a lone minus sign", "-", U',', kRejected},
      {"an exponent without a mantissa", "e5", U',', kRejected},
      {"a capital exponent without a mantissa", "E5", U',', kRejected},
      {"a blank between sign and digits", "- 1", U',', kRejected},
      {"a blank before the exponent letter", "1 e5", U',', kRejected},
      {"a blank after the exponent letter", "1e 5", U',', kRejected},
      {"two plus signs", "++5", U',', kRejected},
      {"two signs", "+-5", U',', kRejected},
      {"two exponent signs", "1e+-5", U',', kRejected},
      {"two separators", "1,2,3", U',', kRejected},
      {"a blank as digit group mark", "1 000", U',', kRejected},
      {"a dot as digit group mark", "1.000,5", U',', kRejected},
      {"a tab before the number", "\t1", U',', kRejected},
      {"a tab after the number", "1\t", U',', kRejected},
      {"a line feed after the number", "1\n", U',', kRejected},
      {"a carriage return after the number", "1\r", U',', kRejected},
      {"a vertical tab before the number", "\v1", U',', kRejected},
      {"hexadecimal notation", "0x10", U',', kRejected},
      {"a currency sign", "$10", U',', kRejected},
      {"a name for infinity", "INF", U',', kRejected},
      {"a lower-case name for infinity", "inf", U',', kRejected},
      {"a name for not-a-number", "NAN", U',', kRejected},
      {"a dot while the separator is a comma", "1.5", U',', kRejected},
      {"a comma while the separator is a dot", "1,5", U'.', kRejected},
      {"a trailing letter", "1a", U',', kRejected},
      {"a binary exponent", "1p5", U',', kRejected},
      {"a fraction in the exponent", "1e1,5", U',', kRejected},
  });
}

// Fault: characters classified by a locale or by Unicode white space and
// digit rules, or the UTF-8 decoded leniently.
TEST(TextToNumberTest, RejectsEveryOtherCharacterWhereverItStands) {
  // The overlong cases would pass a decoder that only joins payload bits: C0 AC gives 0x2C, the
  // comma, C0 B1 gives the digit 1 and C0 A0 the blank. Zero bytes need the explicit length, since
  // a C string would end at them. The split literals keep a following digit out of the escape:
  // written together, \0 and 1 would be one octal escape.
  ExpectReads({
      {"a no-break space after the number", "1\u00A0", U',', kRejected},
      {"a no-break space before the number", "\u00A01", U',', kRejected},
      {"a narrow no-break space as digit group mark", "1\u202F000", U',', kRejected},
      {"a thin space before the number", "\u20091", U',', kRejected},
      {"an ideographic space after the number", "1\u3000", U',', kRejected},
      {"a typographic minus", "\u22121", U',', kRejected},
      {"a typographic minus in the exponent", "1e\u22125", U',', kRejected},
      {"a fullwidth plus sign", "\uFF0B1", U',', kRejected},
      {"a Cyrillic small ie as exponent letter", "1\u04355", U',', kRejected},
      {"a Cyrillic capital ie as exponent letter", "1\u04155", U',', kRejected},
      {"a Cyrillic word", "\u0447\u0438\u0441\u043B\u043E", U',', kRejected},
      {"fullwidth digits", "\uFF11\uFF12", U',', kRejected},
      {"a fullwidth digit after ASCII digits", "12\uFF13", U',', kRejected},
      {"Arabic-Indic digits", "\u0661\u0662", U',', kRejected},
      {"a superscript digit in the exponent", "1e\u00B2", U',', kRejected},
      {"a fullwidth comma as separator", "1\uFF0C5", U',', kRejected},
      {"an embedded zero byte after the number", std::string("1\0", 2), U',', kRejected},
      {"an embedded zero byte before the number", std::string("\0" "1", 2), U',', kRejected},
      {"an embedded zero byte inside the digits", std::string("1\0" "2", 3), U',', kRejected},
      {"a byte that is never UTF-8", "1\xFF", U',', kRejected},
      {"a lone continuation byte", "1\x80", U',', kRejected},
      {"a lead byte without its continuation", "1\xC3", U',', kRejected},
      {"an overlong encoding of the comma", "1\xC0\xAC" "5", U',', kRejected},
      {"an overlong encoding of a digit", "1\xC0\xB1", U',', kRejected},
      {"an overlong encoding of the blank", "1\xC0\xA0", U',', kRejected},
      {"an encoded surrogate", "1\xED\xA0\x80", U',', kRejected},
  });
}

// Fault: a separator hard-wired to "." or ",", limited to ASCII, compared by
// its first byte only, or checked after the exponent letter.
TEST(TextToNumberTest, ReadsWithTheSeparatorItIsGiven) {
  const char32_t kArabic = U'\u066B';  // UTF-8 D9 AB
  // U+066C is D9 AC in UTF-8 and shares its first byte with the separator, so both bytes must
  // match. The separator goes before the exponent letter: with e as separator, 1e5e2 is 1.5 * 10^2
  // = 150. Leading blanks go before the separator, so a text of blanks has no mantissa left even
  // when the separator is a blank. After one blank taken as separator, a second one is a trailing
  // blank, and the 5 behind it is refused.
  ExpectReads({
      {"a separator outside ASCII", "1\u066B5", kArabic, kOneAndHalf},
      {"a lone separator outside ASCII", "\u066B", kArabic, kPlusZero},
      {"a minus sign and a lone separator outside ASCII", "-\u066B", kArabic, kMinusZero},
      {"a separator outside ASCII with an exponent", "1\u066B5e1", kArabic, Bits(0xF000000000000000, 0x4002)},
      {"a comma while the separator is outside ASCII", "1,5", kArabic, kRejected},
      {"a dot while the separator is outside ASCII", "1.5", kArabic, kRejected},
      {"a character that shares the separator's first byte", "1\u066C5", kArabic, kRejected},
      {"the first byte of the separator at the end of the text", "1\xD9", kArabic, kRejected},
      {"the first byte of the separator alone", "\xD9", kArabic, kRejected},
      {"the first byte of the separator before a digit", "1\xD9" "5", kArabic, kRejected},
      {"the separator doubled", "1\u066B\u066B", kArabic, kRejected},
      {"a letter as separator", "1x5", U'x', kOneAndHalf},
      {"a letter separator leaves the comma unmeaning", "1,5", U'x', kRejected},
      {"the exponent letter as separator is taken as the separator", "1e5", U'e', kOneAndHalf},
      {"the exponent letter as separator, then an exponent", "1e5e2", U'e', Bits(0x9600000000000000, 0x4006)},
      {"a blank separator between digits", "1 5", U' ', kOneAndHalf},
      {"a blank separator with blanks around", " 1 5 ", U' ', kOneAndHalf},
      {"a blank separator after the sign", "- 5", U' ', Bits(0x8000000000000000, 0xBFFE)},
      {"a blank separator before three zeros", "1 000", U' ', kOne},
      {"a trailing blank taken as separator", "1 ", U' ', kOne},
      {"two blank separators are a separator and a trailing blank", "1  5", U' ', kRejected},
      {"blanks only with a blank separator", "  ", U' ', kRejected},
  });
}

// Fault: an exponent field read with its own digit limit or saturation, an
// overflow check on the final value only, or underflow flushed to zero.
TEST(TextToNumberTest, FollowsTheExponentFieldAndRangeRules) {
  // Once the exponent field has reached 500 it takes no further digit: 4999 is read as 499 and
  // then 9, while in 5000 the last zero is left over and the text is refused, even for a zero
  // mantissa. Leading zeros do not count towards this. The largest Extended is about 1.1897e4932,
  // which lies between the cases 1,18 and 1,19. Subnormal values are kept: 1e-4950 is about 2.7
  // times the smallest step and is stored as 3 steps. Below that the result is a zero that keeps
  // its sign.
  ExpectReads({
      {"a leading zero keeps the exponent field at 0 and 500 is read whole", "1e0500", U',',
       Bits(0xF9B2FF649B8695D7, 0x467B)},
      {"the largest exponent that needs no table C entry", "1e499", U',', Bits(0xC7C265EA160544AC, 0x4678)},
      {"a long exponent field of zeros", "1e00000000000000000001", U',', Bits(0xA000000000000000, 0x4002)},
      {"a long negative exponent field of zeros", "1e-0000000000000000000001", U',',
       Bits(0xCCCCCCCCCCCCCCCD, 0x3FFB)},
      {"near the top of the extended range", "1e4932", U',', Bits(0xD72CB2A95C7EF6CD, 0x7FFE)},
      {"just inside the extended range", "1,18e4932", U',', Bits(0xFDE7F18A68067524, 0x7FFE)},
      {"just beyond the extended range", "1,19e4932", U',', kRejected},
      {"the largest exponent field overflows", "1e4999", U',', kRejected},
      {"zero times the largest exponent field", "0e4999", U',', kPlusZero},
      {"an exponent field that goes on after 500", "1e5000", U',', kRejected},
      {"zero with an exponent field that goes on after 500", "0e5000", U',', kRejected},
      {"a negative exponent field that goes on after 500", "1e-5000", U',', kRejected},
      {"below the double range", "1e-400", U',', Bits(0x95FE7E07C91EFAFA, 0x3ACE)},
      {"a subnormal extended value", "1e-4950", U',', Bits(0x0000000000000003, 0x0000)},
      {"a negative subnormal extended value", "-1e-4950", U',', Bits(0x0000000000000003, 0x8000)},
      {"below the extended range", "1e-4999", U',', kPlusZero},
      {"below the extended range, negative", "-1e-4999", U',', kMinusZero},
      {"4932 zeros stay in range", "1" + Repeat('0', 4932), U',', Bits(0xD72CB2A95C7EF6CD, 0x7FFE)},
      {"4933 zeros overflow while accumulating", "1" + Repeat('0', 4933), U',', kRejected},
      {"an accumulation overflow stays rejected when the scaling gives zero",
       "1" + Repeat('0', 4933) + "," + Repeat('0', 200) + "e-4999", U',', kRejected},
      {"5200 fraction zeros before a one", "0," + Repeat('0', 5200) + "1", U',', kPlusZero},
      {"5200 fraction zeros before a one, negative", "-0," + Repeat('0', 5200) + "1", U',', kMinusZero},
      // 10^4925 divided by 10^5120 is 10^-195, not zero: one step by C[9],
      // then the tables.
      {"a large accumulator scaled by 10^-5120", "1" + Repeat('0', 4804) + "," + Repeat('0', 121) + "e-4999", U',',
       Bits(0x9580869F0E7AAC10, 0x3D77)},
      {"a large accumulator scaled by 10^-5120, negative",
       "-1" + Repeat('0', 4804) + "," + Repeat('0', 121) + "e-4999", U',', Bits(0x9580869F0E7AAC10, 0xBD77)},
  });
}

// Fault: reading in double precision (or rounding the text straight to
// double) instead of extended.
TEST(TextToNumberTest, GivesExtendedValues) {
  // 2^53 + 1 needs 54 bits, so a reader working in double would lose its last one; here it is bit
  // 10 of the significand. Values beyond the double range, such as 1e400, are valid results of the
  // reading.
  ExpectReads({
      {"one tenth to 64 bits", "0,1", U',', Bits(0xCCCCCCCCCCCCCCCD, 0x3FFB)},
      {"two to the 53 plus one is exact", "9007199254740993", U',', Bits(0x8000000000000400, 0x4034)},
      {"two to the 64 minus one is exact", "18446744073709551615", U',', Bits(0xFFFFFFFFFFFFFFFF, 0x403E)},
      {"beyond the double range", "1e400", U',', Bits(0xDA763FC8CB9FF9E5, 0x452F)},
      {"beyond the double range, negative", "-1e400", U',', Bits(0xDA763FC8CB9FF9E5, 0xC52F)},
      {"far below the double range", "1e-2000", U',', Bits(0x8D6AB6B8952EBF81, 0x260B)},
      {"a tie between two doubles is kept", "0,2566108", U',', Bits(0x83627DA399CD9C00, 0x3FFD)},
  });
}

// Fault: a correctly rounded reader, or a scaling that uses one power of ten,
// reciprocals, or the table factors in another order.
TEST(TextToNumberTest, AccumulatesDigitsThenScales) {
  // The expected bits are those of this method, not of the nearest Extended value. Digits are
  // accumulated first, with rounding once they no longer fit 64 bits, and each factor of the
  // scaling then rounds again. A more accurate reader would therefore fail here, and so would a
  // change in the order of the factors.
  ExpectReads({
      {"thirty digits round while accumulating", "123456789012345678901234567890", U',',
       Bits(0xC77487FB61B9F076, 0x405F)},
      {"twenty fraction digits", "3,14159265358979323846", U',', Bits(0xC90FDAA22168C234, 0x4000)},
      {"a long fraction of zeros", "0,000000000000000000000000000001", U',', Bits(0xA2425FF75E14FC31, 0x3F9B)},
      {"two divisions for 1e-300", "1e-300", U',', Bits(0xAB70FE17C79AC6CB, 0x3C1A)},
      {"two multiplications for 1e300", "1e300", U',', Bits(0xBF21E44003ACDD2C, 0x43E3)},
      {"two divisions for 1e-308", "1e-308", U',', Bits(0xE61ACF033D1A45E0, 0x3BFF)},
      {"three multiplications for 1e600", "1e600", U',', Bits(0x8EB39714297EFB27, 0x47C8)},
      {"three divisions for 1e-600", "1e-600", U',', Bits(0xE5A04AA62B553E9B, 0x3835)},
      {"three multiplications for 1e1000", "1e1000", U',', Bits(0xF38DB1F9DD3DAC06, 0x4CF8)},
      {"divisions, not reciprocals, for 1e-1000", "1e-1000", U',', Bits(0x868A9188A89E1467, 0x3305)},
      {"three multiplications for 1e4000", "1e4000", U',', Bits(0xD1BA8323FE558C62, 0x73E6)},
      {"divisions smallest factor first for 1e-400", "1e-400", U',', Bits(0x95FE7E07C91EFAFA, 0x3ACE)},
  });
}

// Fault: the value rounded once to double from the text, instead of the
// Extended value that the solve command then rounds to double.
TEST(TextToNumberTest, RoundsToTheDoubleTheSolveCommandGets) {
  struct Case {
    const char* name;
    const char* text;
    ExtendedBits extended;
    // The bits of the double reached by two roundings, text to Extended and Extended to double,
    // which can differ in the last place from rounding the text once.
    std::uint64_t rounded_to_double;
  };
  // The conversion to double drops the low 11 bits of the significand. For 0,2566108 they are
  // 0x400, exactly half, and the last kept bit is 1, so the tie goes up to the even neighbour
  // ending in B4. For 1e126 they are 0x400 as well. For 0,1 they are 0x4CD, more than half, so
  // that value goes up without a tie.
  const Case cases[] = {
      // Nearest double to 0.2566108 is 0x3FD06C4FB47339B3; the Extended value
      // lies exactly halfway and ties to even go up.
      {"a halfway Extended value rounds to even", "0,2566108", Bits(0x83627DA399CD9C00, 0x3FFD),
       0x3FD06C4FB47339B4},
      {"a halfway Extended value rounds to even, negative", "-0,2566108", Bits(0x83627DA399CD9C00, 0xBFFD),
       0xBFD06C4FB47339B4},
      // Nearest double to 10^126 is 0x5A17A2ECC414A03F.
      {"A[30] times B[3] rounds up to the next double", "1e126", Bits(0xBD176620A501FC00, 0x41A1),
       0x5A17A2ECC414A040},
      {"one tenth", "0,1", Bits(0xCCCCCCCCCCCCCCCD, 0x3FFB), 0x3FB999999999999A},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<solver::Extended> value = solver::TryTextToNumber(c.text, U',');
    // Ends the test on a rejection, since the value is dereferenced below.
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(BitsOf(*value), c.extended);
    // Rounds in the mode in force in the test itself; the expected ties assume round to nearest,
    // ties to even.
    const double rounded = static_cast<double>(*value);
    EXPECT_EQ(BitsOf(rounded), c.rounded_to_double)
        << "got " << solver_test::Hex64(BitsOf(rounded)) << ", expected " << solver_test::Hex64(c.rounded_to_double);
  }
}

// Fault: reading past the end of the view (taking the following byte for a
// separator, a digit or an exponent), or needing a terminating zero.
TEST(TextToNumberTest, StopsAtTheEndOfTheView) {
  struct Case {
    const char* name;
    // Holds more bytes than the view shows. Those behind it are valid memory with a tempting
    // continuation, so reading too far changes the result instead of just crashing.
    std::string buffer;
    // Counts bytes, not characters, so a view can end in the middle of a separator.
    std::size_t length;
    char32_t separator;
    std::optional<ExtendedBits> value;
  };
  // Of the bytes 31 D9 AB 35 a view of 2 ends inside the separator and must be refused, although
  // the next byte would complete it. A view of 3 holds the digit and the whole separator and is 1;
  // taking in the 5 would make it 1.5. For 1e5 a view of 2 leaves 1e, which is 1 and not 100000.
  const Case cases[] = {
      {"the rest of a separator after the view", "1\xD9\xAB" "5", 2, U'\u066B', kRejected},
      {"a digit after a complete separator", "1\xD9\xAB" "5", 3, U'\u066B', kOne},
      {"exponent digits after the view", "1e5", 2, U',', kOne},
      {"fraction digits after the view", "1,5", 2, U',', kOne},
      {"integer digits after the view", "12", 1, U',', kOne},
      {"a separator after the view", "1,", 1, U',', kOne},
      {"an empty view of a number", "15", 0, U',', kRejected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string_view view(c.buffer.data(), c.length);
    const std::optional<solver::Extended> value = solver::TryTextToNumber(view, c.separator);
    if (!c.value) {
      // The dereference runs only when the check fails, that is, when a value is present.
      EXPECT_FALSE(value.has_value()) << "accepted as " << BitsOf(*value);
    } else {
      ASSERT_TRUE(value.has_value());
      EXPECT_EQ(BitsOf(*value), *c.value);
    }
  }
}

// Fault: digits taken several bytes at a time from beyond the view, in the
// exact part or past it.
TEST(TextToNumberTest, ReadsLongFieldsOnlyWithinTheView) {
  struct Case {
    const char* name;
    std::string buffer;
    // Length of the view in bytes. The digits that follow it in the buffer must not take part.
    std::size_t length;
  };
  // The views stop partway through a long run of digits or right before a separator, so a step
  // that takes several bytes must check how many are left. The view of 25 digits is already past
  // 2^64, which has 20 digits, so it also covers the steps after the exact part.
  const Case cases[] = {
      {"integer digits after ten", "12345678901234567890", 10},
      {"fraction digits after nine", "0.123456789012345678", 11},
      {"digits past 2^64 after the view", "1234567890123456789012345678901234567890", 25},
      {"a separator and fraction after long integer digits", "123456789012345678901234.5678", 24},
      {"fraction digits after a long fraction", "1.23456789012345678901234567890", 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<solver::Extended> value =
        solver::TryTextToNumber(std::string_view(c.buffer.data(), c.length), U'.');
    // The same characters are read again from a copy that ends where the view ends. Any difference
    // between the two results can only come from bytes behind the view.
    const std::optional<ExtendedBits> alone = Read(c.buffer.substr(0, c.length), U'.');
    ASSERT_TRUE(value.has_value());
    ASSERT_TRUE(alone.has_value());
    EXPECT_EQ(BitsOf(*value), *alone);
  }
}

// The reading as it is defined, with no shortcut: acc = acc * 10 + digit for
// every digit, each operation rounded, then the scaling by the exponent less
// the number of fraction digits, then the sign.
ExtendedBits DigitByDigit(const std::string& digits, std::int64_t fraction_digits, std::int32_t exponent,
                          bool negative) {
  // Stands before the first operation and lives until the return, so the accumulation, the scaling
  // and the sign change all run inside it.
  solver::FloatingPointScope scope;
  solver::Extended acc = 0;
  for (const char c : digits) {
    // Product and sum are separate statements, so each one is rounded to Extended by itself. While
    // the number fits 64 bits both are exact; beyond that, joining them into one rounding could
    // change the last bit.
    acc = acc * 10;
    acc = acc + static_cast<solver::Extended>(c - '0');
  }
  // The digits were taken as one integer, so the fraction length is subtracted from the exponent.
  // For 1,5e-3 acc is 15 and the scale is -3 - 1 = -4, which gives 0.0015.
  const solver::ScaledValue scaled =
      solver::ScaleByPowerOfTen(acc, exponent - static_cast<std::int32_t>(fraction_digits));
  // The sign comes last and by negation, so a zero with a minus sign becomes negative zero;
  // subtracting from zero would give plus zero.
  return BitsOf(negative ? -scaled.value : scaled.value);
}

// Fault: the integer shortcuts of long mantissas (digits checked and taken
// eight bytes at a time, the digits past 2^64 multiplied without a product,
// the separator skipped by count) away from the plain steps anywhere: at
// every length and position of the separator, on runs of nines and zeros
// that carry, on eights that tie, and at 2^64, where the first rounded
// steps are decided.
TEST(TextToNumberTest, LongMantissasGiveTheValueOfThePlainSteps) {
  // The fixed seed gives the same texts in every run, so a failure can be repeated. The draws
  // below use the generator with % and no library distribution, whose results may differ between
  // implementations. Adding or moving a draw changes all later texts.
  std::mt19937_64 rng(20261225);
  struct Separator {
    char32_t code;
    // The UTF-8 form that goes into the text, while code goes to the reader; the two must name the
    // same character.
    const char* bytes;
  };
  const Separator separators[] = {{U'.', "."}, {U',', ","}, {U'\u066B', "\xD9\xAB"}};
  // Digit strings at 2^64 and 2^65, whose next digits tie or carry.
  const char* const boundaries[] = {"1844674407370955161", "18446744073709551615", "18446744073709551616",
                                    "3689348814741910323", "36893488147419103231", "1844674407370955"};
  long compared = 0;
  for (int i = 0; i < 200000; ++i) {
    // Styles: 0 is all nines, 1 mixes zeros and eights, 2 zeros and fives, 3 random digits, 4
    // leading zeros before random digits, 5 a boundary string followed by random digits.
    const int style = static_cast<int>(rng() % 6);
    // Every fifth text asks for 1 to 19 digits, which fit 64 bits exactly; the others ask for 20
    // to 60 and get into the rounded steps.
    const std::size_t count = i % 5 == 0 ? 1 + rng() % 19 : 20 + rng() % 41;
    std::string digits = style == 5 ? boundaries[rng() % std::size(boundaries)] : "";
    if (style == 4) digits.append(1 + rng() % 12, '0');  // leading zeros
    // Only fills up to count. A boundary string or a run of leading zeros that is already longer
    // stays as it is.
    while (digits.size() < count) {
      const auto r = static_cast<int>(rng() % 10);
      digits += static_cast<char>('0' + (style == 0 ? 9 : style == 1 ? (r < 5 ? 0 : 8) : style == 2 ? (r < 5 ? 0 : 5) : r));
    }
    const Separator& separator = separators[rng() % std::size(separators)];
    const bool with_fraction = rng() % 3 != 0;
    // Runs from 0 to the number of digits inclusive, so the separator can also stand before the
    // first digit or after the last. Without a separator it equals the digit count, which makes
    // the fraction length zero.
    const std::size_t point = with_fraction ? rng() % (digits.size() + 1) : digits.size();
    const bool with_exponent = rng() % 3 != 0;
    // Lies between -400 and 400. With at most 60 digits the value stays well inside the extended
    // range and the exponent below the limit of 500, so every generated text must be accepted.
    const auto exponent = with_exponent ? static_cast<std::int32_t>(rng() % 801) - 400 : 0;
    const bool negative = rng() % 2 == 0;

    // A quarter of the texts start with one to three blanks, and a separate draw at the end does
    // the same for trailing blanks.
    std::string text(rng() % 4 == 0 ? 1 + rng() % 3 : 0, ' ');
    text += negative ? "-" : rng() % 2 == 0 ? "+" : "";
    text += digits.substr(0, point);
    if (with_fraction) text += separator.bytes;
    text += digits.substr(point);
    // std::to_string writes the minus sign itself and no plus sign, so a positive exponent appears
    // here without a sign.
    if (with_exponent) text += (rng() % 2 == 0 ? "e" : "E") + std::to_string(exponent);
    text.append(rng() % 4 == 0 ? 1 + rng() % 3 : 0, ' ');

    const std::optional<ExtendedBits> got = Read(text, separator.code);
    ASSERT_TRUE(got.has_value()) << Printable(text);
    // Zero both for a text without a separator and for one that ends in it, as 5 and 5, have the
    // same value.
    const auto fraction_digits = static_cast<std::int64_t>(digits.size() - point);
    // Stops at the first mismatch and prints the text, so a broken shortcut does not report
    // thousands of failures.
    ASSERT_EQ(*got, DigitByDigit(digits, fraction_digits, exponent, negative)) << Printable(text);
    ++compared;
  }
  // Reached only when all texts agree, because the ASSERT checks return from the test.
  std::cout << "[          ] compared " << compared << " texts\n";
}

// Fault: a message built with the text as a format, trimmed, or re-encoded.
TEST(TextToNumberTest, RejectionNamesTheTextUnchanged) {
  struct Case {
    const char* name;
    std::string text;
  };
  // The message must carry the text byte for byte. The overflow case shows that a well-formed
  // number out of range gets the same message as a malformed one. None of the texts contains a
  // zero byte, as what() returns a C string and would end there.
  const Case cases[] = {
      {"letters", "abc"},
      {"the empty text", ""},
      {"a dot while the separator is a comma", "1.5"},
      {"blanks are kept", "  1 000  "},
      {"an overflow", "1e4999"},
      {"format directives are not interpreted", "5%s%d%%"},
      {"Cyrillic text as UTF-8", "\u0447\u0438\u0441\u043B\u043E"},
      {"a no-break space", "1\u00A0"},
      {"bytes that are not UTF-8", "\xFF\xFE" "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      solver::TextToNumber(c.text, solver::RegionalNumberSettings{U','});
      // Reached only when no exception was thrown; without it a wrongly accepted text would pass
      // unnoticed.
      ADD_FAILURE() << "accepted " << Printable(c.text);
    } catch (const solver::EConvertError& error) {
      EXPECT_EQ(std::string(error.what()), "'" + c.text + "' is not a valid floating point value");
      // Binding to the base compiles only while EConvertError derives publicly from
      // std::runtime_error, and callers that catch the base must see the same message.
      const std::runtime_error& base = error;
      EXPECT_STREQ(base.what(), error.what());
    }
  }
}

// The texts whose conversions raise every kind of floating-point condition
// inside: inexact, overflow, underflow to subnormal and to zero.
const char* const kEnvironmentTexts[] = {
    "0,1", "1e4999", "1e-4950", "1e-4999", "abc", "1,19e4932", "1e126", "123456789012345678901234567890",
};

// Fault: status flags left raised, or the caller's control word left changed
// or obeyed (precision or rounding of the caller's word in force).
TEST(TextToNumberTest, LeavesTheFloatingPointEnvironmentAsItWas) {
  std::vector<std::string> texts(std::begin(kEnvironmentTexts), std::end(kEnvironmentTexts));
  // Overflows while the digits are accumulated, a different point from 1e4999, where a small
  // mantissa overflows in the scaling.
  texts.push_back("1" + Repeat('0', 4933));
  for (const std::string& text : texts) {
    SCOPED_TRACE(::testing::Message() << "text " << Printable(text));
    // The default word gives the outcome that each foreign word must reproduce bit for bit.
    const auto reference = solver_test::ObserveUnderControlWord(
        solver_test::kDefaultControlWord, [&] { return solver::TryTextToNumber(text, U','); });
    EXPECT_EQ(reference.flags_after, 0) << "flags left raised";
    EXPECT_EQ(reference.control_word_after, solver_test::kDefaultControlWord);
    for (const auto& word : solver_test::kForeignControlWords) {
      SCOPED_TRACE(word.name);
      const auto got =
          solver_test::ObserveUnderControlWord(word.word, [&] { return solver::TryTextToNumber(text, U','); });
      // A conversion may switch the word for its own work but must put back the one it found, on
      // rejection as well as on success.
      EXPECT_EQ(got.control_word_after, got.control_word_in_force) << "the caller's control word was not put back";
      EXPECT_EQ(got.flags_after, 0) << "flags left raised";
      // ASSERT keeps the lines below from dereferencing a result that only one of the two runs
      // has.
      ASSERT_EQ(got.result.has_value(), reference.result.has_value());
      if (got.result) {
        EXPECT_EQ(BitsOf(*got.result), BitsOf(*reference.result));
      }
    }
  }
}

// Fault: the conversion clears flags that the caller had raised before.
TEST(TextToNumberTest, KeepsTheCallersRaisedFlags) {
  // Each set is raised before the conversion, including conditions that the texts also cause
  // themselves, such as overflow with 1e4999. Clearing the conversion's own flags must not take
  // the caller's with them.
  const int kCallerFlags[] = {FE_INEXACT, FE_OVERFLOW | FE_INEXACT, FE_UNDERFLOW, FE_INVALID, FE_DIVBYZERO};
  for (const int flags : kCallerFlags) {
    for (const char* text : kEnvironmentTexts) {
      SCOPED_TRACE(::testing::Message() << "flags " << flags << ", text \"" << text << "\"");
      std::feclearexcept(FE_ALL_EXCEPT);
      std::feraiseexcept(flags);
      // Some C libraries raise underflow by an operation that is inexact too.
      const int raised = std::fetestexcept(FE_ALL_EXCEPT);
      // Makes sure that the requested flags are really up; otherwise the comparison at the end
      // could pass without testing anything.
      ASSERT_EQ(raised & flags, flags);
      static_cast<void>(solver::TryTextToNumber(text, U','));
      // Taken right after the call and cleared before the check, so neither the check nor the next
      // text sees old flags.
      const int after = std::fetestexcept(FE_ALL_EXCEPT);
      std::feclearexcept(FE_ALL_EXCEPT);
      // Compares with what was really raised, not with the request, and for equality, so a lost
      // flag and an added one both fail.
      EXPECT_EQ(after, raised);
    }
  }
}

// The throwing entry point leaves the environment alone on its way out too.
TEST(TextToNumberTest, RejectionLeavesTheFloatingPointEnvironmentAsItWas) {
  for (const auto& word : solver_test::kForeignControlWords) {
    SCOPED_TRACE(word.name);
    // The exception is caught inside the observed call, so the control word and flags are looked
    // at after the stack has been unwound.
    const auto got = solver_test::ObserveUnderControlWord(word.word, [] {
      try {
        // This text has a valid form and is refused only for its range, so the exception leaves
        // after arithmetic has been done. A text such as abc would be refused on its characters
        // alone.
        solver::TextToNumber("1e4999", solver::RegionalNumberSettings{U','});
        return false;
      } catch (const solver::EConvertError&) {
        return true;
      }
    });
    EXPECT_TRUE(got.result) << "1e4999 accepted";
    EXPECT_EQ(got.control_word_after, got.control_word_in_force);
    EXPECT_EQ(got.flags_after, 0);
  }
}

}  // namespace
