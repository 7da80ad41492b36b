// The solve command: twelve texts to the answer text or the data error.
#include "solver/solve_system.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fp_test_support.h"

namespace {

using solver::CoefficientTexts;
using solver::DataError;
using solver::SolveOutcome;

// Fills the answer column of a case whose command must fail. SolveCase then holds an empty
// optional, and ExpectSolves asks for a DataError instead of an answer text.
constexpr std::nullopt_t kDataError = std::nullopt;

// Fields in the order a1, b1, c1, d1, a2, b2, c2, d2, a3, b3, c3, d3.
struct SolveCase {
  const char* name;
  // Each group of four is one equation a*x + b*y + c*z = d, so identity rows with d = 1, 2, 3 have
  // the solution x=1, y=2, z=3.
  CoefficientTexts texts;
  // Serves both directions: the twelve texts are read with it and the answer is written with it.
  char32_t separator;
  std::optional<std::string> answer;  // kDataError: the command fails
};

// Takes the numbers as finished text, so a case also fixes their spelling: at most 15 significant
// digits, no trailing zeros, an exponent such as E-5 for a small value. No line break follows the
// last line.
std::string Answer(const char* x, const char* y, const char* z) {
  return std::string("Ответ:\rx=") + x + "\ry=" + y + "\rz=" + z;
}

using solver_test::OutcomeText;

// Runs every case even after a mismatch, because the checks are EXPECT and not ASSERT; the trace
// puts the case name into the message.
void ExpectSolves(const std::vector<SolveCase>& cases) {
  for (const SolveCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SolveOutcome got = solver::SolveSystem(c.texts, solver::RegionalNumberSettings{c.separator});
    // Only the kind of outcome is compared for a failing case, not the field or step that caused
    // it.
    if (!c.answer) {
      EXPECT_TRUE(std::holds_alternative<DataError>(got)) << "got " << OutcomeText(got);
    } else {
      // The expected string is wrapped in a SolveOutcome so that both sides are rendered by the
      // same OutcomeText before they are compared.
      EXPECT_EQ(OutcomeText(got), OutcomeText(SolveOutcome(*c.answer)));
    }
  }
}

// Fault: an answer text with other line breaks, labels or separators.
TEST(SolveSystemTest, AnswerTextHasFourLinesJoinedByCarriageReturns) {
  // D is 1 here, so each unknown equals its right-hand side and is a single digit. That leaves
  // only the layout of the answer to go wrong.
  const CoefficientTexts identity = {"1", "0", "0", "1", "0", "1", "0", "2", "0", "0", "1", "3"};
  const SolveOutcome got = solver::SolveSystem(identity, solver::RegionalNumberSettings{U'.'});
  // Must stop the test on a DataError, because std::get below would throw std::bad_variant_access.
  ASSERT_TRUE(std::holds_alternative<std::string>(got)) << "DataError";
  const std::string& text = std::get<std::string>(got);
  // Spelled out by code points instead of built with Answer, so a slip in the labels or line
  // breaks of that helper cannot appear on both sides and go unnoticed.
  EXPECT_EQ(text, "\u041E\u0442\u0432\u0435\u0442:\rx=1\ry=2\rz=3");
  std::size_t code_points = 0;
  for (const char c : text) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so the mask 0xC0 leaves 0x80 for them.
    // Every other byte starts a code point, and a two-byte Cyrillic letter counts once.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++code_points;
  }
  // The label with its colon has 6 code points and each of the three lines has 4 (carriage return,
  // letter, equals sign, digit): 6 + 3 * 4 = 18. A trailing line break would make it 19.
  EXPECT_EQ(code_points, 18u);
}

// Fault: arithmetic in double, another grouping or summation order, the
// determinants kept unrounded, or the quotient rounded once.
TEST(SolveSystemTest, ComputesWithTheRequiredRoundings) {
  // In the extended precision case D = 2147483649^2 - 2147483648 * 2147483650 = 1. The first
  // product is 2^62 + 2^32 + 1 and needs 63 bits, which Extended holds and a double does not. In
  // the nearly singular case the text 1.0000000000000002 first becomes the double 1 + 2^-52, so D
  // = 2^-52 and y = 1 / D = 2^52 = 4503599627370496, written with 15 digits. Keeping the
  // coefficient in extended would give about 5E15.
  ExpectSolves({
      {"the identity", {"1", "0", "0", "1", "0", "1", "0", "2", "0", "0", "1", "3"}, U'.', Answer("1", "2", "3")},
      {"a system with D = 6",
       {"1", "1", "1", "6", "1", "-1", "1", "2", "2", "1", "-1", "1"},
       U'.',
       Answer("1", "2", "3")},
      // In double the products lose their last bits and D becomes 0.
      {"products that need extended precision",
       {"2147483649", "2147483648", "0", "1", "2147483650", "2147483649", "0", "1", "0", "0", "1", "1"},
       U'.',
       Answer("1", "-1", "1")},
      // Exactly x = 5; the rule of Sarrus summed left to right gives
      // x=4.99999999999759, y=0.289870897889529, z=-2.6701448656307.
      {"the fixed grouping of the determinant rule",
       {"-3693099", "83267075", "2123933", "-2", "-38058112", "-59487476", "-77723965", "-2", "-41751212", "23779599",
        "-75600032", "-9"},
       U'.',
       Answer("4.99999999999517", "0.289870897889388", "-2.67014486562941")},
      // s1 + (s2 + s3) gives x=-0.0394333164664976; t1 + (t2 + t3) gives
      // x=-0.0394333164664973.
      {"the sums of S and T taken left to right",
       {"54033662", "-78372266", "30200491", "1", "-29771517", "-90115469", "-99878744", "-9", "-167610157",
        "-23486443", "-260157493", "-1"},
       U'.',
       Answer("-0.0394333164664974", "-0.0168124717600031", "0.0269232703732302")},
      // t1 + (t2 + t3) gives x=0.00580577608596549.
      {"the sum of T taken left to right",
       {"-95150034", "47388766", "12428080", "-3", "-1703104", "1029821", "55294964", "-6", "-280340863", "139075930",
        "-128600203", "-2"},
       U'.',
       Answer("0.00580577608596542", "0.0116672436472588", "-3.8580946448426E-5")},
      // P1 * (Q2 * R3) and its kin give x=2.34615399909906E-6.
      {"each product of three taken left to right",
       {"-115.956077", "-741.068197", "-910.039694", "3", "705.423575", "-727.406501", "-886.129853", "3",
        "96.960088", "-752.176878", "-528.894824", "6"},
       U'.',
       Answer("2.34615399909907E-6", "-0.0132388366078792", "0.00748385896732641")},
      // (Q2 * R1) * P3 and its kin in T give x=-6.76909091308262E-8.
      {"each product of T taken in the order of the rule",
       {"741.822138", "206.361744", "436.400461", "-3", "-660.689380", "561.260588", "-113.459823", "-1",
        "-278.317581", "896.192867", "-289.568737", "-1"},
       U'.',
       Answer("-6.76909091308261E-8", "-0.0028947237399709", "-0.00550546977081783")},
      // Kept in extended, D gives z=0.927892864395229 but x=-0.771177288634373.
      {"every determinant rounded to double before the division",
       {"-258.529", "-925.606", "175.220", "516.184", "-189.64", "-801.37", "-932.190", "-585.200", "-919.501",
        "822.959", "-14.677", "558.356"},
       U'.',
       Answer("-0.771177288634374", "-0.166622644027061", "0.927892864395229")},
      // 5973483 / 9051288 rounded once to double is written 0.659959444445917.
      {"the quotient rounded to 64 bits and then to 53",
       {"9051288", "0", "0", "5973483", "0", "1", "0", "1", "0", "0", "1", "1"},
       U'.',
       Answer("0.659959444445918", "1", "1")},
      // Integer coefficients below 2^20 have determinants that no operation
      // rounds until the rounding to double (each of these four needs it).
      {"integers just below 2^20, the determinants rounded only to double",
       {"1028375", "1013663", "-1033612", "-1009712", "-1018066", "1020476", "-1020065", "1005124", "1047260",
        "-1031705", "1047194", "1005305"},
       U'.',
       Answer("0.280855425692054", "127.997901559999", "126.783815965188")},
      // Near 2^21 the products of three pass 2^62 and their sums 2^64.
      {"integers near 2^21, whose sums leave 64 bits",
       {"2028375", "2013663", "-2033612", "-2009712", "-2018066", "2020476", "-2020065", "2005124", "2047260",
        "-2031705", "2047194", "2005305"},
       U'.',
       Answer("0.280720906434536", "253.796808521894", "252.575398899698")},
      {"one third", {"3", "0", "0", "1", "0", "1", "0", "1", "0", "0", "1", "1"}, U'.',
       Answer("0.333333333333333", "1", "1")},
      {"a nearly singular system with huge finite results",
       {"1", "1", "0", "1", "1", "1.0000000000000002", "0", "2", "0", "0", "1", "1"},
       U'.',
       Answer("-4.5035996273705E15", "4.5035996273705E15", "1")},
  });
}

// Fault: failure conditions checked in the wrong place (in extended instead
// of at the rounding to double), missed, or raised where there is none.
TEST(SolveSystemTest, FailsExactlyWhereARoundingOverflowsOrDIsZero) {
  // The square of 1e200 is 1e400, which Extended holds, so D fails only at its rounding to double.
  // With 1e-110 on the diagonal D is 1e-330 and rounds to zero while Dx = 1e-220 does not, so the
  // rounded D decides. For 1e200 / 1e-200 both determinants are in range and only the quotient
  // fails. The result 1e-300 / 1e10 = 1e-310 is a subnormal double with fewer significant bits,
  // hence the digits 9.99999999999997.
  ExpectSolves({
      {"all fields zero: 0/0", {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}, U'.', kDataError},
      {"equal left-hand sides: D = 0", {"1", "1", "1", "1", "1", "1", "1", "2", "0", "0", "1", "1"}, U'.',
       kDataError},
      {"a homogeneous system with D = -1 gives negative zeros written 0",
       {"0", "1", "0", "0", "1", "0", "0", "0", "0", "0", "1", "0"},
       U'.',
       Answer("0", "0", "0")},
      {"a zero result with a negative D", {"-1", "0", "0", "0", "0", "1", "0", "-0", "0", "0", "1", "5"}, U'.',
       Answer("0", "0", "5")},
      {"a determinant beyond the double range",
       {"1e200", "0", "0", "1e200", "0", "1e200", "0", "1e200", "0", "0", "1", "1"},
       U'.',
       kDataError},
      {"a determinant that underflows to zero while Dx does not",
       {"1e-110", "0", "0", "1", "0", "1e-110", "0", "1", "0", "0", "1e-110", "1"},
       U'.',
       kDataError},
      {"a determinant that underflows to negative zero",
       {"-1e-110", "0", "0", "1", "0", "1e-110", "0", "1", "0", "0", "1e-110", "1"},
       U'.',
       kDataError},
      {"a quotient beyond the double range",
       {"1e-200", "0", "0", "1e200", "0", "1", "0", "1", "0", "0", "1", "1"},
       U'.',
       kDataError},
      {"a subnormal result is written, not flushed",
       {"1e10", "0", "0", "1e-300", "0", "1", "0", "1", "0", "0", "1", "1"},
       U'.',
       Answer("9.99999999999997E-311", "1", "1")},
      {"a field 1e400 accepted as text fails at its rounding to double",
       {"1", "0", "0", "1e400", "0", "1", "0", "2", "0", "0", "1", "3"},
       U'.',
       kDataError},
      {"a field 1e-400 is the coefficient zero",
       {"1", "1e-400", "0", "1", "0", "1", "0", "2", "0", "0", "1", "3"},
       U'.',
       Answer("1", "2", "3")},
      {"the largest coefficient that rounds to the largest double",
       {"1.7976931348623158e308", "0", "0", "1.7976931348623158e308", "0", "1", "0", "1", "0", "0", "1", "1"},
       U'.',
       Answer("1", "1", "1")},
      {"a coefficient past the midpoint above the largest double",
       {"1", "0", "0", "1", "0", "1", "0", "-1.7976931348623159e308", "0", "0", "1", "1"},
       U'.',
       kDataError},
  });
}

// Fault: a rejected text not ending the command, or blanks trimmed before
// reading.
TEST(SolveSystemTest, EveryRejectedTextIsADataError) {
  // The field 1e4999 is refused while reading, as it is beyond Extended, whereas 1e400 in the test
  // above is read and fails only at its rounding to double. Both must end in the same DataError.
  // Blanks here are plain spaces: padded fields pass, a tab does not.
  ExpectSolves({
      {"a rejected text in field 5",
       {"1", "0", "0", "1", "abc", "1", "0", "2", "0", "0", "1", "3"},
       U'.',
       kDataError},
      {"a rejected text in field 5 with the later fields empty",
       {"1", "0", "0", "1", "abc", "", "", "", "", "", "", ""},
       U'.',
       kDataError},
      {"the first field empty", {"", "0", "0", "1", "0", "1", "0", "2", "0", "0", "1", "3"}, U'.', kDataError},
      {"the last field empty", {"1", "0", "0", "1", "0", "1", "0", "2", "0", "0", "1", ""}, U'.', kDataError},
      {"all fields empty", {"", "", "", "", "", "", "", "", "", "", "", ""}, U'.', kDataError},
      {"a field of blanks", {"1", "0", "0", "1", "0", "1", "   ", "2", "0", "0", "1", "3"}, U'.', kDataError},
      {"a field beyond the extended range", {"1", "0", "0", "1", "0", "1", "0", "1e4999", "0", "0", "1", "3"}, U'.',
       kDataError},
      {"a tab in a field", {"1", "0", "0", "1", "0", "1", "0", "2\t", "0", "0", "1", "3"}, U'.', kDataError},
      {"blanks around every field are allowed",
       {" 1", "0 ", " 0 ", "1  ", "0", "  1", "0", "2 ", "0", "0", " 1", " 3 "},
       U'.',
       Answer("1", "2", "3")},
  });
}

// Fault: the separator ignored on reading or on writing.
TEST(SolveSystemTest, ReadsAndWritesWithTheSeparatorItIsGiven) {
  // The system 2x = 3, y = 1.5, -4z = 10 gives 1.5, 1.5 and -2.5, so every line of the answer
  // shows the separator. U+066B takes two bytes in UTF-8, so its case also needs a separator of
  // several bytes to be read and written whole.
  ExpectSolves({
      {"comma fractions in and out",
       {"2", "0", "0", "3", "0", "1", "0", "1,5", "0", "0", "-4", "10"},
       U',',
       Answer("1,5", "1,5", "-2,5")},
      {"a dot text while the separator is a comma",
       {"2", "0", "0", "3", "0", "1", "0", "1.5", "0", "0", "-4", "10"},
       U',',
       kDataError},
      {"the rounded determinants with comma fractions",
       {"-258,529", "-925,606", "175,220", "516,184", "-189,64", "-801,37", "-932,190", "-585,200", "-919,501",
        "822,959", "-14,677", "558,356"},
       U',',
       Answer("-0,771177288634374", "-0,166622644027061", "0,927892864395229")},
      {"one third with a comma", {"3", "0", "0", "1", "0", "1", "0", "1", "0", "0", "1", "1"}, U',',
       Answer("0,333333333333333", "1", "1")},
      {"a separator outside ASCII",
       {"2", "0", "0", "3", "0", "1", "0", "1\u066B5", "0", "0", "-4", "10"},
       U'\u066B',
       Answer("1\u066B5", "1\u066B5", "-2\u066B5")},
  });
}

// Fault: state left behind by a failure or by an earlier command.
TEST(SolveSystemTest, KeepsNoStateBetweenCommands) {
  // Every determinant is zero, so this command fails at 0/0.
  const CoefficientTexts failing = {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"};
  // Fails later than the system above: D = 1e-200 and Dx = 1e200 are both finite doubles, but
  // their quotient 1e400 is not.
  const CoefficientTexts overflowing = {"1e-200", "0", "0", "1e200", "0", "1", "0", "1", "0", "0", "1", "1"};
  // The last digits of this solution depend on the precision and order of the roundings, so a
  // changed arithmetic mode would show in them. The identity system would hide it.
  const CoefficientTexts grouping = {"-3693099", "83267075",  "2123933",  "-2",       "-38058112", "-59487476",
                                     "-77723965", "-2",      "-41751212", "23779599", "-75600032", "-9"};
  const SolveOutcome expected = Answer("4.99999999999517", "0.289870897889388", "-2.67014486562941");
  const solver::RegionalNumberSettings dot{U'.'};

  // The order of the calls is the test: each failure is followed at once by the sensitive system,
  // which must still give the same text.
  EXPECT_TRUE(std::holds_alternative<DataError>(solver::SolveSystem(failing, dot)));
  EXPECT_EQ(OutcomeText(solver::SolveSystem(grouping, dot)), OutcomeText(expected)) << "after 0/0";
  EXPECT_TRUE(std::holds_alternative<DataError>(solver::SolveSystem(overflowing, dot)));
  EXPECT_EQ(OutcomeText(solver::SolveSystem(grouping, dot)), OutcomeText(expected)) << "after an overflow";
  // The command before this one succeeded, so this covers state left by a success and not by a
  // failure.
  EXPECT_EQ(OutcomeText(solver::SolveSystem(grouping, dot)), OutcomeText(expected)) << "the same system twice";
}

// Fault: status flags left raised (inexact, overflow, division by zero) or
// the caller's control word obeyed or not restored.
TEST(SolveSystemTest, LeavesTheFloatingPointEnvironmentAsItWas) {
  // Chosen to end at different points: inexact sums and products, a quotient rounded twice, a
  // subnormal result, 0/0, a D that underflows or overflows, a quotient that overflows, a field
  // too large for a double and a rejected text. A new way to fail belongs in this list.
  const std::vector<CoefficientTexts> systems = {
      {"2147483649", "2147483648", "0", "1", "2147483650", "2147483649", "0", "1", "0", "0", "1", "1"},
      {"-3693099", "83267075", "2123933", "-2", "-38058112", "-59487476", "-77723965", "-2", "-41751212", "23779599",
       "-75600032", "-9"},
      {"9051288", "0", "0", "5973483", "0", "1", "0", "1", "0", "0", "1", "1"},
      {"1e10", "0", "0", "1e-300", "0", "1", "0", "1", "0", "0", "1", "1"},
      {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
      {"1e-110", "0", "0", "1", "0", "1e-110", "0", "1", "0", "0", "1e-110", "1"},
      {"1e200", "0", "0", "1e200", "0", "1e200", "0", "1e200", "0", "0", "1", "1"},
      {"1e-200", "0", "0", "1e200", "0", "1", "0", "1", "0", "0", "1", "1"},
      {"1", "0", "0", "1e400", "0", "1", "0", "2", "0", "0", "1", "3"},
      {"1", "0", "0", "1", "abc", "1", "0", "2", "0", "0", "1", "3"},
  };
  for (std::size_t i = 0; i < systems.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "system " << i);
    // Captures by reference, so one lambda solves the current system under every control word and
    // in the flag check below.
    const auto solve = [&] { return solver::SolveSystem(systems[i], solver::RegionalNumberSettings{U'.'}); };
    // The outcome under the default word is the yardstick for the other words. Whether it is the
    // right answer is left to the tests above.
    const auto reference = solver_test::ObserveUnderControlWord(solver_test::kDefaultControlWord, solve);
    EXPECT_EQ(reference.flags_after, 0) << "flags left raised";
    EXPECT_EQ(reference.control_word_after, solver_test::kDefaultControlWord);
    // A caller's precision or rounding mode must not reach the result, so each of these words has
    // to give the reference text.
    for (const auto& word : solver_test::kForeignControlWords) {
      SCOPED_TRACE(word.name);
      const auto got = solver_test::ObserveUnderControlWord(word.word, solve);
      EXPECT_EQ(OutcomeText(got.result), OutcomeText(reference.result));
      // Compares with the word reported as in force, not with the word asked for.
      EXPECT_EQ(got.control_word_after, got.control_word_in_force) << "the caller's control word was not put back";
      EXPECT_EQ(got.flags_after, 0) << "flags left raised";
    }
    // Starts from a known state with exactly two flags raised. The final comparison then catches a
    // caller's flag that was cleared as well as one, such as FE_INVALID, that the command added.
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(FE_INEXACT | FE_OVERFLOW);
    static_cast<void>(solve());
    // The flags are read right after the call and cleared before the check, so the check itself
    // and the next system do not run with them raised.
    const int after = std::fetestexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(after, FE_INEXACT | FE_OVERFLOW) << "the caller's raised flags were not kept";
  }
}

}  // namespace
