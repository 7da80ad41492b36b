/*
 * Reads a decimal number from pieces of text with a state machine that takes one character at a
 * time. Feed keeps all progress in members, so a piece may end anywhere, and the pieces must come
 * in text order. Digits gather in a single integer, or in a rounded Extended value once they
 * outgrow it, while the fraction digits and the exponent field are counted apart. Finish joins
 * these into one power of ten and rounds to double.
 */
#include "solver/coefficient_reader.h"

#include "solver/internal/floating_point_scope.h"
#include "solver/internal/power_of_ten.h"
#include "solver/internal/read_number.h"

namespace solver {

void CoefficientReader::AddDigit(unsigned d) noexcept {
  mantissa_seen_ = true;
  if (exact_) {
    // A refused digit is not lost: the accumulator takes over the digits so far, and the steps
    // below append this one.
    if (digits_.Add(d)) return;
    exact_ = false;
    accumulator_ = static_cast<Extended>(digits_.value());  // exact: below 2^64
  }
  accumulator_ = accumulator_ * 10;
  accumulator_ = accumulator_ + static_cast<Extended>(d);
}

// The character after the mantissa's digits and separator, in the order in
// which the whole-text reading tries them.
void CoefficientReader::AfterMantissa(char c) noexcept {
  // The separator alone counts as a mantissa, so "." reads as zero, while "+" or "e5" is rejected.
  if (!mantissa_seen_) {
    state_ = State::kRejected;
  } else if (c == 'E' || c == 'e') {
    state_ = State::kExponentSign;
  } else if (c == ' ') {
    state_ = State::kTrailingBlanks;
  } else {
    state_ = State::kRejected;
  }
}

void CoefficientReader::Feed(std::string_view piece) noexcept {
  // The digits beyond 2^64 are Extended operations.
  FloatingPointScope scope;
  for (const char c : piece) {
    const bool digit = internal::IsDigit(c);
    switch (state_) {
      case State::kLeadingBlanks:
        if (c == ' ') break;
        // Anything but a sign falls through, so the same character is also read as the first of
        // the mantissa.
        state_ = State::kInteger;
        if (c == '+' || c == '-') {
          negative_ = c == '-';
          break;
        }
        [[fallthrough]];
      case State::kInteger:
        if (digit) {
          AddDigit(static_cast<unsigned>(c - '0'));
        } else if (c == separator_.bytes[0]) {
          mantissa_seen_ = true;
          separator_matched_ = 1;
          state_ = separator_.size == 1 ? State::kFraction : State::kSeparator;
        } else {
          AfterMantissa(c);
        }
        break;
      case State::kSeparator:
        // A lead byte that begins no separator is left over: rejected.
        if (c != separator_.bytes[separator_matched_]) {
          state_ = State::kRejected;
        } else if (++separator_matched_ == separator_.size) {
          state_ = State::kFraction;
        }
        break;
      case State::kFraction:
        if (digit) {
          AddDigit(static_cast<unsigned>(c - '0'));
          ++fraction_digits_;
        } else {
          AfterMantissa(c);
        }
        break;
      case State::kExponentSign:
        state_ = State::kExponentDigits;
        if (c == '+' || c == '-') {
          exponent_negative_ = c == '-';
          break;
        }
        [[fallthrough]];
      case State::kExponentDigits:
        if (digit) {
          exponent_ = exponent_ * 10 + (c - '0');
          // The test follows the append: 499 and then 9 gives 4999 and stops there, so the field
          // cannot overflow. Leading zeros do not count towards the limit.
          if (exponent_ >= 500) state_ = State::kExponentFull;
        } else {
          state_ = c == ' ' ? State::kTrailingBlanks : State::kRejected;
        }
        break;
      case State::kExponentFull:
      case State::kTrailingBlanks:
        state_ = c == ' ' ? State::kTrailingBlanks : State::kRejected;
        break;
      case State::kRejected:
        return;
    }
  }
}

std::optional<double> CoefficientReader::Finish() noexcept {
  switch (state_) {
    case State::kLeadingBlanks:
    case State::kSeparator:
    case State::kRejected:
      return std::nullopt;
    case State::kInteger:
      // A sign with nothing after it ends here. An "E" without digits is accepted with exponent 0.
      if (!mantissa_seen_) return std::nullopt;
      break;
    default:
      break;
  }
  // "12.5e3" has digits 125 and one fraction digit: 3 - 1 = 2, so 125 * 10^2.
  std::int64_t decimal_exponent = (exponent_negative_ ? -exponent_ : exponent_) - fraction_digits_;
  // Clamped before the narrowing to 32 bits, since a long fraction can make the 64-bit count
  // exceed that range.
  if (decimal_exponent < -kScaleSaturation) decimal_exponent = -kScaleSaturation;  // the same zero
  const auto e = static_cast<std::int32_t>(decimal_exponent);
  if (internal::OnIntegerPath(exact_, digits_.value(), e)) {
    return internal::RoundIntegerPath(internal::IntegerPathMagnitude(digits_.value(), e, 0), negative_);
  }
  FloatingPointScope scope;
  const Extended mantissa = exact_ ? static_cast<Extended>(digits_.value()) : accumulator_;
  return internal::RoundExtendedPath(internal::ExtendedPathValue(mantissa, e, negative_));
}

}  // namespace solver
