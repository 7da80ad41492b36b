// libFuzzer target: the number reading, the number writing and the solve
// command on arbitrary texts, checked against invariants that hold for every
// input.
//
// Input layout:
//   line 1     a header; only its first byte counts:
//                bits 0-1  the decimal separator: '.', ',', U+066B, ' '
//                bits 2-3  the caller's floating-point state for a second
//                          pass: unchanged, exception flags already raised,
//                          another x87 precision and rounding, or both
//              (so "0", "1", "2", "3" pick the separator with no second pass)
//   lines 2-13 the twelve coefficient texts in field order; the twelfth takes
//              the rest of the input, line feeds and all. Texts that are
//              missing are taken from the identity system x=1, y=2, z=3.
//
// Each text lives in a heap block of exactly its size, so AddressSanitizer
// reports any read past its end. A broken invariant prints what and where,
// then aborts, which libFuzzer records as a crash.

#include <array>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "solver/extended.h"
#include "solver/number_to_text.h"
#include "solver/regional_settings.h"
#include "solver/solve_system.h"
#include "solver/text_to_number.h"
#include "solver/internal/utf8.h"

namespace {

using solver::Extended;

// ---------------------------------------------------------------------------
// Reporting

void PrintEscaped(std::string_view s) {
  std::fputc('"', stderr);
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      std::fprintf(stderr, "\\%c", c);
    } else if (c >= 0x20 && c < 0x7F) {
      std::fputc(c, stderr);
    } else {
      std::fprintf(stderr, "\\x%02X", c);
    }
  }
  std::fputc('"', stderr);
}

[[noreturn]] void Fail(const char* what, std::string_view text, std::string_view detail = {}) {
  std::fprintf(stderr, "\n*** invariant broken: %s\n    text: ", what);
  PrintEscaped(text);
  if (!detail.empty()) {
    std::fprintf(stderr, "\n    got:  ");
    PrintEscaped(detail);
  }
  std::fputc('\n', stderr);
  std::abort();
}

std::string ExtendedBits(Extended v) {
  unsigned char bytes[sizeof v];
  std::memcpy(bytes, &v, sizeof v);
  char out[32];
  // Sign and exponent, then the 64-bit significand.
  std::snprintf(out, sizeof out, "%02X%02X:%02X%02X%02X%02X%02X%02X%02X%02X", bytes[9], bytes[8], bytes[7], bytes[6],
                bytes[5], bytes[4], bytes[3], bytes[2], bytes[1], bytes[0]);
  return out;
}

// The ten bytes that hold an Extended value; the rest is padding.
bool SameBits(Extended a, Extended b) { return std::memcmp(&a, &b, 10) == 0; }

// ---------------------------------------------------------------------------
// Floating-point environment

struct FpState {
  int flags;              // fetestexcept: x87 and SSE exception flags
  std::uint16_t control;  // x87 control word
  std::uint16_t status;   // x87 status word without the condition codes
  std::uint32_t mxcsr;
  friend bool operator==(const FpState&, const FpState&) = default;
};

FpState CaptureFpState() {
  FpState s{};
  s.flags = std::fetestexcept(FE_ALL_EXCEPT);
  __asm__ volatile("fnstcw %0" : "=m"(s.control));
  __asm__ volatile("fnstsw %0" : "=m"(s.status));
  s.status &= static_cast<std::uint16_t>(~0x4700);  // C0, C1, C2, C3 change with every comparison
  __asm__ volatile("stmxcsr %0" : "=m"(s.mxcsr));
  return s;
}

std::string Describe(const FpState& s) {
  char out[96];
  std::snprintf(out, sizeof out, "flags %02X, x87 control %04X, x87 status %04X, mxcsr %08X", s.flags, s.control,
                s.status, s.mxcsr);
  return out;
}

// Runs call() and fails unless the floating-point environment afterwards is
// the one before.
template <typename Call>
auto Unchanged(const char* what, std::string_view text, Call call) {
  const FpState before = CaptureFpState();
  auto result = call();
  const FpState after = CaptureFpState();
  if (!(before == after)) Fail(what, text, "before: " + Describe(before) + "; after: " + Describe(after));
  return result;
}

void SetX87ControlWord(std::uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word)); }

// Sets x87 exception flags directly in the status word (all exceptions stay
// masked, so nothing traps).
void RaiseX87Flags(std::uint16_t flags) {
  struct {
    std::uint16_t control, pad0, status, pad1;
    std::uint32_t rest[5];
  } env;
  __asm__ volatile("fnstenv %0" : "=m"(env));
  env.status = static_cast<std::uint16_t>(env.status | flags);
  __asm__ volatile("fldenv %0" : : "m"(env));
}

// The start-up control settings with no exception flag raised.
void ResetFpState(const FpState& initial) {
  SetX87ControlWord(initial.control);
  std::uint32_t mxcsr = initial.mxcsr & ~std::uint32_t{0x3F};
  __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr));
  std::feclearexcept(FE_ALL_EXCEPT);
}

// ---------------------------------------------------------------------------
// Texts

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool StartsWith(std::string_view s, std::size_t at, std::string_view prefix) {
  return s.size() - at >= prefix.size() && s.substr(at, prefix.size()) == prefix;
}

// What the reading rules say about a text, found without the library: the
// grammar, the sign, and the size of the number.
struct Shape {
  bool well_formed = false;
  bool negative = false;
  // Digits of the mantissa from its first nonzero digit on (integer and
  // fraction digits together): the length of the accumulated integer.
  long significant_digits = 0;
  // For a nonzero mantissa: m with 10^m <= |number| < 10^(m+1).
  long magnitude = 0;
  // The exponent of the scaling: the exponent field minus the number of
  // fraction digits.
  long decimal_exponent = 0;
};

Shape ShapeOf(std::string_view t, std::string_view separator) {
  Shape shape;
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) shape.negative = t[i++] == '-';
  const std::size_t mantissa_start = i;
  long fraction_digits = 0;
  const auto digit = [&](char c) {
    if (shape.significant_digits > 0 || c != '0') ++shape.significant_digits;
  };
  while (i < t.size() && IsDigit(t[i])) digit(t[i++]);
  if (StartsWith(t, i, separator)) {
    i += separator.size();
    while (i < t.size() && IsDigit(t[i])) {
      digit(t[i++]);
      ++fraction_digits;
    }
  }
  if (i == mantissa_start) return shape;
  long exponent = 0;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    ++i;
    bool exponent_negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) exponent_negative = t[i++] == '-';
    // The field ends after the digit with which it reaches 500.
    while (i < t.size() && IsDigit(t[i]) && exponent < 500) exponent = exponent * 10 + (t[i++] - '0');
    if (exponent_negative) exponent = -exponent;
  }
  while (i < t.size() && t[i] == ' ') ++i;
  shape.well_formed = i == t.size();
  shape.decimal_exponent = exponent - fraction_digits;
  shape.magnitude = shape.significant_digits - 1 + shape.decimal_exponent;
  return shape;
}

// Whether s has the form of a written finite number: "0"; or an optional "-"
// and then fixed notation (up to 15 significant digits, magnitude from
// 0.0001 up to 1e15, no trailing fraction zeros) or scientific notation (one
// nonzero digit, optional fraction without trailing zeros, "E", optional
// "-", exponent without leading zeros, outside the fixed range).
bool IsWrittenNumber(std::string_view s, std::string_view separator) {
  if (s == "0") return true;
  std::size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  const std::size_t int_start = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  const std::size_t int_len = i - int_start;
  if (int_len == 0) return false;
  std::size_t frac_start = i, frac_len = 0;
  const bool has_separator = StartsWith(s, i, separator);
  if (has_separator) {
    i += separator.size();
    frac_start = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    frac_len = i - frac_start;
    if (frac_len == 0 || s[i - 1] == '0') return false;
  }
  if (i < s.size() && s[i] == 'E') {
    if (int_len != 1 || s[int_start] == '0' || 1 + frac_len > 15) return false;
    ++i;
    const bool negative = i < s.size() && s[i] == '-';
    if (negative) ++i;
    const std::size_t exp_start = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    const std::size_t exp_len = i - exp_start;
    if (i != s.size() || exp_len == 0 || exp_len > 3 || s[exp_start] == '0') return false;
    int e = 0;
    for (std::size_t k = exp_start; k < i; ++k) e = e * 10 + (s[k] - '0');
    if (negative) e = -e;
    return (e >= 15 && e <= 308) || (e <= -5 && e >= -324);
  }
  if (i != s.size()) return false;
  if (s[int_start] == '0') {
    // 0.000ddd: at most three zeros before the first significant digit.
    if (int_len != 1 || !has_separator) return false;
    std::size_t zeros = 0;
    while (zeros < frac_len && s[frac_start + zeros] == '0') ++zeros;
    return zeros <= 3 && frac_len - zeros <= 15;
  }
  return int_len <= 15 && (!has_separator || int_len + frac_len <= 15);
}

// What the header's first byte chooses from.
constexpr char32_t kSeparators[4] = {U'.', U',', U'\u066B', U' '};
constexpr std::uint16_t kOtherControlWords[3] = {
    0x027F,  // 53-bit precision
    0x0F7F,  // round toward zero
    0x007F,  // 24-bit precision
};

constexpr std::string_view kIdentitySystem[solver::kCoefficientCount] = {"1", "0", "0", "1", "0", "1",
                                                                         "0", "2", "0", "0", "1", "3"};

// One text in a heap block of exactly its size.
struct OwnedText {
  std::unique_ptr<char[]> bytes;
  std::size_t size;
  std::string_view view() const { return {bytes.get(), size}; }
};

OwnedText Own(std::string_view text) {
  OwnedText owned{std::unique_ptr<char[]>(new char[text.size()]), text.size()};
  if (!text.empty()) std::memcpy(owned.bytes.get(), text.data(), text.size());
  return owned;
}

// ---------------------------------------------------------------------------
// Checks

// TryTextToNumber and TextToNumber on one text, with every invariant of the
// reading; returns what was read.
std::optional<Extended> CheckReading(std::string_view text, const solver::RegionalNumberSettings& settings) {
  const char32_t sep = settings.decimal_separator;
  const std::optional<Extended> value = Unchanged("TryTextToNumber changed the floating-point environment", text,
                                                  [&] { return solver::TryTextToNumber(text, sep); });

  // The throwing form agrees with Try, down to the bits and the message.
  struct Thrown {
    std::optional<Extended> value;
    bool rejected = false;
    std::string message;
  };
  const Thrown thrown = Unchanged("TextToNumber changed the floating-point environment", text, [&] {
    Thrown t;
    try {
      t.value = solver::TextToNumber(text, settings);
    } catch (const solver::EConvertError& e) {
      t.rejected = true;
      t.message = e.what();
    } catch (const std::exception& e) {
      Fail("TextToNumber threw something other than EConvertError", text, e.what());
    }
    return t;
  });
  if (thrown.rejected != !value.has_value()) {
    Fail(value ? "TextToNumber rejected a text that TryTextToNumber accepts"
               : "TextToNumber accepted a text that TryTextToNumber rejects",
         text);
  }
  if (thrown.rejected) {
    std::string expected = "'" + std::string(text) + "' is not a valid floating point value";
    // what() is a C string: a text with a zero byte in it ends there.
    expected.resize(std::strlen(expected.c_str()));
    if (thrown.message != expected) Fail("EConvertError has the wrong message", text, thrown.message);
  } else if (!SameBits(*thrown.value, *value)) {
    Fail("TextToNumber and TryTextToNumber give different values", text,
         ExtendedBits(*thrown.value) + " vs " + ExtendedBits(*value));
  }

  // Acceptance follows the grammar and the range, judged independently.
  const solver::Utf8Char separator = solver::EncodeUtf8(sep);
  const Shape shape = ShapeOf(text, separator.view());
  if (!shape.well_formed) {
    if (value) Fail("a text outside the accepted form was accepted", text, ExtendedBits(*value));
    return value;
  }
  // A zero mantissa never overflows, whatever its exponent.
  const bool surely_overflows =
      shape.significant_digits >= 4934 || (shape.significant_digits > 0 && shape.magnitude >= 4933);
  const bool surely_fits =
      shape.significant_digits == 0 || (shape.significant_digits <= 4932 && shape.magnitude <= 4931);
  if (value && surely_overflows) Fail("a value beyond the extended range was accepted", text, ExtendedBits(*value));
  if (!value && surely_fits) Fail("a well-formed text within the range was rejected", text);
  if (!value) return value;

  const Extended v = *value;
  if (!(v == v) || solver::IsInfinite(v))
    Fail("an accepted text gave a value that is not finite", text, ExtendedBits(v));
  if (std::signbit(v) != shape.negative) Fail("the value's sign is not the text's sign", text, ExtendedBits(v));
  if (shape.significant_digits == 0) {
    if (v != 0) Fail("a mantissa without nonzero digits gave a nonzero value", text, ExtendedBits(v));
  } else if (shape.magnitude >= -4900 && shape.magnitude <= 4900) {
    // Far from both ends of the range the value is within rounding of the
    // decimal number: 10^m <= |v| < 10^(m+1), up to a relative 1e-12, also
    // where the scaling goes beyond the tables (10^-5120 and less).
    const Extended low = std::pow(Extended{10}, static_cast<Extended>(shape.magnitude));
    const Extended magnitude = std::fabs(v);
    if (!(magnitude >= low * (1 - 1e-12L) && magnitude < low * 10 * (1 + 1e-12L))) {
      Fail("the value is not of the text's order of magnitude", text, ExtendedBits(v));
    }
  }
  return value;
}

// A written number: its form, and that reading it back gives a number that
// is written the same way (for normal doubles, whose 53 bits hold the 15
// digits).
void CheckWrittenNumber(std::string_view written, const solver::RegionalNumberSettings& settings,
                        std::string_view context) {
  const solver::Utf8Char separator = solver::EncodeUtf8(settings.decimal_separator);
  if (!IsWrittenNumber(written, separator.view())) Fail("a written number has the wrong form", context, written);
  const std::optional<Extended> reread =
      Unchanged("TryTextToNumber changed the floating-point environment", written,
                [&] { return solver::TryTextToNumber(written, settings.decimal_separator); });
  if (!reread) Fail("a written number is not read back", context, written);
  const double d = static_cast<double>(*reread);
  if (std::fabs(d) >= DBL_MIN && !solver::IsInfinite(d)) {
    const std::string again = solver::NumberToText(d, settings);
    if (again != written) Fail("a written number read back is written differently", written, again);
  }
}

// WriteNumberText into a block of exactly the documented size, and the string
// form; both agree and have the written form.
void CheckWriting(double d, const solver::RegionalNumberSettings& settings, std::string_view context) {
  const std::unique_ptr<char[]> buffer(new char[solver::kMaxNumberTextBytes]);
  const std::size_t n = Unchanged("WriteNumberText changed the floating-point environment", context,
                                  [&] { return solver::WriteNumberText(d, settings.decimal_separator, buffer.get()); });
  if (n == 0 || n > solver::kMaxNumberTextBytes) Fail("WriteNumberText wrote an impossible length", context);
  const std::string_view written(buffer.get(), n);
  const std::string text = Unchanged("NumberToText changed the floating-point environment", context,
                                     [&] { return solver::NumberToText(d, settings); });
  if (text != written) Fail("NumberToText and WriteNumberText disagree", context, text);
  if (solver::IsInfinite(d)) {
    if (written != (d < 0 ? "-INF" : "INF")) Fail("an infinity is written wrongly", context, written);
    return;
  }
  CheckWrittenNumber(written, settings, context);
}

// The answer text: "Ответ:" CR "x=" X CR "y=" Y CR "z=" Z, nothing else.
void CheckAnswer(std::string_view answer, const solver::RegionalNumberSettings& settings) {
  constexpr std::string_view kStart = "Ответ:\rx=";
  if (answer.substr(0, kStart.size()) != kStart) Fail("the answer does not start with its heading", answer);
  std::size_t carriage_returns = 0;
  for (const char c : answer) {
    if (c == '\n') Fail("the answer holds a line feed", answer);
    carriage_returns += c == '\r';
  }
  if (carriage_returns != 3) Fail("the answer does not have exactly three carriage returns", answer);
  const std::size_t y = answer.find("\ry=");
  const std::size_t z = answer.find("\rz=");
  if (y == std::string_view::npos || z == std::string_view::npos || z < y)
    Fail("the answer's lines are not x, y, z", answer);
  CheckWrittenNumber(answer.substr(kStart.size(), y - kStart.size()), settings, answer);
  CheckWrittenNumber(answer.substr(y + 3, z - y - 3), settings, answer);
  CheckWrittenNumber(answer.substr(z + 3), settings, answer);
}

// The solve worked out here, from the values the reading gave: the
// coefficients rounded to double, the four determinants in the fixed
// grouping, each rounded to double, and the three quotients rounded to
// extended and then to double. Either the three results, or why the command
// must give the data error. It runs under the start-up x87 settings, which
// are the ones the arithmetic needs.
struct Reference {
  const char* cause = nullptr;  // nullptr: the system must answer
  double x = 0, y = 0, z = 0;
};

Reference SolveHere(const std::optional<Extended> (&values)[solver::kCoefficientCount]) {
  double k[solver::kCoefficientCount];
  for (std::size_t i = 0; i < solver::kCoefficientCount; ++i) {
    if (!values[i]) return {"a text is rejected"};
    k[i] = static_cast<double>(*values[i]);
    if (solver::IsInfinite(k[i])) return {"a coefficient is beyond the double range"};
  }
  // Columns as (equation 1, 2, 3); the texts run a1 b1 c1 d1 a2 ...
  const auto column = [&](std::size_t c) { return std::array<double, 3>{k[c], k[4 + c], k[8 + c]}; };
  const auto det = [](const std::array<double, 3>& p, const std::array<double, 3>& q,
                      const std::array<double, 3>& r) {
    const Extended s1 = (static_cast<Extended>(p[0]) * q[1]) * r[2];
    const Extended s2 = (static_cast<Extended>(q[0]) * r[1]) * p[2];
    const Extended s3 = (static_cast<Extended>(p[1]) * q[2]) * r[0];
    const Extended t1 = (static_cast<Extended>(p[2]) * q[1]) * r[0];
    const Extended t2 = (static_cast<Extended>(p[1]) * q[0]) * r[2];
    const Extended t3 = (static_cast<Extended>(q[2]) * r[1]) * p[0];
    return static_cast<double>(((s1 + s2) + s3) - ((t1 + t2) + t3));
  };
  const auto a = column(0), b = column(1), c = column(2), d = column(3);
  const double dets[4] = {det(a, b, c), det(d, b, c), det(a, d, c), det(a, b, d)};
  for (const double v : dets) {
    if (solver::IsInfinite(v)) return {"a determinant is beyond the double range"};
  }
  if (dets[0] == 0) return {"D is zero"};
  double results[3];
  for (int i = 0; i < 3; ++i) {
    const Extended quotient = static_cast<Extended>(dets[i + 1]) / dets[0];
    results[i] = static_cast<double>(quotient);
    if (solver::IsInfinite(results[i])) return {"a quotient is beyond the double range"};
  }
  return {nullptr, results[0], results[1], results[2]};
}

std::string JoinTexts(const std::vector<OwnedText>& texts) {
  std::string all;
  for (const OwnedText& t : texts) {
    all += t.view();
    all += " | ";
  }
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FpState initial = CaptureFpState();
  ResetFpState(initial);

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const unsigned mode = size > 0 ? data[0] : 0;
  const solver::RegionalNumberSettings settings{kSeparators[mode & 3]};
  const unsigned perturbation = (mode >> 2) & 3;

  std::vector<OwnedText> texts;
  const std::size_t header_end = input.find('\n');
  if (header_end != std::string_view::npos) {
    std::string_view rest = input.substr(header_end + 1);
    while (texts.size() + 1 < solver::kCoefficientCount) {
      const std::size_t line_end = rest.find('\n');
      if (line_end == std::string_view::npos) break;
      texts.push_back(Own(rest.substr(0, line_end)));
      rest = rest.substr(line_end + 1);
    }
    texts.push_back(Own(rest));
  }
  while (texts.size() < solver::kCoefficientCount) texts.push_back(Own(kIdentitySystem[texts.size()]));

  solver::CoefficientTexts views;
  std::optional<Extended> values[solver::kCoefficientCount];
  for (std::size_t i = 0; i < texts.size(); ++i) {
    views[i] = texts[i].view();
    values[i] = CheckReading(views[i], settings);
    if (values[i]) CheckWriting(static_cast<double>(*values[i]), settings, views[i]);
    ResetFpState(initial);
  }

  const std::string all_texts = JoinTexts(texts);
  const solver::SolveOutcome outcome = Unchanged("SolveSystem changed the floating-point environment", all_texts,
                                                 [&] { return solver::SolveSystem(views, settings); });
  ResetFpState(initial);
  // Both ways: every data error has a cause found here, and a system
  // without one answers, with the digits of the results worked out here.
  const Reference reference = SolveHere(values);
  if (const std::string* answer = std::get_if<std::string>(&outcome)) {
    if (reference.cause != nullptr) {
      Fail(("SolveSystem answered although " + std::string(reference.cause)).c_str(), all_texts, *answer);
    }
    CheckAnswer(*answer, settings);
    const std::string expected = "Ответ:\rx=" + solver::NumberToText(reference.x, settings) +
                                 "\ry=" + solver::NumberToText(reference.y, settings) +
                                 "\rz=" + solver::NumberToText(reference.z, settings);
    if (*answer != expected) {
      Fail("SolveSystem's results are not the fixed sequence of roundings", all_texts,
           *answer + " instead of " + expected);
    }
  } else if (reference.cause == nullptr) {
    Fail("SolveSystem gave the data error although every text reads, every coefficient, determinant and "
         "quotient is finite and D is not zero",
         all_texts);
  }
  // The fixed seed: the identity system (also what an empty input gives)
  // has the answer 1, 2, 3 with either separator.
  bool identity = true;
  for (std::size_t i = 0; i < solver::kCoefficientCount; ++i) identity &= views[i] == kIdentitySystem[i];
  if (identity && outcome != solver::SolveOutcome(std::string("Ответ:\rx=1\ry=2\rz=3"))) {
    Fail("the identity system does not give x=1, y=2, z=3", all_texts);
  }
  ResetFpState(initial);

  // The same calls again with the caller's floating-point state disturbed:
  // the results stay the same to the bit and the disturbed state survives.
  if (perturbation != 0) {
    if (perturbation & 2) SetX87ControlWord(kOtherControlWords[(mode >> 4) % 3]);
    if (perturbation & 1) RaiseX87Flags(0x0030);  // inexact and underflow
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::optional<Extended> again =
          Unchanged("TryTextToNumber did not keep the caller's floating-point state", views[i],
                    [&] { return solver::TryTextToNumber(views[i], settings.decimal_separator); });
      if (again.has_value() != values[i].has_value() || (again && !SameBits(*again, *values[i]))) {
        Fail("TryTextToNumber depends on the caller's floating-point state", views[i]);
      }
    }
    const solver::SolveOutcome again = Unchanged("SolveSystem did not keep the caller's floating-point state",
                                                 all_texts, [&] { return solver::SolveSystem(views, settings); });
    if (again != outcome) Fail("SolveSystem depends on the caller's floating-point state", all_texts);
    ResetFpState(initial);
  }
  return 0;
}
