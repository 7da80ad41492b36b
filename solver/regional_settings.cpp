#include "solver/regional_settings.h"

#if !defined(_WIN32)
#include <langinfo.h>
#include <locale.h>
#endif

#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>

namespace solver {
namespace {

// Relaxed atomics cost nothing here and make a stray read from another
// thread harmless; the record is still written only between user actions.
std::atomic<char32_t> g_decimal_separator{U'.'};

// Windows reads its user locale through its own interface (platform/windows);
// the locale names and data below are the POSIX C library's.
#if !defined(_WIN32)
// An environment variable that is set and not empty, else nullptr.
const char* NonEmptyVariable(const char* variable) noexcept {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// POSIX resolution of the numeric category: the first non-empty of LC_ALL,
// LC_NUMERIC, LANG; none means the C locale.
const char* NumericLocaleName() noexcept {
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    if (const char* value = NonEmptyVariable(variable)) return value;
  }
  return "C";
}

// A desktop setting comes from a file or a settings store anyone may have
// written; the C library would take a name with a slash as a path to locale
// data, so only the characters of ordinary locale names pass.
bool IsPlainLocaleName(std::string_view name) noexcept {
  if (name.empty() || name.size() > 255) return false;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '.' || c == '-' || c == '@' || c == '+' || c == '=' || c == ',';
    if (!plain) return false;
  }
  return name != "." && name != "..";
}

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
  // wchar_t holds UCS-4 code points with glibc; reject anything else.
  static_assert(sizeof(wchar_t) == 4);
  if (single) {
    const auto cp = static_cast<char32_t>(first);
    single = cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (single) *out = cp;
  }
  return single;
}

#endif

}  // namespace

RegionalNumberSettings CurrentRegionalNumberSettings() noexcept {
  return {g_decimal_separator.load(std::memory_order_relaxed)};
}

void SetRegionalNumberSettings(RegionalNumberSettings settings) noexcept {
  // Whatever the source of the settings, a separator that would break the
  // number syntax never takes effect.
  if (!UsableDecimalSeparator(settings.decimal_separator)) settings.decimal_separator = U'.';
  g_decimal_separator.store(settings.decimal_separator, std::memory_order_relaxed);
}

#if !defined(_WIN32)
namespace {

// The decimal symbol of one locale; nullopt when it is not installed.
std::optional<RegionalNumberSettings> SettingsOfLocale(const char* name) {
  RegionalNumberSettings settings;  // '.' unless the locale gives one character
  // LC_CTYPE of the same locale decodes its decimal symbol correctly even in
  // a single-byte character set.
  const locale_t locale = newlocale(LC_NUMERIC_MASK | LC_CTYPE_MASK, name, static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return std::nullopt;
  const char* symbol = nl_langinfo_l(RADIXCHAR, locale);
  char32_t separator;
  if (symbol != nullptr && SingleCharacter(locale, symbol, &separator) && UsableDecimalSeparator(separator)) {
    settings.decimal_separator = separator;
  }
  freelocale(locale);
  return settings;
}

}  // namespace

RegionalNumberSettings ReadRegionalNumberSettingsFromEnvironment() {
  return SettingsOfLocale(NumericLocaleName()).value_or(RegionalNumberSettings{});
}

std::optional<RegionalNumberSettings> ReadRegionalNumberSettingsOfLocale(std::string_view name) {
  if (!IsPlainLocaleName(name)) return std::nullopt;
  return SettingsOfLocale(std::string(name).c_str());
}

RegionalNumberSettings ReadRegionalNumberSettings(std::string_view desktop_locale) {
  if (NonEmptyVariable("LC_ALL") == nullptr) {
    if (const auto desktop = ReadRegionalNumberSettingsOfLocale(desktop_locale)) return *desktop;
  }
  return ReadRegionalNumberSettingsFromEnvironment();
}

void LoadRegionalNumberSettings() { SetRegionalNumberSettings(ReadRegionalNumberSettingsFromEnvironment()); }

void LoadRegionalNumberSettings(std::string_view desktop_locale) {
  SetRegionalNumberSettings(ReadRegionalNumberSettings(desktop_locale));
}

#endif

}  // namespace solver
