#include "text_generator.h"

#include <algorithm>

#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

#include "mpfr_reference.h"

namespace oracle {
namespace {

// Concatenates in order. The elements of a braced list are evaluated left to
// right, unlike the operands of + or the arguments of a call, so a seed gives
// the same texts whichever compiler built the tests.
std::string Join(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& part : parts) out += part;
  return out;
}

}  // namespace

TextGenerator::TextGenerator(std::uint64_t seed, char32_t separator)
    : random_(seed), separator_code_(separator), separator_(EncodeUtf8(separator)) {}

int TextGenerator::Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

bool TextGenerator::Chance(double p) { return std::bernoulli_distribution(p)(random_); }

std::string TextGenerator::Digits(int count, bool first_nonzero) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    s += static_cast<char>('0' + Uniform(i == 0 && first_nonzero ? 1 : 0, 9));
  }
  return s;
}

std::string TextGenerator::Sign() {
  switch (Uniform(0, 3)) {
    case 0: return "-";
    case 1: return "+";
    default: return "";
  }
}

std::string TextGenerator::Blanks(int max_count) { return std::string(static_cast<std::size_t>(Uniform(0, max_count)), ' '); }

std::string TextGenerator::AroundBlanks(std::string text) {
  if (!Chance(0.15)) return text;
  return Join({Blanks(3), text, Blanks(3)});
}

std::string TextGenerator::WrongSeparator() {
  static const char* const kCandidates[] = {".", ",", "\xD9\xAB" /* U+066B */, "\xC2\xB7" /* U+00B7 */};
  for (;;) {
    std::string s = kCandidates[Uniform(0, 3)];
    if (s != separator_) return s;
  }
}

std::string TextGenerator::Integer(std::int64_t value) { return std::to_string(value); }

std::string TextGenerator::SmallInteger() {
  std::string zeros = Chance(0.1) ? std::string(static_cast<std::size_t>(Uniform(1, 3)), '0') : "";
  return Join({Sign(), zeros, std::to_string(Uniform(0, Chance(0.7) ? 20 : 999))});
}

std::string TextGenerator::LongDigits() {
  const int count = Uniform(20, 40);
  std::string digits = Digits(count, Chance(0.9));
  if (Chance(0.6)) {
    const auto at = static_cast<std::size_t>(Uniform(0, static_cast<int>(digits.size())));
    digits.insert(at, separator_);
  }
  return Sign() + digits;
}

std::string TextGenerator::Decimal() {
  const int count = Chance(0.2) ? 0 : Uniform(1, 8);
  const std::string integer = count == 0 ? "" : Digits(count, Chance(0.8));
  const std::string fraction = Digits(Uniform(integer.empty() ? 1 : 0, 12), false);
  return Join({Sign(), integer, separator_, fraction});
}

std::string TextGenerator::Mantissa() {
  switch (Uniform(0, 3)) {
    case 0: return Digits(Uniform(1, 3), true);
    case 1: return Join({Digits(1, true), separator_, Digits(Uniform(0, 17), false)});
    case 2: return Digits(Uniform(1, 19), false);
    default: return Digits(Uniform(18, 25), true);
  }
}

std::string TextGenerator::WithExponent() {
  const std::string letter = Chance(0.5) ? "e" : "E";
  std::string exponent_sign = Sign();
  int exponent = Chance(0.5) ? Uniform(0, 40) : Uniform(0, 499);
  std::string exponent_text = std::to_string(exponent);
  if (Chance(0.1)) exponent_text = std::string(static_cast<std::size_t>(Uniform(1, 3)), '0') + exponent_text;
  if (Chance(0.03)) exponent_text.clear();  // "1e", "1e-": no digits at all
  return Join({Sign(), Mantissa(), letter, exponent_sign, exponent_text});
}

std::string TextGenerator::Extreme() {
  struct Band {
    int low, high;
  };
  static const Band kBands[] = {
      {300, 310},     {-310, -300},   {-330, -318},   // double edges and subnormals
      {4925, 4935},   {-4960, -4935}, {4990, 4999},   // extended edges
      {-4999, -4980}, {-400, -320},   {320, 400},     // beyond the double range
  };
  const Band band = kBands[Uniform(0, 8)];
  const int exponent = Uniform(band.low, band.high);
  switch (Uniform(0, 9)) {
    case 0:  // the largest double and the midpoint above it
      return Join({Sign(), "1", separator_, "797693134862315", Digits(Uniform(1, 8), false), "e308"});
    case 1:  // the largest extended value, about 1.18973149535723176502e4932
      return Join({Sign(), "1", separator_, "18973149535723176", Digits(Uniform(1, 6), false), "e4932"});
    case 2:  // the smallest extended subnormal (about 3.6452e-4951) and half of it
      return Join({Sign(), Chance(0.5) ? "3" + separator_ + "6451995318824746" : "1" + separator_ + "8225997659412373",
                   Digits(Uniform(0, 5), false), "e-4951"});
    case 3:  // the smallest double subnormal (about 4.94e-324) and half of it
      return Join({Sign(), Chance(0.5) ? "4" + separator_ + "940656458412465" : "2" + separator_ + "470328229206232",
                   Digits(Uniform(0, 5), false), "e-324"});
    case 4:  // the smallest normal double, about 2.2250738585072014e-308
      return Join({Sign(), "2", separator_, "225073858507201", Digits(Uniform(0, 5), false), "e-308"});
    case 5:  // very many digits (rarely: they are slow): the value carried in by the accumulator alone
      if (!Chance(0.1)) return Join({Sign(), Digits(Uniform(40, 400), true), "e", std::to_string(exponent - 200)});
      switch (Uniform(0, 4)) {
        case 0: return "1" + std::string(static_cast<std::size_t>(Uniform(4925, 4935)), '0');
        case 1: return "0" + separator_ + std::string(static_cast<std::size_t>(Uniform(4930, 5210)), '0') + "1";
        case 2:
        case 3: return BeyondTheTables();
        default:  // digits that may overflow, then a scaling by 10^n with n near -5120
          return Join({Sign(), "1", std::string(static_cast<std::size_t>(Uniform(4800, 4815)), '0'), separator_,
                       std::string(static_cast<std::size_t>(Uniform(115, 125)), '0'), "e-4999"});
      }
    default:
      return Join({Sign(), Mantissa(), Chance(0.5) ? "e" : "E", std::to_string(exponent)});
  }
}

std::string TextGenerator::BeyondTheTables() {
  if (Chance(0.5)) {  // one step by C[9], then the tables
    const int digits = Uniform(4700, 4932);
    const int fraction = Uniform(121, std::min(digits, 1000));
    std::string all = Digits(digits, true);
    all.insert(static_cast<std::size_t>(digits - fraction), separator_);
    return Join({Sign(), all, "e-", std::to_string(Uniform(4999 - 300, 4999))});
  }
  // Nearly all digits behind the separator: two steps, into the subnormals.
  return Join({Sign(), "0", separator_, Digits(Uniform(4850, 4932), true), "e-", std::to_string(Uniform(4900, 4999))});
}

std::string TextGenerator::SignedZero() {
  static const char* const kForms[] = {"0", "00", "0e5", "0e4999", "0e-4999", "0E"};
  switch (Uniform(0, 3)) {
    case 0: return Join({Chance(0.5) ? "-" : "+", kForms[Uniform(0, 5)]});
    case 1: return std::string(Chance(0.5) ? "-" : "") + separator_;
    case 2: return "-0" + separator_ + std::string(static_cast<std::size_t>(Uniform(0, 4)), '0');
    default: return Join({"-", Digits(1, true), "e-", std::to_string(Uniform(4952, 4999))});  // underflow to -0
  }
}

std::string TextGenerator::NearTwoToThe64() {
  // 2^64 = 18446744073709551616; from here on the accumulator rounds.
  static const char* const kAnchors[] = {"18446744073709551", "36893488147419103", "9223372036854775"};
  std::string digits = Join({kAnchors[Uniform(0, 2)], Digits(Uniform(3, 6), false)});
  if (Chance(0.3)) digits.insert(static_cast<std::size_t>(Uniform(1, static_cast<int>(digits.size()))), separator_);
  return Join({Sign(), digits, Chance(0.3) ? "e" + std::to_string(Uniform(-30, 30)) : ""});
}

std::string TextGenerator::Malformed() {
  std::string base = Chance(0.5) ? Decimal() : WithExponent();
  if (base.empty()) base = "1";
  auto insert_at = [&](const std::string& what, int min_pos) {
    const int size = static_cast<int>(base.size());
    const auto at = static_cast<std::size_t>(Uniform(std::min(min_pos, size), size));
    base.insert(at, what);
  };
  switch (Uniform(0, 20)) {
    case 0: return "";
    case 1: return Join({Blanks(4), Chance(0.5) ? "" : Sign()});  // blanks or a lone sign
    case 2: return Join({Chance(0.5) ? "- " : "+ ", Digits(Uniform(1, 4), true)});  // blank after the sign
    case 3: return Join({Digits(Uniform(1, 3), true), " ", Digits(Uniform(1, 3), false)});  // "1 000"
    case 4: return Join({Digits(1, true), Chance(0.5) ? " e5" : "e 5"});
    case 5: return Join({Chance(0.5) ? "++" : "+-", Digits(Uniform(1, 3), true)});
    case 6: return Join({Digits(1, true), "e+-", Digits(1, true)});
    case 7: return Join({Digits(1, true), WrongSeparator(), Digits(Uniform(1, 3), false)});
    case 8: return Join({Digits(1, true), separator_, Digits(1, false), separator_, Digits(1, false)});
    case 9: insert_at("\t", 0); return base;
    case 10: insert_at("\xC2\xA0", 0); return base;                 // no-break space
    case 11: return "\xE2\x88\x92" + Digits(Uniform(1, 3), true);  // typographic minus sign
    case 12: {
      static const char* const kWords[] = {"INF", "NAN", "0x10", "$10", "e5", "E5", "1,5%", "abc", "1d5", "1f"};
      return kWords[Uniform(0, 9)];
    }
    case 13: return Digits(1, true) + "\xD0\xB5" + "5";  // Cyrillic "е" for the exponent letter
    case 14: return "\xEF\xBC\x91";                         // fullwidth digit one
    case 15: return "\xD9\xA1" + Digits(1, false);          // Arabic-Indic digit one
    case 16: return Join({Digits(1, true), "e", std::to_string(Uniform(500, 999)), Digits(1, false)});  // field reaches 500
    case 17: {  // bytes that are not UTF-8
      static const char* const kBytes[] = {"\xC0\xAE", "\x80", "\xE2\x88", "\xED\xA0\x80", "\xFF", "\xC3"};
      insert_at(kBytes[Uniform(0, 5)], 0);
      return base;
    }
    case 18: insert_at(std::string(1, '\0'), 0); return base;
    case 19: insert_at(std::string(1, "xX_#'"[Uniform(0, 4)]), 0); return base;
    default: {  // a blank inside the number
      const std::string number = Join({Digits(Uniform(2, 6), true), Chance(0.5) ? "e" + Digits(1, true) : ""});
      const auto at = static_cast<std::size_t>(Uniform(1, static_cast<int>(number.size()) - 1));
      return Join({Sign(), number.substr(0, at), " ", number.substr(at)});
    }
  }
}

std::string TextGenerator::Any() {
  const int kind = Uniform(0, 99);
  std::string text;
  if (kind < 18) {
    text = SmallInteger();
  } else if (kind < 32) {
    text = LongDigits();
  } else if (kind < 50) {
    text = Decimal();
  } else if (kind < 68) {
    text = WithExponent();
  } else if (kind < 78) {
    text = Extreme();
  } else if (kind < 83) {
    text = SignedZero();
  } else if (kind < 88) {
    text = NearTwoToThe64();
  } else {
    return Malformed();
  }
  return AroundBlanks(std::move(text));
}

std::array<std::string, 12> TextGenerator::NearlySingular() {
  // Row 2 is k times row 1 plus a small change in one coefficient, row 3 is
  // free; the whole system may share one decimal exponent.
  std::int64_t limit = 1;
  for (int i = Uniform(1, 9); i > 0; --i) limit *= 10;
  std::uniform_int_distribution<std::int64_t> coefficient(-limit, limit);
  std::array<std::int64_t, 4> row1;
  for (auto& v : row1) v = coefficient(random_);
  const std::int64_t k = Chance(0.5) ? Uniform(1, 5) : -Uniform(1, 5);
  std::array<std::int64_t, 4> row2;
  for (std::size_t i = 0; i < 4; ++i) row2[i] = k * row1[i];
  row2[static_cast<std::size_t>(Uniform(0, 3))] += Uniform(-2, 2);
  std::array<std::string, 12> texts;
  const std::string suffix = Chance(0.4) ? "e" + std::to_string(Uniform(-150, 150)) : "";
  for (std::size_t i = 0; i < 4; ++i) {
    texts[i] = Integer(row1[i]) + suffix;
    texts[4 + i] = Integer(row2[i]) + suffix;
    texts[8 + i] = (Chance(0.5) ? Integer(Uniform(-1000, 1000)) : Decimal()) + suffix;
  }
  return texts;
}

std::array<std::string, 12> TextGenerator::AlmostEqualRows() {
  // Two rows of 15- to 19-digit coefficients that differ in a last digit:
  // the determinant is a small difference of large products.
  std::array<std::string, 12> texts;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string digits = Digits(Uniform(15, 19), true);
    std::string other = digits;
    if (Chance(0.5)) other.back() = static_cast<char>('0' + (other.back() - '0' + Uniform(1, 9)) % 10);
    const std::string point = Chance(0.5) ? "" : separator_;
    const std::size_t at = static_cast<std::size_t>(Uniform(1, 5));
    texts[i] = digits.substr(0, at) + point + digits.substr(at);
    texts[4 + i] = other.substr(0, at) + point + other.substr(at);
    texts[8 + i] = Chance(0.5) ? SmallInteger() : Decimal();
  }
  return texts;
}

std::array<std::string, 12> TextGenerator::QuotientOnRoundingEdge() {
  // d / a for 53-bit integers whose quotient, rounded to 64 bits, lies exactly
  // halfway between two doubles although the exact quotient does not: there
  // the second rounding decides, and rounding once would give another double.
  // About one pair in 2000 qualifies.
  std::uniform_int_distribution<std::uint64_t> wide(std::uint64_t{1} << 52, (std::uint64_t{1} << 53) - 1);
  std::uint64_t a, d;
  for (;;) {
    a = wide(random_) | 1;
    d = wide(random_);
    const int shift = d >= a ? 63 : 64;  // puts the quotient in [2^63, 2^64)
    const unsigned __int128 numerator = static_cast<unsigned __int128>(d) << shift;
    auto q = static_cast<std::uint64_t>(numerator / a);
    const auto r = static_cast<std::uint64_t>(numerator % a);
    if (r == 0) continue;
    if (2 * static_cast<unsigned __int128>(r) > a) {  // no tie: a is odd
      if (q == ~std::uint64_t{0}) continue;
      ++q;
    }
    if ((q & 0x7FF) == 0x400) break;  // bits 54 to 64: exactly one half
  }
  // One unknown takes a / d; D = a and its numerator determinant is d.
  std::array<std::string, 12> texts = {"1", "0", "0", "", "0", "1", "0", "", "0", "0", "1", ""};
  const std::size_t unknown = static_cast<std::size_t>(Uniform(0, 2));
  texts[unknown * 5] = Sign() + std::to_string(a);
  for (std::size_t row = 0; row < 3; ++row) {
    texts[row * 4 + 3] = row == unknown ? Sign() + std::to_string(d) : SmallInteger();
  }
  return texts;
}

std::array<std::string, 12> TextGenerator::System() {
  std::array<std::string, 12> texts;
  const int kind = Uniform(0, 99);
  if (kind < 15) {  // small integers: exact answers, singular systems now and then
    for (auto& t : texts) t = Join({Sign(), std::to_string(Uniform(0, Chance(0.8) ? 9 : 99))});
  } else if (kind < 27) {
    for (auto& t : texts) t = AroundBlanks(Decimal());
  } else if (kind < 39) {  // mixed kinds of texts, one malformed field at times
    for (auto& t : texts) t = Chance(0.97) ? Any() : Malformed();
  } else if (kind < 49) {  // wide exponents: determinants and quotients leave the double range
    for (auto& t : texts) t = Join({Sign(), Mantissa(), "e", std::to_string(Uniform(-120, 120))});
  } else if (kind < 61) {
    texts = NearlySingular();
  } else if (kind < 69) {
    texts = AlmostEqualRows();
  } else if (kind < 76) {  // tiny or huge right-hand sides: subnormal and overflowing results
    for (std::size_t i = 0; i < 12; ++i) {
      if (i % 4 == 3) {
        texts[i] = Join({Sign(), Mantissa(), "e", std::to_string(Chance(0.5) ? Uniform(-330, -280) : Uniform(280, 308))});
      } else {
        texts[i] = Join({Sign(), Mantissa(), "e", std::to_string(Uniform(-30, 30))});
      }
    }
  } else if (kind < 82) {  // products that need the 64-bit significand
    for (auto& t : texts) {
      const std::string sign = Sign();
      const long long offset = Uniform(0, 100);
      t = sign + std::to_string(2147483600LL + offset + (Chance(0.3) ? 2147483648LL : 0));
    }
    for (std::size_t i : {2u, 6u}) texts[i] = Chance(0.7) ? "0" : SmallInteger();
  } else if (kind < 88) {  // homogeneous systems: results are zeros of either sign
    for (std::size_t i = 0; i < 12; ++i) {
      texts[i] = i % 4 == 3 ? std::string(Chance(0.5) ? "-0" : "0") : Join({Sign(), std::to_string(Uniform(0, 9))});
    }
  } else if (kind < 92) {
    for (auto& t : texts) t = AroundBlanks(LongDigits());
  } else if (kind < 95) {
    texts = QuotientOnRoundingEdge();
  } else {  // a good system with one field broken
    for (auto& t : texts) t = Join({Sign(), std::to_string(Uniform(0, 99))});
    texts[static_cast<std::size_t>(Uniform(0, 11))] = Malformed();
  }
  return texts;
}

}  // namespace oracle
