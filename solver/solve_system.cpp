#include "solver/solve_system.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "solver/internal/cramer.h"
#include "solver/internal/floating_point_scope.h"
#include "solver/internal/read_number.h"
#include "solver/internal/write_number.h"
#include "solver/extended.h"

namespace solver {
namespace {

constexpr std::string_view kAnswerHeading = "Ответ:";

// Steps 2 and 3 in one arithmetic: false for a rounding that overflows or
// a zero D (of either sign: 0/0 or a division by zero).
template <typename Arithmetic>
bool Quotients(const double (&dets)[4], double (&out)[3]) noexcept {
  if (IsZero(dets[0])) return false;
  for (int i = 0; i < 3; ++i) {
    out[i] = internal::Quotient<Arithmetic>(dets[i + 1], dets[0]);
    if (IsInfinite(out[i])) return false;
  }
  return true;
}

bool Unknowns(const double (&k)[kCoefficientCount], double (&out)[3]) noexcept {
  double dets[4];
  std::int64_t integers[kCoefficientCount];
  if (internal::SmallIntegers(k, integers)) {
    internal::SmallIntegerDeterminants(integers, dets);
    return Quotients<IntegerExtended>(dets, out);
  }
  FloatingPointScope scope;
  return internal::Determinants(k, dets) && Quotients<Extended>(dets, out);
}

// Steps 2 to 4, from the coefficients in field order.
SolveOutcome SolveFromCoefficients(const double (&k)[kCoefficientCount], const Utf8Char& separator) {
  double unknowns[3];
  if (!Unknowns(k, unknowns)) return DataError{};
  const double x = unknowns[0], y = unknowns[1], z = unknowns[2];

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
