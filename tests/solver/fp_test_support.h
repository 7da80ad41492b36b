// Helpers shared by the solver's unit tests: exact bit patterns of Extended
// and double values, and access to the x87 control word and status flags.
#pragma once

#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "solver/extended.h"

namespace solver_test {

// The 80-bit value's fields: the significand (explicit leading bit), and the
// sign and biased exponent.
struct ExtendedBits {
  std::uint64_t significand;
  std::uint16_t sign_exponent;
  friend bool operator==(const ExtendedBits&, const ExtendedBits&) = default;
};

inline ExtendedBits BitsOf(solver::Extended value) {
  const solver::soft::Fields f = solver::FieldsOf(value);
  return {f.significand, f.sign_exponent};
}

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

inline std::ostream& operator<<(std::ostream& os, const ExtendedBits& bits) {
  char text[40];
  std::snprintf(text, sizeof text, "{0x%016llX, 0x%04X}", static_cast<unsigned long long>(bits.significand),
                static_cast<unsigned>(bits.sign_exponent));
  return os << text;
}

inline std::string Hex64(std::uint64_t bits) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(bits));
  return text;
}

// The text for a failure message: bytes outside printable ASCII as \xNN, and
// long texts shortened.
inline std::string Printable(std::string_view text) {
  std::string out;
  const std::size_t shown = text.size() > 48 ? 40 : text.size();
  for (std::size_t i = 0; i < shown; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += static_cast<char>(byte);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
      out += escaped;
    }
  }
  if (shown < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

// A copy of the text in a heap block of exactly its size, so that a read past
// the end of the view is caught by the address sanitizer.
class ExactBuffer {
 public:
  explicit ExactBuffer(const std::string& text) : bytes_(text.begin(), text.end()) {}
  std::string_view view() const { return {bytes_.data(), bytes_.size()}; }

 private:
  std::vector<char> bytes_;
};

inline std::uint16_t ReadControlWord() {
  std::uint16_t word;
  __asm__ volatile("fnstcw %0" : "=m"(word) : : "memory");
  return word;
}

inline void WriteControlWord(std::uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word) : "memory"); }

// The default word of a Linux process: all exceptions masked, 64-bit
// precision, round to nearest.
inline constexpr std::uint16_t kDefaultControlWord = 0x037F;

// Words a caller might have in force when it calls into the solver.
struct ControlWordCase {
  const char* name;
  std::uint16_t word;
};
inline constexpr ControlWordCase kForeignControlWords[] = {
    {"53-bit precision", 0x027F},
    {"24-bit precision", 0x007F},
    {"rounding toward zero", 0x0F7F},
    {"rounding upward", 0x0B7F},
    {"rounding downward", 0x077F},
    // Overflow, division by zero and invalid operation unmasked: a conversion
    // that let one of them reach the unit would end the process with SIGFPE.
    {"overflow, zero-divide and invalid traps unmasked", 0x1332},
};

// What a call left behind, seen from its caller.
template <class T>
struct Observed {
  T result;
  std::uint16_t control_word_in_force;  // as the unit reports it after loading
  std::uint16_t control_word_after;
  int flags_after;
};

// Runs call() with the given control word and no exception flag raised, then
// reads the control word and the flags before putting the caller's word back.
template <class Call>
auto ObserveUnderControlWord(std::uint16_t word, Call&& call) {
  const std::uint16_t before = ReadControlWord();
  std::feclearexcept(FE_ALL_EXCEPT);
  WriteControlWord(word);
  // Reserved bit 6 always reads as 1, so the word is compared as read back.
  const std::uint16_t in_force = ReadControlWord();
  auto result = call();
  const std::uint16_t after = ReadControlWord();
  const int flags = std::fetestexcept(FE_ALL_EXCEPT);
  WriteControlWord(before);
  std::feclearexcept(FE_ALL_EXCEPT);
  return Observed<decltype(result)>{std::move(result), in_force, after, flags};
}

}  // namespace solver_test
