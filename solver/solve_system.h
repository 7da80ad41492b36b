// The solve command: twelve coefficient texts in, the answer text or a data
// error out.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "solver/regional_settings.h"

namespace solver {

// Field order: a1, b1, c1, d1, a2, b2, c2, d2, a3, b3, c3, d3 (row by row,
// each row a, b, c, then the right-hand side d). Texts are UTF-8, unchanged
// from their fields, blanks included.
inline constexpr std::size_t kCoefficientCount = 12;
using CoefficientTexts = std::array<std::string_view, kCoefficientCount>;

// The single failure outcome; it carries no detail.
struct DataError {
  friend bool operator==(DataError, DataError) = default;
};

// What the user is shown for every DataError (with its trailing blank).
inline constexpr std::string_view kDataErrorText = "Ошибка данных!!!! ";

// "Ответ:" CR "x=" x CR "y=" y CR "z=" z: single carriage returns, no line
// feed, nothing after z.
using SolveOutcome = std::variant<std::string, DataError>;

// Cramer's rule: every coefficient is read as Extended and rounded to double;
// the determinants D, Dx, Dy, Dz are computed in Extended with a fixed
// grouping and each rounded to double; x = Dx / D, y = Dy / D, z = Dz / D are
// each divided in Extended and rounded again to double. DataError for a
// rejected text, a rounding to double that overflows, a zero D, or any other
// failure (including running out of memory). Never throws.
SolveOutcome SolveSystem(const CoefficientTexts& texts, const RegionalNumberSettings& settings) noexcept;

// The same command from coefficients already read and rounded to double
// (CoefficientReader), nullopt standing for a rejected text; the separator
// of the settings writes the answer.
using CoefficientValues = std::array<std::optional<double>, kCoefficientCount>;
SolveOutcome SolveSystem(const CoefficientValues& values, const RegionalNumberSettings& settings) noexcept;

}  // namespace solver
