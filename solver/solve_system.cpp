#include "solver/solve_system.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "solver/internal/cramer.h"
#include "solver/internal/read_number.h"
#include "solver/internal/write_number.h"
#include "solver/extended.h"

namespace solver {
namespace {

constexpr std::string_view kAnswerHeading = "Ответ:";

// Steps 2 to 4, from the coefficients in field order.
SolveOutcome SolveFromCoefficients(const double (&k)[kCoefficientCount], const Utf8Char& separator) {
  // Step 2.
  double dets[4];
  if (!internal::Determinants(k, dets)) return DataError{};
  const double det = dets[0], det_x = dets[1], det_y = dets[2], det_z = dets[3];

  // Step 3: a zero D (of either sign) is 0/0 or a division by zero.
  if (IsZero(det)) return DataError{};
  const double x = internal::Quotient(det_x, det);
  if (IsInfinite(x)) return DataError{};
  const double y = internal::Quotient(det_y, det);
  if (IsInfinite(y)) return DataError{};
  const double z = internal::Quotient(det_z, det);
  if (IsInfinite(z)) return DataError{};

  // Step 4: the answer text, built in place and copied into the result once.
  char buffer[kAnswerHeading.size() + 3 * (3 + kMaxNumberTextBytes)];
  char* p = buffer;
  std::memcpy(p, kAnswerHeading.data(), kAnswerHeading.size());
  p += kAnswerHeading.size();
  for (const auto& [name, value] : {std::pair{'x', x}, std::pair{'y', y}, std::pair{'z', z}}) {
    *p++ = '\r';
    *p++ = name;
    *p++ = '=';
    p += internal::WriteNumber(value, separator, p);
  }
  return std::string(buffer, static_cast<std::size_t>(p - buffer));
}

}  // namespace

SolveOutcome SolveSystem(const CoefficientTexts& texts, const RegionalNumberSettings& settings) noexcept {
  try {
    const Utf8Char separator = EncodeUtf8(settings.decimal_separator);

    // Step 1: every text is read and rounded to double in field order; the
    // first failure ends the command, later texts are not read.
    double k[kCoefficientCount];
    for (std::size_t i = 0; i < kCoefficientCount; ++i) {
      const std::optional<double> coefficient = internal::ReadCoefficient(texts[i], separator);
      if (!coefficient) return DataError{};
      k[i] = *coefficient;
    }
    return SolveFromCoefficients(k, separator);
  } catch (...) {
    // Running out of memory for the answer is a data error like any other.
    return DataError{};
  }
}

SolveOutcome SolveSystem(const CoefficientValues& values, const RegionalNumberSettings& settings) noexcept {
  try {
    double k[kCoefficientCount];
    for (std::size_t i = 0; i < kCoefficientCount; ++i) {
      if (!values[i]) return DataError{};
      k[i] = *values[i];
    }
    return SolveFromCoefficients(k, EncodeUtf8(settings.decimal_separator));
  } catch (...) {
    return DataError{};
  }
}

}  // namespace solver
