// The yardstick of the solve benchmarks: the obvious way to write the solve
// command with the C library.
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace bench {

// a1 b1 c1 d1  a2 b2 c2 d2  a3 b3 c3 d3
using Texts = std::array<std::string, 12>;

// The obvious way to write the command with the C library: strtold, Cramer's
// rule in extended precision, "%.15Lg". It does not give the required
// digits in every case; it is only the yardstick for speed.
inline std::optional<std::string> NaiveSolve(const Texts& texts) {
  double k[12];
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const char* text = texts[i].c_str();
    char* end = nullptr;
    const long double value = std::strtold(text, &end);
    if (end == text || *end != '\0') return std::nullopt;
    k[i] = static_cast<double>(value);
    if (!std::isfinite(k[i])) return std::nullopt;
  }
  const auto det = [](const double* p, const double* q, const double* r) {
    // Columns with stride 4 in the row-major field order.
    const long double s = static_cast<long double>(p[0]) * q[4] * r[8] + static_cast<long double>(q[0]) * r[4] * p[8] +
                       static_cast<long double>(p[4]) * q[8] * r[0];
    const long double t = static_cast<long double>(p[8]) * q[4] * r[0] + static_cast<long double>(p[4]) * q[0] * r[8] +
                       static_cast<long double>(q[8]) * r[4] * p[0];
    return s - t;
  };
  const double* a = &k[0];
  const double* b = &k[1];
  const double* c = &k[2];
  const double* d = &k[3];
  const long double dd = det(a, b, c);
  if (dd == 0) return std::nullopt;
  const long double x = det(d, b, c) / dd;
  const long double y = det(a, d, c) / dd;
  const long double z = det(a, b, d) / dd;
  char xs[48], ys[48], zs[48];
  std::snprintf(xs, sizeof xs, "%.15Lg", x);
  std::snprintf(ys, sizeof ys, "%.15Lg", y);
  std::snprintf(zs, sizeof zs, "%.15Lg", z);
  std::string answer;
  answer.reserve(96);
  answer += "Ответ:\rx=";
  answer += xs;
  answer += "\ry=";
  answer += ys;
  answer += "\rz=";
  answer += zs;
  return answer;
}

}  // namespace bench
