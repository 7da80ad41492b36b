// The x87 control word a Windows program starts with.
#pragma once

#include <cstdint>

namespace platform::windows {

// MinGW-w64's start-up code leaves the word as fninit sets it (64-bit
// precision, round to nearest, every exception masked), but a program
// started by a host that loads it differently (or a DLL that changes the
// word when it is loaded) may find 53-bit precision instead, which is
// Microsoft's own default. The solver's floating-point scope sets the word
// it needs around every computation whatever it finds; this puts the
// program's own word right once at start-up, so that nothing else in the
// process computes with a shortened precision either.
inline std::uint16_t X87ControlWord() noexcept {
  std::uint16_t word;
  __asm__ volatile("fnstcw %0" : "=m"(word) : : "memory");
  return word;
}

inline constexpr std::uint16_t kPrecisionField = 0x0300;  // 11: 64-bit significand

// True when the word was already right.
inline bool EnsureExtendedPrecision() noexcept {
  const std::uint16_t word = X87ControlWord();
  if ((word & kPrecisionField) == kPrecisionField) return true;
  const std::uint16_t wanted = static_cast<std::uint16_t>(word | kPrecisionField);
  __asm__ volatile("fldcw %0" : : "m"(wanted) : "memory");
  return false;
}

}  // namespace platform::windows
