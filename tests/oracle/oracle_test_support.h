// Helpers of the tests that compare the library with the reference: the
// sweep's counts and seed, and separators by name; the values' fields and
// renderings are the ones every area shares (tests/support).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mpfr_reference.h"
#include "support/solver_values.h"
#include "support/values.h"

namespace oracle_test {

using test_support::BitsOf;
using test_support::ExtendedOf;
using test_support::Hex;
using test_support::Printable;

inline std::string SeparatorName(char32_t separator) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(separator));
  return buffer;
}

// A count from the environment, or the default for this build.
inline std::uint64_t FromEnvironment(const char* name, std::uint64_t fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  return std::strtoull(value, nullptr, 0);
}

#ifdef ORACLE_LONG_SWEEP
inline constexpr bool kLongSweep = true;
#else
inline constexpr bool kLongSweep = false;
#endif

inline std::uint64_t Seed() { return FromEnvironment("ORACLE_SEED", 20240517); }

}  // namespace oracle_test
