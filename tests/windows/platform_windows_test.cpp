// The Windows layer: the decimal-symbol rule and the x87 word at start-up.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>

#include "platform/windows/regional_settings.h"
#include "platform/windows/x87_control_word.h"
#include "solver/solve_system.h"

namespace {

TEST(NumberSettingsFromSymbol, OneUsableCharacterOrTheDot) {
  struct Case {
    std::wstring symbol;
    char32_t expected;
  } cases[] = {
      {L",", U','},
      {L".", U'.'},
      {L"\u066B", U'\u066B'},         // Arabic decimal separator
      {L"\U0001D7D8", U'\U0001D7D8'},  // a surrogate pair is one character
      {L"", U'.'},
      {L",,", U'.'},                   // two characters do not fit
      {L"e", U'.'},                    // would read as an exponent
      {L"5", U'.'},
      {L"-", U'.'},
      {L" ", U'.'},
      {std::wstring(1, L'\xD800'), U'.'},  // a lone half of a pair
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::windows::NumberSettingsFromSymbol(c.symbol.data(), static_cast<int>(c.symbol.size()))
                  .decimal_separator,
              c.expected)
        << "symbol of " << c.symbol.size() << " units";
  }
}

// A host that starts the program with Microsoft's default word (53-bit
// precision) must not change a digit: the word is put right, and the
// answer is the one a fresh process gives.
TEST(ExtendedPrecision, AShortenedWordIsPutRightAndChangesNoDigit) {
  const solver::CoefficientTexts texts = {"2", "1", "-1", "8.1", "-3", "-1", "2", "-11", "-2", "1", "2", "-3.3"};
  const solver::RegionalNumberSettings dot;
  const auto reference = solver::SolveSystem(texts, dot);
  ASSERT_TRUE(std::holds_alternative<std::string>(reference));

  const std::uint16_t original = platform::windows::X87ControlWord();
  const std::uint16_t shortened = 0x027F;
  __asm__ volatile("fldcw %0" : : "m"(shortened) : "memory");
  EXPECT_EQ(std::get<std::string>(solver::SolveSystem(texts, dot)), std::get<std::string>(reference));
  EXPECT_FALSE(platform::windows::EnsureExtendedPrecision());
  EXPECT_EQ(platform::windows::X87ControlWord() & 0x0300, 0x0300);
  EXPECT_TRUE(platform::windows::EnsureExtendedPrecision());
  EXPECT_EQ(std::get<std::string>(solver::SolveSystem(texts, dot)), std::get<std::string>(reference));
  __asm__ volatile("fldcw %0" : : "m"(original) : "memory");
}

}  // namespace
