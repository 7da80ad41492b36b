// The decimal separator from the system's locales and the environment, and
// the conversions given the settings read.
#include "platform/posix/locale_settings.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "../solver/fp_test_support.h"
#include "solver/number_to_text.h"
#include "solver/solve_system.h"
#include "solver/text_to_number.h"
#include "support/locales.h"

namespace {

constexpr const char* kRussian = "ru_RU.UTF-8";
constexpr const char* kGerman = "de_DE.UTF-8";
constexpr const char* kMissing = "xx_XX.UTF-8";  // never generated
constexpr const char* kRussianOtherSpelling = "ru_RU.utf8";

using test_support::LocaleIsInstalled;

// Every variable that could take part in resolving a locale, saved and put
// back around each test. LOCPATH (where the
// compiled locales are) is saved and put back but kept: the cross-machine
// check points it at locales compiled in the target's byte order.
class LocaleSettingsTest : public ::testing::Test {
 protected:
  static constexpr const char* kVariables[] = {"LC_ALL",      "LC_NUMERIC", "LANG",   "LC_CTYPE",
                                               "LC_MONETARY", "LANGUAGE"};
  static constexpr const char* kSaved[] = {"LC_ALL",      "LC_NUMERIC", "LANG",   "LC_CTYPE",
                                           "LC_MONETARY", "LANGUAGE",   "LOCPATH"};

  void SetUp() override {
    for (const char* name : kSaved) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
    for (const char* name : kVariables) unsetenv(name);
  }

  void TearDown() override {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) {
        setenv(kSaved[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kSaved[i]);
      }
    }
  }

  // nullptr leaves the variable unset; "" sets it empty.
  static void Set(const char* name, const char* value) {
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }

  // Whether the row can run here: false, with the row added to skipped, when
  // a locale it needs that a machine may lack is not installed. The other
  // names are built in ("C", "C.UTF-8"), never generated (kMissing), or not
  // locale names at all, which the row is there to see refused.
  static bool LocalesInstalled(const char* row, std::initializer_list<const char*> names, std::string& skipped) {
    for (const char* name : names) {
      const bool may_lack = name == kRussian || name == kGerman || name == kRussianOtherSpelling;
      if (may_lack && !LocaleIsInstalled(name)) {
        skipped += std::string("\n  ") + name + ", for the row " + row;
        return false;
      }
    }
    return true;
  }

  // Only the three variables that choose the numeric locale, as given
  // (nullptr leaves one unset).
  static void SetOnly(const char* lc_all, const char* lc_numeric, const char* lang) {
    for (const char* name : kVariables) unsetenv(name);
    Set("LC_ALL", lc_all);
    Set("LC_NUMERIC", lc_numeric);
    Set("LANG", lang);
  }

 private:
  std::vector<std::optional<std::string>> saved_;
};

struct EnvironmentCase {
  const char* name;
  const char* lc_all;
  const char* lc_numeric;
  const char* lang;
  const char* other_variable;  // "NAME=value" of a variable that must not count, or nullptr
  char32_t separator;
};

// Fault: the variables resolved in another order, an empty value taken as a
// locale name, the wrong category read, a missing locale not falling back to
// ".", or a separator cached from an earlier reading.
TEST_F(LocaleSettingsTest, ResolvesTheNumericLocaleFromTheEnvironment) {
  const EnvironmentCase cases[] = {
      {"LANG Russian gives a comma", nullptr, nullptr, kRussian, nullptr, U','},
      {"LANG C gives a dot", nullptr, nullptr, "C", nullptr, U'.'},
      {"LANG German gives a comma", nullptr, nullptr, kGerman, nullptr, U','},
      {"nothing set gives a dot", nullptr, nullptr, nullptr, nullptr, U'.'},
      {"LANG POSIX gives a dot", nullptr, nullptr, "POSIX", nullptr, U'.'},
      {"LANG C.UTF-8 gives a dot", nullptr, nullptr, "C.UTF-8", nullptr, U'.'},
      {"a locale name without the canonical codeset spelling", nullptr, nullptr, kRussianOtherSpelling, nullptr, U','},
      {"LC_NUMERIC overrides LANG towards a comma", nullptr, kRussian, "C", nullptr, U','},
      {"LC_NUMERIC overrides LANG towards a dot", nullptr, "C", kRussian, nullptr, U'.'},
      {"LC_ALL overrides LC_NUMERIC and LANG towards a dot", "C", kRussian, kRussian, nullptr, U'.'},
      {"LC_ALL overrides LC_NUMERIC and LANG towards a comma", kGerman, "C", "C", nullptr, U','},
      {"an empty LC_ALL counts as unset", "", nullptr, kRussian, nullptr, U','},
      {"an empty LC_ALL and LC_NUMERIC count as unset", "", "", kRussian, nullptr, U','},
      {"an empty LC_ALL leaves LC_NUMERIC in force", "", "C", kRussian, nullptr, U'.'},
      {"a locale that is not installed gives a dot", nullptr, nullptr, kMissing, nullptr, U'.'},
      {"a numeric locale that is not installed gives a dot", nullptr, kMissing, kRussian, nullptr, U'.'},
      {"LC_CTYPE does not count", nullptr, nullptr, "C", "LC_CTYPE=ru_RU.UTF-8", U'.'},
      {"LC_MONETARY does not count", nullptr, nullptr, "C", "LC_MONETARY=ru_RU.UTF-8", U'.'},
      {"LC_MONETARY does not count against LC_NUMERIC", nullptr, kRussian, "C", "LC_MONETARY=C.UTF-8", U','},
      {"LANGUAGE does not count", nullptr, nullptr, "C", "LANGUAGE=ru_RU.UTF-8", U'.'},
  };
  std::string skipped;
  for (const EnvironmentCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!LocalesInstalled(c.name, {c.lc_all, c.lc_numeric, c.lang}, skipped)) continue;
    SetOnly(c.lc_all, c.lc_numeric, c.lang);
    if (c.other_variable != nullptr) {
      const std::string assignment = c.other_variable;
      const std::size_t equals = assignment.find('=');
      setenv(assignment.substr(0, equals).c_str(), assignment.substr(equals + 1).c_str(), 1);
    }
    const solver::RegionalNumberSettings settings = platform::NumberSettingsFromEnvironment();
    EXPECT_EQ(static_cast<std::uint32_t>(settings.decimal_separator), static_cast<std::uint32_t>(c.separator));
  }
  SKIP_OR_FAIL_WITHOUT_LOCALES(skipped);
}

// The environment and the installed locales, with one desktop setting.
class WithDesktop : public platform::EnvironmentSettingsSources {
 public:
  explicit WithDesktop(std::string name) : name_(std::move(name)) {}
  std::vector<std::string> DesktopLocales() const override {
    return name_.empty() ? std::vector<std::string>{} : std::vector<std::string>{name_};
  }

 private:
  std::string name_;
};

struct DesktopCase {
  const char* name;
  const char* lc_all;
  const char* desktop;  // the desktop's format setting, "" for none
  const char* lc_numeric;
  const char* lang;
  char32_t separator;
};

// The order a desktop program follows. Fault: the desktop setting taken over
// LC_ALL or under LC_NUMERIC, an unusable desktop value (not installed, a
// path, junk) used as a locale instead of falling through, or an empty
// LC_ALL taken as an override.
TEST_F(LocaleSettingsTest, DesktopSettingSitsBetweenLcAllAndLcNumeric) {
  const DesktopCase cases[] = {
      {"the desktop alone", nullptr, kRussian, nullptr, nullptr, U','},
      {"the desktop over LC_NUMERIC and LANG", nullptr, kRussian, "C", "C", U','},
      {"the desktop towards a dot over LC_NUMERIC", nullptr, "C", kGerman, kGerman, U'.'},
      {"LC_ALL over the desktop", "C", kRussian, nullptr, nullptr, U'.'},
      {"LC_ALL over the desktop towards a comma", kGerman, "C", nullptr, nullptr, U','},
      {"an empty LC_ALL is no override", "", kRussian, "C", "C", U','},
      {"no desktop setting: LC_NUMERIC", nullptr, "", kRussian, "C", U','},
      {"no desktop setting: LANG", nullptr, "", nullptr, kRussian, U','},
      {"no desktop setting, nothing set: a dot", nullptr, "", nullptr, nullptr, U'.'},
      {"a desktop locale not installed falls through", nullptr, kMissing, kRussian, "C", U','},
      {"a desktop path falls through", nullptr, "/usr/lib/locale/C.utf8", kRussian, "C", U','},
      {"a desktop name with a slash falls through", nullptr, "../ru_RU.UTF-8", nullptr, kRussian, U','},
      {"a desktop name with a blank falls through", nullptr, "C ", kRussian, "C", U','},
      {"a desktop name with a line break falls through", nullptr, "C\n", kRussian, "C", U','},
  };
  std::string skipped;
  for (const DesktopCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!LocalesInstalled(c.name, {c.lc_all, c.desktop, c.lc_numeric, c.lang}, skipped)) continue;
    SetOnly(c.lc_all, c.lc_numeric, c.lang);
    EXPECT_EQ(static_cast<std::uint32_t>(form::ChooseNumberSettings(WithDesktop(c.desktop)).decimal_separator),
              static_cast<std::uint32_t>(c.separator));
  }
  SKIP_OR_FAIL_WITHOUT_LOCALES(skipped);
}

// The named locale by the same one-character rule as the environment.
// Fault: an installed locale refused, a missing one given a separator, or
// the empty name read as "whatever the environment says".
TEST_F(LocaleSettingsTest, ReadsANamedLocale) {
  EXPECT_EQ(platform::NumberSettingsOfLocale("C").value_or(solver::RegionalNumberSettings{U'?'}).decimal_separator,
            U'.');
  const auto expect_missing_refused = [] {
    for (const char* missing : {"", kMissing}) {
      SCOPED_TRACE(missing);
      EXPECT_FALSE(platform::NumberSettingsOfLocale(missing).has_value());
    }
  };
  expect_missing_refused();
  // The comma, and the empty name with a Russian LANG, last: without the
  // locale the rest has been checked already.
  SKIP_OR_FAIL_WITHOUT_LOCALES(test_support::MissingLocales({kRussian}));
  EXPECT_EQ(platform::NumberSettingsOfLocale("ru_RU.utf8").value_or(solver::RegionalNumberSettings{})
                .decimal_separator,
            U',');
  Set("LANG", kRussian);
  expect_missing_refused();
}

// Fault: reading the locale by switching the process's C locale and leaving
// it switched.
TEST_F(LocaleSettingsTest, LeavesTheProcessLocaleAlone) {
  SKIP_OR_FAIL_WITHOUT_LOCALES(test_support::MissingLocales({kRussian}));
  const std::string before = std::setlocale(LC_ALL, nullptr);
  Set("LANG", kRussian);
  static_cast<void>(platform::NumberSettingsFromEnvironment());
  static_cast<void>(form::ChooseNumberSettings(WithDesktop(kGerman)));
  EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), before);
}

// The settings read, given to the conversions, read and write with their
// separator.
void ExpectConversionsUse(const solver::RegionalNumberSettings& settings, char32_t separator,
                          const std::string& written) {
  const std::string one_and_half = "1" + written + "5";
  const std::string other = separator == U',' ? "1.5" : "1,5";
  EXPECT_EQ(static_cast<std::uint32_t>(settings.decimal_separator), static_cast<std::uint32_t>(separator));
  EXPECT_EQ(solver_test::BitsOf(solver::TextToNumber(one_and_half, settings)),
            solver_test::ExtendedBitsOf(0xC000000000000000, 0x3FFF));
  EXPECT_THROW(solver::TextToNumber(other, settings), solver::EConvertError);
  EXPECT_EQ(solver::NumberToText(-2.5, settings), "-2" + written + "5");
  const std::string d2 = one_and_half;
  const solver::CoefficientTexts texts = {"2", "0", "0", "3", "0", "1", "0", d2, "0", "0", "-4", "10"};
  EXPECT_EQ(solver_test::OutcomeText(solver::SolveSystem(texts, settings)),
            "\"Ответ:|x=1" + written + "5|y=1" + written + "5|z=-2" + written + "5\"");
}

// Hand-made locales (built here with localedef, found through LOCPATH) whose
// decimal symbol is a character with a meaning in a number. The comma row
// shows that the built locales are really read.
// Fault: the symbol taken as it is, so that 1.5 is written "1e5".
TEST_F(LocaleSettingsTest, ASymbolThatBreaksTheNumberSyntaxGivesTheDot) {
  const std::string posix_source = "/usr/share/i18n/locales/POSIX";
  if (std::system(("test -r " + posix_source + " && command -v localedef >/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "localedef or " << posix_source << " is missing (package locales)";
  }
  char directory[] = "/tmp/separator-locales-XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  struct Row {
    const char* name;
    const char* code_point;  // as localedef spells it
    char32_t separator;
    const char* one_and_a_half;
  };
  const Row rows[] = {
      {"xc_XC", "<U002C>", U',', "1,5"}, {"xe_XE", "<U0065>", U'.', "1.5"}, {"xf_XF", "<U0045>", U'.', "1.5"},
      {"xd_XD", "<U0037>", U'.', "1.5"}, {"xp_XP", "<U002B>", U'.', "1.5"}, {"xm_XM", "<U002D>", U'.', "1.5"},
      {"xb_XB", "<U0020>", U'.', "1.5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string source = std::string(directory) + "/" + row.name + ".src";
    const std::string target = std::string(directory) + "/" + row.name + ".UTF-8";
    const std::string build = std::string("sed 's/^decimal_point .*/decimal_point \"") + row.code_point + "\"/' " +
                              posix_source + " >" + source + " && localedef -c -i " + source + " -f UTF-8 " +
                              (std::endian::native == std::endian::big ? "--big-endian " : "") + target + " >/dev/null 2>&1; test -d " + target;
    ASSERT_EQ(std::system(build.c_str()), 0) << build;
    for (const char* name : kVariables) unsetenv(name);
    Set("LOCPATH", directory);
    Set("LC_ALL", (std::string(row.name) + ".UTF-8").c_str());
    const solver::RegionalNumberSettings settings = platform::NumberSettingsFromEnvironment();
    EXPECT_EQ(static_cast<std::uint32_t>(settings.decimal_separator), static_cast<std::uint32_t>(row.separator));
    EXPECT_EQ(solver::NumberToText(1.5, settings), row.one_and_a_half);
  }
  std::system((std::string("rm -rf ") + directory).c_str());
}

// Fault: a reading that keeps an earlier result instead of reading afresh.
TEST_F(LocaleSettingsTest, ConversionsFollowTheSettingsRead) {
  SKIP_OR_FAIL_WITHOUT_LOCALES(test_support::MissingLocales({kRussian}));
  {
    SCOPED_TRACE("LANG=ru_RU.UTF-8");
    Set("LANG", kRussian);
    ExpectConversionsUse(platform::NumberSettingsFromEnvironment(), U',', ",");
  }
  {
    SCOPED_TRACE("LANG=C afterwards");
    Set("LANG", "C");
    ExpectConversionsUse(platform::NumberSettingsFromEnvironment(), U'.', ".");
  }
  {
    SCOPED_TRACE("LC_NUMERIC=ru_RU.UTF-8 afterwards");
    Set("LC_NUMERIC", kRussian);
    ExpectConversionsUse(platform::NumberSettingsFromEnvironment(), U',', ",");
  }
  {
    SCOPED_TRACE("a separator outside ASCII");
    ExpectConversionsUse(solver::RegionalNumberSettings{U'\u066B'}, U'\u066B', "\u066B");
  }
}

}  // namespace
