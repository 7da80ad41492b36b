// Helpers of the solver's unit tests: access to the floating-point control
// settings and status flags of the machine (x87 and SSE, aarch64's FPCR, or
// the rounding mode), and exact-size buffers; the bit patterns and
// renderings shared with the other areas come from tests/support.
#pragma once

#include <cfenv>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/solver_values.h"
#include "support/values.h"

namespace solver_test {

// The shared renderings, under the names these tests have always used.
using test_support::BitsOf;
using test_support::DoubleFromBits;
using test_support::ExtendedBits;
using test_support::ExtendedBitsOf;
using test_support::Hex64;
using test_support::OutcomeText;
using test_support::Printable;

// A copy of the text in a heap block of exactly its size, so that a read past
// the end of the view is caught by the address sanitizer.
class ExactBuffer {
 public:
  explicit ExactBuffer(const std::string& text) : bytes_(text.begin(), text.end()) {}
  std::string_view view() const { return {bytes_.data(), bytes_.size()}; }

 private:
  std::vector<char> bytes_;
};

// The caller's floating-point control settings, as one word per machine.
#if defined(__x86_64__) || defined(__i386__)
// The x87 control word in the low half, the control bits of the SSE unit's
// MXCSR (its flags masked out) in the high half.
using ControlWord = std::uint32_t;

inline ControlWord ReadControlWord() {
  std::uint16_t word;
  std::uint32_t mxcsr;
  __asm__ volatile("fnstcw %0" : "=m"(word) : : "memory");
  __asm__ volatile("stmxcsr %0" : "=m"(mxcsr) : : "memory");
  return word | (mxcsr & 0xFFC0u) << 16;
}

inline void WriteControlWord(ControlWord combined) {
  const auto word = static_cast<std::uint16_t>(combined);
  std::uint32_t mxcsr;
  __asm__ volatile("stmxcsr %0" : "=m"(mxcsr) : : "memory");
  mxcsr = (mxcsr & 0x3Fu) | (combined >> 16);
  __asm__ volatile("fldcw %0" : : "m"(word) : "memory");
  __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr) : "memory");
}

// The default words of a Linux process: all exceptions masked, 64-bit
// precision, round to nearest; the same for the SSE unit.
inline constexpr ControlWord kDefaultMxcsr = 0x1F80u << 16;
inline constexpr ControlWord kDefaultControlWord = 0x037F | kDefaultMxcsr;

// Words a caller might have in force when it calls into the solver.
struct ControlWordCase {
  const char* name;
  ControlWord word;
};
inline constexpr ControlWordCase kForeignControlWords[] = {
    {"53-bit precision", 0x027F | kDefaultMxcsr},
    {"24-bit precision", 0x007F | kDefaultMxcsr},
    {"rounding toward zero", 0x0F7F | kDefaultMxcsr},
    {"rounding upward", 0x0B7F | kDefaultMxcsr},
    {"rounding downward", 0x077F | kDefaultMxcsr},
    // Overflow, division by zero and invalid operation unmasked: a conversion
    // that let one of them reach the unit would end the process with SIGFPE.
    {"overflow, zero-divide and invalid traps unmasked", 0x1332 | kDefaultMxcsr},
    {"SSE rounding toward zero", 0x037F | 0x7F80u << 16},
    {"SSE flush-to-zero and denormals-are-zero", 0x037F | 0x9FC0u << 16},
};
#elif defined(__aarch64__)
// FPCR: rounding mode, flush-to-zero, default NaN.
using ControlWord = std::uint64_t;

inline ControlWord ReadControlWord() {
  std::uint64_t word;
  __asm__ volatile("mrs %0, fpcr" : "=r"(word) : : "memory");
  return word;
}

inline void WriteControlWord(ControlWord word) { __asm__ volatile("msr fpcr, %0" : : "r"(word) : "memory"); }

inline constexpr ControlWord kDefaultControlWord = 0;

struct ControlWordCase {
  const char* name;
  ControlWord word;
};
inline constexpr ControlWordCase kForeignControlWords[] = {
    {"rounding upward", ControlWord{1} << 22},
    {"rounding downward", ControlWord{2} << 22},
    {"rounding toward zero", ControlWord{3} << 22},
    {"flush to zero", ControlWord{1} << 24},
    {"default NaN", ControlWord{1} << 25},
};
#else
// Elsewhere the rounding mode, through the standard interface.
using ControlWord = int;

inline ControlWord ReadControlWord() { return std::fegetround(); }
inline void WriteControlWord(ControlWord word) { std::fesetround(word); }

inline constexpr ControlWord kDefaultControlWord = FE_TONEAREST;

struct ControlWordCase {
  const char* name;
  ControlWord word;
};
inline constexpr ControlWordCase kForeignControlWords[] = {
    {"rounding upward", FE_UPWARD},
    {"rounding downward", FE_DOWNWARD},
    {"rounding toward zero", FE_TOWARDZERO},
};
#endif

// What a call left behind, seen from its caller.
template <class T>
struct Observed {
  T result;
  ControlWord control_word_in_force;  // as the unit reports it after loading
  ControlWord control_word_after;
  int flags_after;
};

// Runs call() with the given control word and no exception flag raised, then
// reads the control word and the flags before putting the caller's word back.
template <class Call>
auto ObserveUnderControlWord(ControlWord word, Call&& call) {
  const ControlWord before = ReadControlWord();
  std::feclearexcept(FE_ALL_EXCEPT);
  WriteControlWord(word);
  // Reserved bits may read back otherwise (bit 6 of the x87 word is always
  // 1), so the word is compared as read back.
  const ControlWord in_force = ReadControlWord();
  auto result = call();
  const ControlWord after = ReadControlWord();
  const int flags = std::fetestexcept(FE_ALL_EXCEPT);
  WriteControlWord(before);
  std::feclearexcept(FE_ALL_EXCEPT);
  return Observed<decltype(result)>{std::move(result), in_force, after, flags};
}

}  // namespace solver_test
