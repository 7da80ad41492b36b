// Values as the tests compare and show them, shared by every area: an
// 80-bit extended value taken apart into its fields, the bits of a double,
// and texts made readable for a failure message. Nothing here depends on
// the solver, so that the independent reference can use it too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

namespace test_support {

// An 80-bit extended value's fields, the way it is laid out in memory:
// sign, 15-bit biased exponent (0 for zero and subnormals, 0x7FFF for
// infinity and NaN), 64-bit significand with its explicit leading bit.
struct ExtendedBits {
  bool negative = false;
  std::uint16_t biased_exponent = 0;
  std::uint64_t significand = 0;
  friend bool operator==(const ExtendedBits&, const ExtendedBits&) = default;
};

// From the significand and the 16-bit word of sign and exponent, as the
// machine stores them: ExtendedBitsOf(0x8000000000000000, 0x3FFF) is 1.
constexpr ExtendedBits ExtendedBitsOf(std::uint64_t significand, std::uint16_t sign_exponent) {
  return {(sign_exponent & 0x8000) != 0, static_cast<std::uint16_t>(sign_exponent & 0x7FFF), significand};
}

// "+3FFF:8000000000000000" for 1, "-..." for negative values.
inline std::string ToString(const ExtendedBits& bits) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string s = bits.negative ? "-" : "+";
  for (int shift = 12; shift >= 0; shift -= 4) s += kHex[(bits.biased_exponent >> shift) & 0xF];
  s += ':';
  for (int shift = 60; shift >= 0; shift -= 4) s += kHex[(bits.significand >> shift) & 0xF];
  return s;
}

inline std::ostream& operator<<(std::ostream& os, const ExtendedBits& bits) { return os << ToString(bits); }

inline std::uint64_t BitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

inline double DoubleFromBits(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline std::string Hex64(std::uint64_t bits) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(bits));
  return text;
}

// A double by its bits, which say exactly which value it is.
inline std::string Hex(double value) { return Hex64(BitsOf(value)); }

// A text as a C string literal would show it, quotes included: printable
// ASCII as is, every other byte as \xNN (so that blanks, tabs, separators
// and broken UTF-8 are visible); a long text shortened, with its length.
inline std::string Printable(std::string_view text) {
  constexpr std::size_t kShown = 48;
  std::string out = "\"";
  const std::size_t shown = text.size() > kShown + 16 ? kShown : text.size();
  for (std::size_t i = 0; i < shown; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      out += static_cast<char>(byte);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
      out += escaped;
    }
  }
  out += '"';
  if (shown < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

}  // namespace test_support
