#include "platform/posix/locale_settings.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
namespace {

// Decodes the locale's decimal symbol in the locale's own character set and
// returns it if it is exactly one character.
bool SingleCharacter(locale_t locale, const char* symbol, char32_t* out) noexcept {
  const locale_t previous = uselocale(locale);
  std::mbstate_t state{};
  wchar_t first = 0;
  const std::size_t length = std::string_view(symbol).size();
  const std::size_t used = std::mbrtowc(&first, symbol, length, &state);
  bool single = used != 0 && used != static_cast<std::size_t>(-1) && used != static_cast<std::size_t>(-2) &&
                used == length;
  uselocale(previous);
  // wchar_t holds UCS-4 code points on the POSIX systems we build for.
  static_assert(sizeof(wchar_t) == 4);
  if (single) {
    const auto cp = static_cast<char32_t>(first);
    single = cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (single) *out = cp;
  }
  return single;
}

}  // namespace

std::optional<solver::RegionalNumberSettings> NumberSettingsOfLocale(const std::string& name) {
  // The C library would take the empty name as "from the environment".
  if (name.empty()) return std::nullopt;
  solver::RegionalNumberSettings settings;  // '.' unless the locale gives one character
  // LC_CTYPE of the same locale decodes its decimal symbol correctly even in
  // a single-byte character set.
  const locale_t locale = newlocale(LC_NUMERIC_MASK | LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return std::nullopt;
  const char* symbol = nl_langinfo_l(RADIXCHAR, locale);
  char32_t separator;
  if (symbol != nullptr && SingleCharacter(locale, symbol, &separator) &&
      solver::UsableDecimalSeparator(separator)) {
    settings.decimal_separator = separator;
  }
  freelocale(locale);
  return settings;
}

const char* EnvironmentSettingsSources::Variable(const char* name) const { return std::getenv(name); }

solver::RegionalNumberSettings NumberSettingsFromEnvironment() {
  return form::ChooseNumberSettings(EnvironmentSettingsSources());
}

}  // namespace platform
