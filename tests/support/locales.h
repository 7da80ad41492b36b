// Tests that need a locale the machine may not have generated (ru_RU and
// de_DE give the decimal comma) all treat its absence the same way: away
// from CI the test is skipped and says how to generate the locale; under CI
// (CI set to anything but "", "false" or "0"; scripts/test.sh sets it) the
// test fails, since a skip there would let the comma rows go unchecked while
// the run counts a pass. tests/support/locales.sh does the same for scripts.
#pragma once

#include <locale.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

namespace test_support {

// Whether the C library can load the locale; asked of the library itself,
// not of the code under test.
inline bool LocaleIsInstalled(const char* name) {
  const locale_t locale = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return false;
  freelocale(locale);
  return true;
}

inline bool RunningUnderCi() {
  const char* ci = std::getenv("CI");
  if (ci == nullptr) return false;
  const std::string_view value = ci;
  return !value.empty() && value != "false" && value != "0";
}

// The names among these that are not installed, each on a line of its own;
// empty when all are.
inline std::string MissingLocales(std::initializer_list<const char*> names) {
  std::string missing;
  for (const char* name : names) {
    if (!LocaleIsInstalled(name)) missing += std::string("\n  ") + name;
  }
  return missing;
}

// The message for a skip or a failure; missing as MissingLocales gives it,
// or any lines that say what needed the locales.
inline std::string LocalesMissingMessage(const std::string& missing) {
  return std::string(RunningUnderCi() ? "under CI: " : "") + "locales not generated on this machine:" + missing +
         "\n  generate them with scripts/install-deps.sh, or by hand: uncomment the lines \"ru_RU.UTF-8 UTF-8\""
         " and \"de_DE.UTF-8 UTF-8\" in /etc/locale.gen, then run locale-gen (as root)";
}

}  // namespace test_support

// In a GoogleTest test: skips it, or fails it under CI, when missing (as
// MissingLocales gives it) is not empty.
#define SKIP_OR_FAIL_WITHOUT_LOCALES(missing)                                               \
  do {                                                                                      \
    const std::string locales_missing_ = (missing);                                         \
    if (!locales_missing_.empty()) {                                                        \
      if (test_support::RunningUnderCi()) FAIL() << test_support::LocalesMissingMessage(locales_missing_); \
      GTEST_SKIP() << test_support::LocalesMissingMessage(locales_missing_);                \
    }                                                                                       \
  } while (0)

// The same in a Qt Test function.
#define QSKIP_OR_FAIL_WITHOUT_LOCALES(missing)                                                         \
  do {                                                                                                 \
    const std::string locales_missing_ = (missing);                                                    \
    if (!locales_missing_.empty()) {                                                                   \
      if (test_support::RunningUnderCi()) QFAIL(test_support::LocalesMissingMessage(locales_missing_).c_str()); \
      QSKIP(test_support::LocalesMissingMessage(locales_missing_).c_str());                            \
    }                                                                                                  \
  } while (0)
