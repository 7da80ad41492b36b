// Helpers shared by the tests that compare the library with the reference:
// the library's Extended values taken apart into bit fields (with no
// arithmetic on them), and readable renderings for failures.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "mpfr_reference.h"
#include "solver/extended.h"

namespace oracle_test {

inline oracle::ExtendedBits BitsOf(solver::Extended value) {
  const solver::soft::Fields f = solver::FieldsOf(value);
  oracle::ExtendedBits bits;
  bits.significand = f.significand;
  bits.negative = (f.sign_exponent & 0x8000) != 0;
  bits.biased_exponent = static_cast<std::uint16_t>(f.sign_exponent & 0x7FFF);
  return bits;
}

inline solver::Extended ExtendedOf(const oracle::ExtendedBits& bits) {
  const auto sign_and_exponent = static_cast<std::uint16_t>((bits.negative ? 0x8000 : 0) | bits.biased_exponent);
  return solver::ExtendedFromFields({bits.significand, sign_and_exponent});
}

inline std::string Hex(double d) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%016llX", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(d)));
  return buffer;
}

// A text as a C string literal would show it: printable ASCII as is,
// everything else as \xNN, so that blanks, tabs and separators are visible.
inline std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      out += ch;
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
      out += buffer;
    }
  }
  if (out.size() > 200) out = out.substr(0, 120) + "...(" + std::to_string(text.size()) + " bytes)";
  return out + "\"";
}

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
