// Reading a coefficient text as an Extended value.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "solver/extended.h"
#include "solver/regional_settings.h"

namespace solver {

// Raised when a text is not a number of the accepted form or its value
// exceeds the Extended range. what() is "'<text>' is not a valid floating
// point value" with the text unchanged.
class EConvertError : public std::runtime_error {
 public:
  explicit EConvertError(std::string_view text);
};

// The accepted form, character by character (text is UTF-8, one character is
// one code point):
//   blank* [+|-] digit* [separator digit*] [(E|e) [+|-] digit*] blank*
// with at least one digit or the separator in the mantissa. A blank is
// U+0020 only; any other character, tabs and non-breaking spaces included,
// rejects the text. The exponent field stops after the digit with which its
// value reaches 500, so a longer field leaves digits over and is rejected.
//
// The value is computed exactly as: accumulator = accumulator * 10 + digit
// over all mantissa digits (each operation rounded to Extended), then
// ScaleByPowerOfTen by the decimal exponent, then the sign. It is therefore
// not always the Extended value nearest to the decimal number. An overflow
// anywhere rejects, even where a later step would have given zero; underflow
// gives a subnormal or a zero with the text's sign.
//
// Returns nullopt on rejection. Never changes the floating-point environment.
std::optional<Extended> TryTextToNumber(std::string_view text, char32_t decimal_separator) noexcept;

// The same, raising EConvertError on rejection.
Extended TextToNumber(std::string_view text, const RegionalNumberSettings& settings);

}  // namespace solver
