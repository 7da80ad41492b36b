// Reading one coefficient text piece by piece, for texts too long to hold in
// memory: the reading is one pass from left to right, so it needs only where
// it stands in the syntax, the digit accumulator and the counts.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "solver/extended.h"
#include "solver/internal/read_number.h"
#include "solver/internal/utf8.h"

namespace solver {

// Fed the pieces of one text in order, gives exactly what the solve command
// gets from the whole text: the coefficient rounded to double, or nullopt
// for a rejected text or a rounding that overflows. The pieces may split the
// text anywhere, inside the separator's bytes too.
class CoefficientReader {
 public:
  explicit CoefficientReader(char32_t decimal_separator) noexcept : separator_(EncodeUtf8(decimal_separator)) {}

  void Feed(std::string_view piece) noexcept;
  // The text has ended. The reader is done with afterwards.
  std::optional<double> Finish() noexcept;

 private:
  enum class State : std::uint8_t {
    kLeadingBlanks,   // before the sign
    kInteger,         // after the sign: integer digits
    kSeparator,       // inside a separator of more than one byte
    kFraction,        // fraction digits
    kExponentSign,    // just after "E" or "e"
    kExponentDigits,  // exponent digits, the field still below 500
    kExponentFull,    // the field reached 500: only blanks may follow
    kTrailingBlanks,
    kRejected,
  };

  void AfterMantissa(char c) noexcept;
  void AddDigit(unsigned d) noexcept;

  Utf8Char separator_;
  State state_ = State::kLeadingBlanks;
  bool negative_ = false;
  bool mantissa_seen_ = false;  // a digit or the separator
  std::uint8_t separator_matched_ = 0;
  bool exponent_negative_ = false;
  std::int32_t exponent_ = 0;  // below 500 until the field is full, never above 4999
  std::int64_t fraction_digits_ = 0;
  // The digits as one integer while it is exact (below 2^64, as the rounded
  // steps give it too); from the first digit that would leave that range
  // on, the Extended accumulator with its rounded steps.
  bool exact_ = true;
  internal::ExactDigits digits_;
  Extended accumulator_ = 0;
};

}  // namespace solver
