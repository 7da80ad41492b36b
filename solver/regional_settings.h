// The one regional setting the number conversions follow: the decimal
// separator of the user's numeric locale. The library keeps no settings of
// its own; every conversion is given them by its caller, and the programs
// read them from the system (see form/settings_sources.h).
#pragma once

namespace solver {

struct RegionalNumberSettings {
  // One Unicode code point. '.' when the locale gives none, or gives more
  // than one character.
  char32_t decimal_separator = U'.';
};

// A decimal separator must not be a character that already has a meaning in
// a number: with "e" the value 1.5 would be written "1e5" and read back as
// 100000. A digit, "+", "-", "E", "e" or the blank (possible only in a
// hand-made locale) is treated like a symbol that does not fit: the
// separator is "." instead. So are the empty symbol (NUL), and any other
// control character, which could never be typed into a field.
constexpr bool UsableDecimalSeparator(char32_t c) noexcept {
  return c > U' ' && c != 0x7F && !(c >= U'0' && c <= U'9') && c != U'+' && c != U'-' && c != U'e' && c != U'E';
}

}  // namespace solver
