#include "platform/windows/regional_settings.h"

#include <windows.h>

namespace platform::windows {

solver::RegionalNumberSettings NumberSettingsFromSymbol(const wchar_t* symbol, int length) noexcept {
  solver::RegionalNumberSettings settings;  // '.'
  char32_t c = 0;
  if (length == 1 && !(symbol[0] >= 0xD800 && symbol[0] <= 0xDFFF)) {
    c = symbol[0];
  } else if (length == 2 && IS_SURROGATE_PAIR(symbol[0], symbol[1])) {
    c = 0x10000 + ((static_cast<char32_t>(symbol[0]) - 0xD800) << 10) + (static_cast<char32_t>(symbol[1]) - 0xDC00);
  } else {
    return settings;
  }
  if (solver::UsableDecimalSeparator(c)) settings.decimal_separator = c;
  return settings;
}

solver::RegionalNumberSettings ReadUserNumberSettings() noexcept {
  // A settings change may have switched the user's locale itself; the
  // thread follows it before the symbol is read.
  SetThreadLocale(LOCALE_USER_DEFAULT);
  // Room for one character, or a surrogate pair, and the terminating zero:
  // a longer symbol fails with ERROR_INSUFFICIENT_BUFFER and gives '.'.
  // The wide call sees every character; the ANSI one would turn a symbol
  // outside the code page into '?'.
  wchar_t symbol[3] = {};
  const int count = GetLocaleInfoW(GetThreadLocale(), LOCALE_SDECIMAL, symbol, 3);
  if (count <= 1) return {};
  return NumberSettingsFromSymbol(symbol, count - 1);
}

}  // namespace platform::windows
