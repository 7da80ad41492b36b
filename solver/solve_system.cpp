#include "solver/solve_system.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>

#include "solver/internal/read_number.h"
#include "solver/internal/write_number.h"
#include "solver/extended.h"
#include "solver/internal/floating_point_scope.h"

namespace solver {
namespace {

// The coefficients of one column, widened once (exactly) for all four
// determinants.
struct Column {
  Extended row1, row2, row3;  // the value of this column in equations 1, 2, 3
};

// Rounding point: where an Extended value becomes a stored double. The
// rounding overflows to infinity when the magnitude is at least
// 2^1024 - 2^970, which the callers report; smaller values round gradually
// to subnormals or zero. (A plain double, not an optional: where these
// functions are not inlined, GCC returns an optional<double> through a
// byte store and a wider load of the same memory, which stalls each call.)
double RoundToDouble(Extended value) noexcept { return static_cast<double>(value); }

// How the determinant holds its nine operands. The x87 unit loads each
// once into its registers (a load of the 10-byte format is slow); the
// integer arithmetic, whose values do not fit in the registers anyway,
// reads each where it is used instead of first copying all nine to the
// stack. Either way the values and the operations are the same.
using Operand = std::conditional_t<kSoftwareExtended, const Extended&, const Extended>;

// det(P, Q, R), the determinant of the matrix with columns P, Q, R, in
// exactly this grouping; every line is one Extended operation. Another
// grouping or order of summation changes the last bits of the answer.
// Infinite when the rounding to double overflows.
double Determinant(const Column& p, const Column& q, const Column& r) noexcept {
  Operand p1 = p.row1, p2 = p.row2, p3 = p.row3;
  Operand q1 = q.row1, q2 = q.row2, q3 = q.row3;
  Operand r1 = r.row1, r2 = r.row2, r3 = r.row3;

  Extended s1 = p1 * q2;
  s1 = s1 * r3;
  Extended s2 = q1 * r2;
  s2 = s2 * p3;
  Extended s3 = p2 * q3;
  s3 = s3 * r1;
  Extended s = s1 + s2;
  s = s + s3;

  Extended t1 = p3 * q2;
  t1 = t1 * r1;
  Extended t2 = p2 * q1;
  t2 = t2 * r3;
  Extended t3 = q3 * r2;
  t3 = t3 * p1;
  Extended t = t1 + t2;
  t = t + t3;

  const Extended det = s - t;
  return RoundToDouble(det);
}

// The quotient is rounded twice, to 64 bits by the division and then to 53
// bits at the rounding point; that double rounding is part of the result.
// Precondition: denominator is not zero. Infinite when the rounding to
// double overflows.
double Quotient(double numerator, double denominator) noexcept {
  const Extended q = static_cast<Extended>(numerator) / static_cast<Extended>(denominator);
  return RoundToDouble(q);
}

constexpr std::string_view kAnswerHeading = "Ответ:";

// Steps 2 to 4, from the coefficients in field order.
// Precondition: a FloatingPointScope is active.
SolveOutcome SolveFromCoefficients(const double (&k)[kCoefficientCount], const Utf8Char& separator) {
  // Widening a double is exact.
  const Column a{Extended(k[0]), Extended(k[4]), Extended(k[8])};
  const Column b{Extended(k[1]), Extended(k[5]), Extended(k[9])};
  const Column c{Extended(k[2]), Extended(k[6]), Extended(k[10])};
  const Column d{Extended(k[3]), Extended(k[7]), Extended(k[11])};

  // Step 2: D, Dx, Dy, Dz in this order, each rounded to double at once.
  const double det = Determinant(a, b, c);
  if (IsInfinite(det)) return DataError{};
  const double det_x = Determinant(d, b, c);
  if (IsInfinite(det_x)) return DataError{};
  const double det_y = Determinant(a, d, c);
  if (IsInfinite(det_y)) return DataError{};
  const double det_z = Determinant(a, b, d);
  if (IsInfinite(det_z)) return DataError{};

  // Step 3: a zero D (of either sign) is 0/0 or a division by zero.
  if (IsZero(det)) return DataError{};
  const double x = Quotient(det_x, det);
  if (IsInfinite(x)) return DataError{};
  const double y = Quotient(det_y, det);
  if (IsInfinite(y)) return DataError{};
  const double z = Quotient(det_z, det);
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
    FloatingPointScope scope;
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
    FloatingPointScope scope;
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
