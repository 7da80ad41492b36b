// Keeps the x87 unit in the state the arithmetic needs for the duration of a
// public entry point, and leaves the caller's floating-point state as it was.
#pragma once

#include <cstdint>

#include "solver/extended.h"

namespace solver {

#if SOLVER_SOFT_EXTENDED
// The integer implementation of Extended reads and changes no floating-point
// state at all, so there is nothing to keep or put back.
class FloatingPointScope {
 public:
  FloatingPointScope() noexcept {}
  FloatingPointScope(const FloatingPointScope&) = delete;
  FloatingPointScope& operator=(const FloatingPointScope&) = delete;
};
#else

// The arithmetic relies on the x87 control word's precision field being
// 64 bits and its rounding field being round-to-nearest; all exceptions stay
// masked because overflow is detected by testing values, never by traps.
// Linux starts every process with exactly this word (0x037F), so normally the
// scope only reads it. On exit the control word is put back and the status
// flags that the computation raised (inexact, overflow, ...) are removed, so
// that the caller finds its floating-point environment unchanged.
//
// Every asm statement clobbers "memory": the compilers do not model the
// floating-point environment, so nothing else forbids moving the loads,
// stores and calls of the guarded computation across the control- and
// status-word accesses. The arithmetic in registers depends on those loads
// and feeds those stores, so it stays between them too.
//
// Only the x87 unit is touched: the solver does no SSE arithmetic, since all
// of it is on Extended values (double operands are loaded and stored by x87
// instructions).
class FloatingPointScope {
 public:
  static constexpr std::uint16_t kRequiredControlWord = 0x037F;

  FloatingPointScope() noexcept {
    __asm__ volatile("fnstcw %0" : "=m"(saved_control_) : : "memory");
    // The status word straight into a register: no store and reload.
    __asm__ volatile("fnstsw %0" : "=a"(saved_status_) : : "memory");
    if (saved_control_ != kRequiredControlWord) {
      const std::uint16_t wanted = kRequiredControlWord;
      __asm__ volatile("fldcw %0" : : "m"(wanted) : "memory");
    }
  }

  ~FloatingPointScope() {
    // Exact computations raise nothing, and then the costly clearing (fnclex
    // is microcoded and waits for the unit) is skipped. fnclex drops every
    // exception flag; if the caller had flags of its own set (rare), they
    // are put back through the whole environment instead.
    std::uint16_t status;
    __asm__ volatile("fnstsw %0" : "=a"(status) : : "memory");
    if ((status & kExceptionFlags) != (saved_status_ & kExceptionFlags)) {
      if ((saved_status_ & kExceptionFlags) == 0) {
        __asm__ volatile("fnclex" : : : "memory");
      } else {
        RestoreStatusFlags();
      }
    }
    if (saved_control_ != kRequiredControlWord) {
      __asm__ volatile("fldcw %0" : : "m"(saved_control_) : "memory");
    }
  }

  FloatingPointScope(const FloatingPointScope&) = delete;
  FloatingPointScope& operator=(const FloatingPointScope&) = delete;

 private:
  static constexpr std::uint16_t kExceptionFlags = 0x003F;

  void RestoreStatusFlags() noexcept {
    // fnstenv writes 28 bytes: control word, status word, tag word, ...
    struct alignas(4) {
      std::uint16_t control, pad0, status, pad1;
      std::uint32_t rest[5];
    } env;
    __asm__ volatile("fnstenv %0" : "=m"(env) : : "memory");
    // Remove the summary and stack-fault bits too, keep the condition codes.
    env.status = static_cast<std::uint16_t>((env.status & ~0x00FF) | (saved_status_ & 0x00FF));
    __asm__ volatile("fldenv %0" : : "m"(env) : "memory");
  }

  std::uint16_t saved_control_;
  std::uint16_t saved_status_;
};

#endif

}  // namespace solver
