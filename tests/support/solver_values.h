// The solver's own values in the tests' terms: its Extended taken apart
// into fields (with no arithmetic on them) and put together again, and a
// solve's outcome as a failure message shows it.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "solver/extended.h"
#include "solver/solve_system.h"
#include "support/values.h"

namespace test_support {

inline ExtendedBits BitsOf(solver::Extended value) {
  const solver::soft::Fields f = solver::FieldsOf(value);
  return ExtendedBitsOf(f.significand, static_cast<std::uint16_t>(f.sign_exponent));
}

inline solver::Extended ExtendedOf(const ExtendedBits& bits) {
  const auto sign_exponent = static_cast<std::uint16_t>((bits.negative ? 0x8000 : 0) | bits.biased_exponent);
  return solver::ExtendedFromFields({bits.significand, sign_exponent});
}

// "DataError", or the answer in quotes with its line breaks shown as |
// (the answer's Cyrillic stays readable).
inline std::string OutcomeText(const solver::SolveOutcome& outcome) {
  if (std::holds_alternative<solver::DataError>(outcome)) return "DataError";
  std::string text = std::get<std::string>(outcome);
  for (char& c : text) {
    if (c == '\r') c = '|';
  }
  return "\"" + text + "\"";
}

}  // namespace test_support
