// Cramer's rule on coefficients already rounded to double: the four
// determinants and the three quotients, each rounded to double. Inline for
// the solve command; the benchmarks time the steps one by one through it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "solver/extended.h"
#include "solver/solve_system.h"

namespace solver::internal {

// Two ways to the same values. Systems of small integers (SmallIntegers)
// have determinants that no operation rounds; 64-bit integers give them,
// and their quotients come from the integer implementation of the extended
// format, which raises no floating-point flag: such a solve needs no
// floating-point scope at all. Every other system is computed in Extended.
// (On the x87 unit that raises the inexact flag, which the caller's scope
// then clears at some 60 ns; the integer implementation would avoid that,
// but its branches depend on the operands, and on varied systems, as the
// companion streams them, their mispredictions cost several times more.)

// The coefficients of one column. The x87 unit keeps them as the doubles
// they are: each product then loads or multiplies by a double straight from
// memory (widening a double is exact, so the operation and its rounding are
// the same), and no 10-byte value is stored or reloaded, which is slow. The
// integer arithmetic widens them once for all four determinants and reads
// each where it is used, since its values do not fit in registers anyway.
using ColumnValue = std::conditional_t<kSoftwareExtended, Extended, double>;
struct Column {
  ColumnValue row1, row2, row3;  // the value of this column in equations 1, 2, 3
};

// Rounding point: where an extended value becomes a stored double. The
// rounding overflows to infinity when the magnitude is at least
// 2^1024 - 2^970, which the callers report; smaller values round gradually
// to subnormals or zero. (A plain double, not an optional: where these
// functions are not inlined, GCC returns an optional<double> through a
// byte store and a wider load of the same memory, which stalls each call.)
template <typename Arithmetic>
double RoundToDouble(Arithmetic value) noexcept {
  return static_cast<double>(value);
}

// a * b and x * b, one extended multiplication each. On the x87 unit with
// the doubles as operands in memory: otherwise GCC loads every coefficient
// into a register once, shares products between the four determinants and,
// short of registers, stores and reloads them as 10-byte values, which
// costs more than the multiplications. (Volatile so that they are neither
// shared nor merged.) Widening a double is exact, so each result is that of
// the operation on Extended values.
inline Extended Product(const ColumnValue& a, const ColumnValue& b) noexcept {
#if !SOLVER_SOFT_EXTENDED && (defined(__x86_64__) || defined(__i386__))
  Extended x;
  __asm__ volatile("fldl %1\n\tfmull %2" : "=t"(x) : "m"(a), "m"(b));
  return x;
#else
  return Extended(a) * b;
#endif
}

inline Extended TimesDouble(Extended x, const ColumnValue& b) noexcept {
#if !SOLVER_SOFT_EXTENDED && (defined(__x86_64__) || defined(__i386__))
  __asm__ volatile("fmull %1" : "+t"(x) : "m"(b));
  return x;
#else
  return x * b;
#endif
}

// det(P, Q, R), the determinant of the matrix with columns P, Q, R, in
// exactly this grouping; every line is one extended operation. Another
// grouping or order of summation changes the last bits of the answer.
// Infinite when the rounding to double overflows.
// Precondition: a FloatingPointScope is active.
[[gnu::always_inline]] inline double Determinant(const Column& p, const Column& q, const Column& r) noexcept {
  const ColumnValue &p1 = p.row1, &p2 = p.row2, &p3 = p.row3;
  const ColumnValue &q1 = q.row1, &q2 = q.row2, &q3 = q.row3;
  const ColumnValue &r1 = r.row1, &r2 = r.row2, &r3 = r.row3;

  Extended s1 = Product(p1, q2);
  s1 = TimesDouble(s1, r3);
  Extended s2 = Product(q1, r2);
  s2 = TimesDouble(s2, p3);
  Extended s3 = Product(p2, q3);
  s3 = TimesDouble(s3, r1);
  Extended s = s1 + s2;
  s = s + s3;

  Extended t1 = Product(p3, q2);
  t1 = TimesDouble(t1, r1);
  Extended t2 = Product(p2, q1);
  t2 = TimesDouble(t2, r3);
  Extended t3 = Product(q3, r2);
  t3 = TimesDouble(t3, p1);
  Extended t = t1 + t2;
  t = t + t3;

  const Extended det = s - t;
  return RoundToDouble(det);
}

// The same for integer coefficients below 2^20 in magnitude: every product
// of three is then below 2^60, every sum of three below 2^62 and D below
// 2^63, so none of the extended operations rounds, and 64-bit integers give
// the same value; it is then rounded to double once, as there. (Only a zero
// result may have the other sign: the rounded operations give -0 where s
// is -0 and t is +0. Both zeros are written "0", and a zero D fails with
// either sign, so the answer is the same.)
inline double SmallIntegerDeterminant(const std::int64_t* p, const std::int64_t* q, const std::int64_t* r) noexcept {
  // Columns with stride 4 in the field order.
  const std::int64_t p1 = p[0], p2 = p[4], p3 = p[8];
  const std::int64_t q1 = q[0], q2 = q[4], q3 = q[8];
  const std::int64_t r1 = r[0], r2 = r[4], r3 = r[8];
  const std::int64_t s = p1 * q2 * r3 + q1 * r2 * p3 + p2 * q3 * r1;
  const std::int64_t t = p3 * q2 * r1 + p2 * q1 * r3 + q3 * r2 * p1;
  const std::int64_t det = s - t;
  const bool negative = det < 0;
  const auto magnitude = static_cast<std::uint64_t>(negative ? -det : det);
  std::uint64_t bits = negative ? std::uint64_t{1} << 63 : 0;
  if (magnitude != 0) soft::RoundToDouble(soft::FromInteger(magnitude), negative, &bits);  // below 2^63: finite
  return std::bit_cast<double>(bits);
}

// The coefficients as integers when every one is an integer below 2^20 in
// magnitude (zeros included). Without a branch per coefficient: such a
// value has a binary exponent t of 0 ... 19, and no fraction bit is left
// below the point when the fraction is shifted up by 12 + t.
inline bool SmallIntegers(const double (&k)[kCoefficientCount], std::int64_t (&out)[kCoefficientCount]) noexcept {
  constexpr std::uint64_t kFraction = (std::uint64_t{1} << 52) - 1;
  std::uint64_t failed = 0;
  for (std::size_t i = 0; i < kCoefficientCount; ++i) {
    const auto bits = std::bit_cast<std::uint64_t>(k[i]);
    const std::uint64_t magnitude = bits & ~(std::uint64_t{1} << 63);
    const std::uint64_t t = (magnitude >> 52) - 1023;  // wraps around below 1
    const std::uint64_t shift = t & 31;  // t itself where it passes
    failed |= (t > 19 || (magnitude << (12 + shift)) != 0) && magnitude != 0 ? 1 : 0;
    const std::uint64_t value = magnitude == 0 ? 0 : ((magnitude & kFraction) | (kFraction + 1)) >> (52 - shift);
    const auto integer = static_cast<std::int64_t>(value);
    out[i] = (bits >> 63) != 0 ? -integer : integer;
  }
  return failed == 0;
}

// D, Dx, Dy, Dz of small integers (SmallIntegers gave them), each exact
// and rounded to double once.
inline void SmallIntegerDeterminants(const std::int64_t (&m)[kCoefficientCount], double (&out)[4]) noexcept {
  out[0] = SmallIntegerDeterminant(m + 0, m + 1, m + 2);
  out[1] = SmallIntegerDeterminant(m + 3, m + 1, m + 2);
  out[2] = SmallIntegerDeterminant(m + 0, m + 3, m + 2);
  out[3] = SmallIntegerDeterminant(m + 0, m + 1, m + 3);
}

// Determinant's six products of two coefficients, by where they come
// from: four of the columns P and Q, two of Q and R. D and Dz have the
// same P and Q, D and Dx the same Q and R, so the four determinants need
// 18 such products, not 24. The same operation on the same operands gives
// the same value, so sharing them changes no bit. Only for the integer
// arithmetic: its operations are calls' worth of instructions each, while
// on the x87 unit a shared product would have to be kept somewhere, which
// costs more than multiplying again (see Product).
struct PairProducts {
  Extended p1q2, p2q3, p3q2, p2q1;
};
struct CrossProducts {
  Extended q1r2, q3r2;
};
[[gnu::always_inline]] inline PairProducts PairsOf(const Column& p, const Column& q) noexcept {
  return {Product(p.row1, q.row2), Product(p.row2, q.row3), Product(p.row3, q.row2), Product(p.row2, q.row1)};
}
[[gnu::always_inline]] inline CrossProducts CrossOf(const Column& q, const Column& r) noexcept {
  return {Product(q.row1, r.row2), Product(q.row3, r.row2)};
}

// Determinant(p, q, r) from those products, in its grouping and order.
[[gnu::always_inline]] inline double DeterminantOfProducts(const PairProducts& pq, const CrossProducts& qr,
                                                           const Column& p, const Column& r) noexcept {
  Extended s1 = TimesDouble(pq.p1q2, r.row3);
  Extended s2 = TimesDouble(qr.q1r2, p.row3);
  Extended s3 = TimesDouble(pq.p2q3, r.row1);
  Extended s = s1 + s2;
  s = s + s3;

  Extended t1 = TimesDouble(pq.p3q2, r.row1);
  Extended t2 = TimesDouble(pq.p2q1, r.row3);
  Extended t3 = TimesDouble(qr.q3r2, p.row1);
  Extended t = t1 + t2;
  t = t + t3;

  const Extended det = s - t;
  return RoundToDouble(det);
}

// D, Dx, Dy, Dz in this order, each rounded to double at once; false when
// a rounding overflows (the later ones are then not computed).
// Precondition: a FloatingPointScope is active.
inline bool Determinants(const double (&k)[kCoefficientCount], double (&out)[4]) noexcept {
  // Widening a double is exact.
  const Column a{ColumnValue(k[0]), ColumnValue(k[4]), ColumnValue(k[8])};
  const Column b{ColumnValue(k[1]), ColumnValue(k[5]), ColumnValue(k[9])};
  const Column c{ColumnValue(k[2]), ColumnValue(k[6]), ColumnValue(k[10])};
  const Column d{ColumnValue(k[3]), ColumnValue(k[7]), ColumnValue(k[11])};
  if constexpr (kSoftwareExtended) {
    const PairProducts ab = PairsOf(a, b);
    const CrossProducts bc = CrossOf(b, c);
    out[0] = DeterminantOfProducts(ab, bc, a, c);
    if (IsInfinite(out[0])) return false;
    out[1] = DeterminantOfProducts(PairsOf(d, b), bc, d, c);
    if (IsInfinite(out[1])) return false;
    out[2] = DeterminantOfProducts(PairsOf(a, d), CrossOf(d, c), a, c);
    if (IsInfinite(out[2])) return false;
    out[3] = DeterminantOfProducts(ab, CrossOf(b, d), a, d);
    return !IsInfinite(out[3]);
  }
  out[0] = Determinant(a, b, c);
  if (IsInfinite(out[0])) return false;
  out[1] = Determinant(d, b, c);
  if (IsInfinite(out[1])) return false;
  out[2] = Determinant(a, d, c);
  if (IsInfinite(out[2])) return false;
  out[3] = Determinant(a, b, d);
  return !IsInfinite(out[3]);
}

// The quotient is rounded twice, to 64 bits by the division and then to 53
// bits at the rounding point; that double rounding is part of the result.
// Precondition: denominator is not zero. Infinite when the rounding to
// double overflows. Arithmetic is Extended (under a FloatingPointScope) or
// IntegerExtended.
template <typename Arithmetic>
double Quotient(double numerator, double denominator) noexcept {
  const Arithmetic q = Arithmetic(numerator) / Arithmetic(denominator);
  return RoundToDouble(q);
}

}  // namespace solver::internal
