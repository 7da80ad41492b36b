// Writing a number. All of it is integer arithmetic (the scaling through
// soft_extended.h), so it raises no floating-point flag and depends on no
// floating-point setting; inline so that the solve command's three calls
// cost no more than the work.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "solver/extended.h"
#include "solver/number_to_text.h"
#include "solver/internal/integer_power_of_ten.h"
#include "solver/internal/utf8.h"

namespace solver {


namespace internal::detail {

constexpr std::uint64_t kTenTo14 = 100000000000000u;
constexpr std::uint64_t kTenTo15 = 1000000000000000u;
constexpr std::uint64_t kTenTo17 = 100000000000000000u;
constexpr std::uint64_t kTenTo18 = 1000000000000000000u;

// N: S rounded to an integer, to nearest with ties to even.
// Precondition: 1 <= S < 2^64, so the exponent is between -63 and 0.
inline std::uint64_t RoundToInteger(soft::Unpacked s) noexcept {
  const int drop = -s.exponent;
  if (drop == 0) return s.significand;
  std::uint64_t n = s.significand >> drop;
  const std::uint64_t rest = s.significand & ((std::uint64_t{1} << drop) - 1);
  const std::uint64_t half = std::uint64_t{1} << (drop - 1);
  if (rest > half || (rest == half && (n & 1) != 0)) ++n;
  return n;
}

// Base-2 exponent b with 2^b <= |value| < 2^(b+1), for finite nonzero value.
inline int BinaryExponent(std::uint64_t bits) noexcept {
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (biased != 0) return biased - 1023;
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  return -1074 + (63 - std::countl_zero(fraction));  // subnormal: fraction * 2^-1074
}

// Writes the count lowest decimal digits of value, most significant first.
inline void PutDigits(std::uint32_t value, char* out, int count) noexcept {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  int i = count;
  while (i >= 2) {
    const std::uint32_t pair = value % 100;
    value /= 100;
    i -= 2;
    out[i] = kPairs[2 * pair];
    out[i + 1] = kPairs[2 * pair + 1];
  }
  if (i == 1) out[0] = static_cast<char>('0' + value % 10);
}

// Integer work on the bits of value only: no floating-point operation, so
// it needs no floating-point scope and raises no flag.
inline DecimalForm DecimalFormOfBits(double value) noexcept {
  DecimalForm form;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const bool sign = (bits >> 63) != 0;
  const std::uint64_t magnitude_bits = bits & ~(std::uint64_t{1} << 63);

  if (magnitude_bits == 0) return form;  // both zeros: no digits, exponent 0, not negative
  if ((magnitude_bits >> 52) == 0x7FF) {
    if ((magnitude_bits & ((std::uint64_t{1} << 52) - 1)) != 0) {
      form.kind = DecimalForm::Kind::kNotANumber;
    } else {
      form.kind = DecimalForm::Kind::kInfinite;
      form.negative = sign;
    }
    return form;
  }

  // 19728 / 65536 is just below log10(2), so the estimate is the decimal
  // exponent or one less, and at most one correction step follows (checked
  // for every binary exponent by a test). The shift floors: C++20 defines >>
  // on negative values as arithmetic.
  int e = ((BinaryExponent(magnitude_bits) * 19728) >> 16) + 1;
  const soft::Unpacked magnitude = soft::FromDoubleMagnitude(magnitude_bits);

  std::uint64_t n;
  for (;;) {
    // 18 - e lies between -292 and 342, inside the integer path's range.
    n = RoundToInteger(soft::ScaleByPowerOfTen(magnitude, 18 - e));
    if (n >= kTenTo18) {
      // N / 10 rounded to nearest, ties to even.
      const std::uint64_t remainder = n % 10;
      n /= 10;
      if (remainder > 5 || (remainder == 5 && (n & 1) != 0)) ++n;
      ++e;
      // Just below a power of ten the rounding can carry N to 10^18; that is
      // 10^17 with the exponent one higher, which keeps 18 digits and the
      // value's true decimal exponent.
      if (n == kTenTo18) {
        n = kTenTo17;
        ++e;
      }
      break;
    }
    if (n < kTenTo17) {
      --e;
      continue;
    }
    break;
  }

  // Round N (not the exact value) to 15 digits, halves away from zero.
  std::uint64_t head = n / 1000;
  const unsigned d16 = static_cast<unsigned>((n / 100) % 10);
  if (d16 >= 5) {
    ++head;
    if (head == kTenTo15) {
      head = kTenTo14;
      ++e;
    }
  }

  // 15 digits as 7 + 8, each half in 32-bit arithmetic two digits at a
  // time, so that the two dependency chains are short and run side by side.
  char digits[15];
  PutDigits(static_cast<std::uint32_t>(head / 100000000u), digits, 7);
  PutDigits(static_cast<std::uint32_t>(head % 100000000u), digits + 7, 8);
  int count = 15;
  while (digits[count - 1] == '0') --count;  // d1 is nonzero, so this stops

  form.negative = sign;
  form.exponent = static_cast<std::int16_t>(e);
  form.digit_count = static_cast<std::uint8_t>(count);
  std::memcpy(form.digits, digits, sizeof digits);
  return form;
}

// A plain loop: the pieces are a few bytes long, shorter than the call to
// memcpy that a variable length would cost.
inline char* Put(char* out, std::string_view s) noexcept {
  for (const char c : s) *out++ = c;
  return out;
}

inline char* PutZeros(char* out, int count) noexcept {
  for (; count > 0; --count) *out++ = '0';
  return out;
}

}  // namespace internal::detail

namespace internal {

inline std::size_t WriteNumber(double value, const Utf8Char& separator, char* const out) noexcept {
  const DecimalForm form = detail::DecimalFormOfBits(value);
  char* p = out;
  if (form.kind == DecimalForm::Kind::kNotANumber) return static_cast<std::size_t>(detail::Put(p, "NAN") - out);
  if (form.negative) *p++ = '-';
  if (form.kind == DecimalForm::Kind::kInfinite) return static_cast<std::size_t>(detail::Put(p, "INF") - out);
  if (form.digit_count == 0) return static_cast<std::size_t>(detail::Put(p, "0") - out);

  const int k = form.digit_count;
  const int e = form.exponent;
  const std::string_view digits(form.digits, static_cast<std::size_t>(k));
  if (e > 15 || e < -3) {
    // Scientific: d1[.d2...dk]E[-]|E-1|
    *p++ = digits[0];
    if (k > 1) {
      p = detail::Put(p, separator.view());
      p = detail::Put(p, digits.substr(1));
    }
    *p++ = 'E';
    int exponent = e - 1;
    if (exponent < 0) {
      *p++ = '-';
      exponent = -exponent;
    }
    char reversed[4];
    int length = 0;
    do {
      reversed[length++] = static_cast<char>('0' + exponent % 10);
      exponent /= 10;
    } while (exponent != 0);
    while (length > 0) *p++ = reversed[--length];
  } else if (e >= 1) {
    // Fixed: E integer digits, padded with zeros, then any remaining digits.
    if (k <= e) {
      p = detail::Put(p, digits);
      p = detail::PutZeros(p, e - k);
    } else {
      p = detail::Put(p, digits.substr(0, static_cast<std::size_t>(e)));
      p = detail::Put(p, separator.view());
      p = detail::Put(p, digits.substr(static_cast<std::size_t>(e)));
    }
  } else {
    // Fixed below one: 0.[-E zeros]d1...dk
    *p++ = '0';
    p = detail::Put(p, separator.view());
    p = detail::PutZeros(p, -e);
    p = detail::Put(p, digits);
  }
  return static_cast<std::size_t>(p - out);
}

}  // namespace internal

}  // namespace solver
