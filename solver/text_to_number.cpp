/*
 * Parses a text once and then computes its Extended value by one of three paths, chosen from the
 * shape of the parsed number. TryTextToNumber does the work and reports a rejection as nullopt;
 * TextToNumber calls it and turns that nullopt into an EConvertError quoting the text. The two
 * integer paths return before the floating-point scope is opened, so only the last path computes
 * inside it.
 */
#include "solver/text_to_number.h"

#include <string>

#include "solver/internal/floating_point_scope.h"
#include "solver/internal/read_number.h"

namespace solver {

namespace {

std::string ConversionMessage(std::string_view text) {
  constexpr std::string_view kTail = "' is not a valid floating point value";
  std::string message;
  // The 1 is for the opening quote; the closing one is the first character of kTail.
  message.reserve(1 + text.size() + kTail.size());
  message += '\'';
  message += text;
  message += kTail;
  return message;
}

}  // namespace

EConvertError::EConvertError(std::string_view text) : std::runtime_error(ConversionMessage(text)) {}

std::optional<Extended> TryTextToNumber(std::string_view text, char32_t decimal_separator) noexcept {
  internal::ParsedNumber number;
  if (!internal::Parse(text, EncodeUtf8(decimal_separator), &number)) return std::nullopt;
  // The integer path raises no floating-point flag and needs no scope.
  const std::int32_t e = number.decimal_exponent;
  if (number.IntegerPath()) {
    return soft::ToExtended(internal::IntegerPathMagnitude(number.small, e, number.fraction_zeros), number.negative);
  }
  if (number.LongIntegerPath()) {
    return soft::ToExtended(internal::LongIntegerPathMagnitude(number.small, number.rest, number.rest_digits, e),
                            number.negative);
  }
  FloatingPointScope scope;
  return internal::ExtendedPathValue(number);
}

Extended TextToNumber(std::string_view text, const RegionalNumberSettings& settings) {
  const std::optional<Extended> value = TryTextToNumber(text, settings.decimal_separator);
  if (!value) throw EConvertError(text);
  return *value;
}

}  // namespace solver
