// Writing a number. All of it is integer arithmetic (the scaling through
// integer_power_of_ten.h), so it raises no floating-point flag and depends on no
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

// The eight decimal digits of v < 10^8, most significant first, as the
// bytes of a word in memory order (the first digit at the lowest address),
// each byte 0 ... 9. Two groups of four digits in the two 32-bit lanes, two
// pairs in each lane's 16-bit halves, one digit in each byte: every step
// divides all lanes at once by a multiplication and a shift that give the
// exact quotient for the lanes' range (x * 5243 >> 19 is x / 100 for
// x < 10^4, x * 103 >> 10 is x / 10 for x < 100), and no lane's product
// reaches the next lane.
inline std::uint64_t EightDigits(std::uint32_t v) noexcept {
  std::uint64_t x = (v / 10000) | (std::uint64_t{v % 10000} << 32);
  const std::uint64_t hundreds = ((x * 5243) >> 19) & 0x0000007F0000007F;
  x = hundreds | ((x - hundreds * 100) << 16);
  const std::uint64_t tens = ((x * 103) >> 10) & 0x000F000F000F000F;
  x = tens | ((x - tens * 10) << 8);
  if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
  return x;
}

// A nonzero finite value's 15 significant digits and where the point goes:
// 0.d1...d15 * 10^exponent, of which the first count digits are written
// (the rest are zeros).
struct Digits {
  // '0', then d1 ... d15 as characters: text + 1 is the first digit.
  char text[16];
  int count;     // 1 ... 15
  int exponent;
  bool negative;
};

// Integer work on the bits of value only: no floating-point operation, so
// it needs no floating-point scope and raises no flag.
// Precondition: value finite and nonzero.
inline void DigitsOfBits(std::uint64_t bits, Digits* out) noexcept {
  const bool sign = (bits >> 63) != 0;
  const std::uint64_t magnitude_bits = bits & ~(std::uint64_t{1} << 63);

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

  // 10^14 <= head < 10^15: the first group of eight is a zero and d1 ... d7,
  // the second d8 ... d15. The trailing zero digits are the last bytes
  // that are zero; d1 is nonzero, so they stop before it.
  const std::uint64_t first = EightDigits(static_cast<std::uint32_t>(head / 100000000u));
  const std::uint64_t second = EightDigits(static_cast<std::uint32_t>(head % 100000000u));
  const auto zero_bytes = [](std::uint64_t w) {
    return (std::endian::native == std::endian::little ? std::countl_zero(w) : std::countr_zero(w)) / 8;
  };
  const int trailing_zeros = second != 0 ? zero_bytes(second) : 8 + zero_bytes(first);
  constexpr std::uint64_t kZeros = 0x3030303030303030;  // '0' in every byte
  const std::uint64_t first_text = first + kZeros, second_text = second + kZeros;
  std::memcpy(out->text, &first_text, 8);
  std::memcpy(out->text + 8, &second_text, 8);
  out->count = 15 - trailing_zeros;
  out->exponent = e;
  out->negative = sign;
}

// Zeros, infinities and NaNs apart, as DigitsOfBits.
inline DecimalForm DecimalFormOfBits(double value) noexcept {
  DecimalForm form;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const std::uint64_t magnitude_bits = bits & ~(std::uint64_t{1} << 63);
  if (magnitude_bits == 0) return form;  // both zeros: no digits, exponent 0, not negative
  if ((magnitude_bits >> 52) == 0x7FF) {
    if ((magnitude_bits & ((std::uint64_t{1} << 52) - 1)) != 0) {
      form.kind = DecimalForm::Kind::kNotANumber;
    } else {
      form.kind = DecimalForm::Kind::kInfinite;
      form.negative = (bits >> 63) != 0;
    }
    return form;
  }
  Digits digits;
  DigitsOfBits(bits, &digits);
  form.negative = digits.negative;
  form.exponent = static_cast<std::int16_t>(digits.exponent);
  form.digit_count = static_cast<std::uint8_t>(digits.count);
  std::memcpy(form.digits, digits.text + 1, sizeof form.digits);
  return form;
}

// The pieces are at most 16 bytes long, shorter than the call to memcpy
// that a variable length would cost: two fixed-size moves that may
// overlap, writing exactly the count bytes. Precondition: count <= 16.
inline char* PutShort(char* out, const char* from, std::size_t count) noexcept {
  if (count >= 8) {
    std::memcpy(out, from, 8);
    std::memcpy(out + count - 8, from + count - 8, 8);
  } else if (count >= 4) {
    std::memcpy(out, from, 4);
    std::memcpy(out + count - 4, from + count - 4, 4);
  } else {
    for (std::size_t i = 0; i < count; ++i) out[i] = from[i];
  }
  return out + count;
}

inline char* Put(char* out, std::string_view s) noexcept { return PutShort(out, s.data(), s.size()); }

inline char* PutSeparator(char* out, const Utf8Char& separator) noexcept {
  if (separator.size == 1) [[likely]] {
    *out = separator.bytes[0];
    return out + 1;
  }
  return PutShort(out, separator.bytes, separator.size);
}

inline char* PutZeros(char* out, int count) noexcept {
  for (; count > 0; --count) *out++ = '0';
  return out;
}

// 0 <= x < 1000, without leading zeros.
inline char* PutExponent(char* out, int x) noexcept {
  if (x >= 100) {
    *out++ = static_cast<char>('0' + x / 100);
    x %= 100;
  } else if (x < 10) {
    *out = static_cast<char>('0' + x);
    return out + 1;
  }
  out[0] = static_cast<char>('0' + x / 10);
  out[1] = static_cast<char>('0' + x % 10);
  return out + 2;
}

}  // namespace internal::detail

namespace internal {

inline std::size_t WriteNumber(double value, const Utf8Char& separator, char* const out) noexcept {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const std::uint64_t magnitude_bits = bits & ~(std::uint64_t{1} << 63);
  char* p = out;
  if ((magnitude_bits >> 52) == 0x7FF) [[unlikely]] {
    if ((magnitude_bits & ((std::uint64_t{1} << 52) - 1)) != 0) return static_cast<std::size_t>(detail::Put(p, "NAN") - out);
    if ((bits >> 63) != 0) *p++ = '-';
    return static_cast<std::size_t>(detail::Put(p, "INF") - out);
  }
  if (magnitude_bits == 0) {
    *p = '0';  // both zeros
    return 1;
  }

  detail::Digits form;
  detail::DigitsOfBits(bits, &form);
  if (form.negative) *p++ = '-';
  const auto k = static_cast<std::size_t>(form.count);
  const int e = form.exponent;
  const char* const digits = form.text + 1;
  if (e > 15 || e < -3) {
    // Scientific: d1[.d2...dk]E[-]|E-1|
    *p++ = digits[0];
    if (k > 1) {
      p = detail::PutSeparator(p, separator);
      p = detail::PutShort(p, digits + 1, k - 1);
    }
    *p++ = 'E';
    int exponent = e - 1;
    if (exponent < 0) {
      *p++ = '-';
      exponent = -exponent;
    }
    p = detail::PutExponent(p, exponent);
  } else if (e >= 1) {
    // Fixed: E integer digits, padded with zeros, then any remaining digits.
    const auto integer_digits = static_cast<std::size_t>(e);
    if (k <= integer_digits) {
      p = detail::PutShort(p, digits, k);
      p = detail::PutZeros(p, e - form.count);
    } else {
      p = detail::PutShort(p, digits, integer_digits);
      p = detail::PutSeparator(p, separator);
      p = detail::PutShort(p, digits + integer_digits, k - integer_digits);
    }
  } else {
    // Fixed below one: 0.[-E zeros]d1...dk
    *p++ = '0';
    p = detail::PutSeparator(p, separator);
    p = detail::PutZeros(p, -e);
    p = detail::PutShort(p, digits, k);
  }
  return static_cast<std::size_t>(p - out);
}

}  // namespace internal

}  // namespace solver
