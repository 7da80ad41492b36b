#include "solver/number_to_text.h"

#include <bit>
#include <cstring>

#include "solver/conversions_internal.h"
#include "solver/extended.h"
#include "solver/floating_point_scope.h"
#include "solver/power_of_ten.h"

namespace solver {
namespace {

constexpr std::uint64_t kTenTo14 = 100000000000000u;
constexpr std::uint64_t kTenTo15 = 1000000000000000u;
constexpr std::uint64_t kTenTo17 = 100000000000000000u;
constexpr std::uint64_t kTenTo18 = 1000000000000000000u;

// S lies below 10^19 < 2^64. Adding 2^63 to a value below 2^63 leaves a unit
// in the last place of exactly 1, so the sum is rounded to an integer by the
// current rounding (nearest, ties to even: the scope guarantees it) and the
// subtraction is exact. Values from 2^63 on are integers already.
std::uint64_t RoundToInteger(Extended s) noexcept {
  constexpr Extended kTwoTo63 = 0x1p63L;
  if (s < kTwoTo63) {
    const Extended shifted = s + kTwoTo63;
    s = shifted - kTwoTo63;
  }
  return static_cast<std::uint64_t>(s);
}

// Base-2 exponent b with 2^b <= |value| < 2^(b+1), for finite nonzero value.
int BinaryExponent(std::uint64_t bits) noexcept {
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (biased != 0) return biased - 1023;
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  return -1074 + (63 - std::countl_zero(fraction));  // subnormal: fraction * 2^-1074
}

DecimalForm ToDecimalFormInScope(double value) noexcept {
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
  const Extended magnitude = static_cast<Extended>(std::bit_cast<double>(magnitude_bits));

  std::uint64_t n;
  for (;;) {
    n = RoundToInteger(ScaleByPowerOfTen(magnitude, 18 - e).value);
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

  char digits[15];
  for (int i = 14; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + head % 10);
    head /= 10;
  }
  int count = 15;
  while (digits[count - 1] == '0') --count;  // d1 is nonzero, so this stops

  form.negative = sign;
  form.exponent = static_cast<std::int16_t>(e);
  form.digit_count = static_cast<std::uint8_t>(count);
  std::memcpy(form.digits, digits, sizeof digits);
  return form;
}

char* Put(char* out, std::string_view s) noexcept {
  std::memcpy(out, s.data(), s.size());
  return out + s.size();
}

char* PutZeros(char* out, int count) noexcept {
  for (; count > 0; --count) *out++ = '0';
  return out;
}

}  // namespace

namespace internal {

std::size_t WriteNumber(double value, const Utf8Char& separator, char* const out) noexcept {
  const DecimalForm form = ToDecimalFormInScope(value);
  char* p = out;
  if (form.kind == DecimalForm::Kind::kNotANumber) return static_cast<std::size_t>(Put(p, "NAN") - out);
  if (form.negative) *p++ = '-';
  if (form.kind == DecimalForm::Kind::kInfinite) return static_cast<std::size_t>(Put(p, "INF") - out);
  if (form.digit_count == 0) return static_cast<std::size_t>(Put(p, "0") - out);

  const int k = form.digit_count;
  const int e = form.exponent;
  const std::string_view digits(form.digits, static_cast<std::size_t>(k));
  if (e > 15 || e < -3) {
    // Scientific: d1[.d2...dk]E[-]|E-1|
    *p++ = digits[0];
    if (k > 1) {
      p = Put(p, separator.view());
      p = Put(p, digits.substr(1));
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
      p = Put(p, digits);
      p = PutZeros(p, e - k);
    } else {
      p = Put(p, digits.substr(0, static_cast<std::size_t>(e)));
      p = Put(p, separator.view());
      p = Put(p, digits.substr(static_cast<std::size_t>(e)));
    }
  } else {
    // Fixed below one: 0.[-E zeros]d1...dk
    *p++ = '0';
    p = Put(p, separator.view());
    p = PutZeros(p, -e);
    p = Put(p, digits);
  }
  return static_cast<std::size_t>(p - out);
}

}  // namespace internal

DecimalForm ToDecimalForm(double value) noexcept {
  FloatingPointScope scope;
  return ToDecimalFormInScope(value);
}

std::size_t WriteNumberText(double value, char32_t decimal_separator, char* out) noexcept {
  FloatingPointScope scope;
  return internal::WriteNumber(value, EncodeUtf8(decimal_separator), out);
}

std::string NumberToText(double value, const RegionalNumberSettings& settings) {
  char buffer[kMaxNumberTextBytes];
  return std::string(buffer, WriteNumberText(value, settings.decimal_separator, buffer));
}

std::string NumberToText(double value) { return NumberToText(value, CurrentRegionalNumberSettings()); }

}  // namespace solver
