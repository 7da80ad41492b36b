/*
 * Turns a double into decimal digits or text through the inline integer-only writer, keeping no
 * state between calls.
 */
#include "solver/number_to_text.h"

#include "solver/internal/write_number.h"

namespace solver {

DecimalForm ToDecimalForm(double value) noexcept {
  return internal::detail::DecimalFormOfBits(value);
}

std::size_t WriteNumberText(double value, char32_t decimal_separator, char* out) noexcept {
  return internal::WriteNumber(value, EncodeUtf8(decimal_separator), out);
}

std::string NumberToText(double value, const RegionalNumberSettings& settings) {
  char buffer[kMaxNumberTextBytes];
  // The returned length sets the string's end, as no terminating zero is written: 0.5 with ','
  // gives the 3 bytes "0,5".
  return std::string(buffer, WriteNumberText(value, settings.decimal_separator, buffer));
}

}  // namespace solver
