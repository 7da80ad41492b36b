// Side-by-side timings of the solver's conversions and solve command against
// the C and C++ library routines that do comparable work on the same inputs.
//
// Names are Family/implementation/input, so that every "solver" row has its
// baselines right next to it; bench/summarize.py turns a JSON run into a
// table of medians and ratios.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cfenv>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "solver/extended.h"
#include "solver/number_to_text.h"
#include "solver/regional_settings.h"
#include "solver/solve_system.h"
#include "solver/text_to_number.h"
#include "solver/internal/cramer.h"
#include "solver/internal/read_number.h"
#include "solver/internal/write_number.h"
#include "naive_solve.h"

namespace {

using solver::Extended;

// strtold and snprintf follow LC_NUMERIC. Nothing in this program calls
// setlocale, so it is "C" already; saying so keeps the baselines honest if
// the benchmark main ever changes.
const bool kLocaleIsC = [] { return std::setlocale(LC_ALL, "C") != nullptr; }();

constexpr solver::RegionalNumberSettings kPointSettings{U'.'};

// The reading's Extended path (mantissas too long for the integer
// arithmetic, exponents of 512 or more) runs inside a scope that puts back
// the caller's x87 exception flags, clearing what it raised; that clearing
// (fnclex) is slow while a flag is set, so its cost depends on the flags the
// caller leaves standing. Every benchmark therefore starts from a known
// state: the "solver" rows with all flags clear, as in a fresh process, and
// the "SolveSystem/solver_inexact_set" rows with the inexact flag already
// raised, as after any inexact x87 operation of the caller. The solve
// itself, writing, and reading on the integer path do no x87 work at all, so
// the two SolveSystem rows should agree.
enum class CallerFlags { kClear, kInexactSet };

void PrepareFlags(CallerFlags flags) {
  std::feclearexcept(FE_ALL_EXCEPT);
  if (flags == CallerFlags::kInexactSet) {
    volatile Extended one = 1, three = 3;
    Extended third = one / three;  // raises inexact on the x87 unit
    benchmark::DoNotOptimize(third);
  }
}

// ---------------------------------------------------------------------------
// Reading

struct ReadCase {
  const char* text;  // also the benchmark's input label
  std::size_t size;
};

constexpr ReadCase Text(std::string_view text) { return {text.data(), text.size()}; }

// The first five have an exact 64-bit mantissa ("12345678901234567890" is
// still below 2^64); the next four go past 2^64, so every further digit is a
// rounded multiply and add: 25, 30 and 40 digits, and a long fraction with
// an exponent. An exponent of -4000 needs the largest powers of ten.
constexpr ReadCase kReadCases[] = {
    Text("1"),
    Text("-12.25"),
    Text("0.333333333333333"),
    Text("1e-300"),
    Text("12345678901234567890"),
    Text("1234567890123456789012345"),
    Text("123456789012345678901234567890"),
    Text("1234567890123456789012345678901234567890"),
    Text("3.14159265358979323846264338327950288e-5"),
    Text("1e-4000"),
};

// The loops below take their input from memory that ClobberMemory declares
// changed, so nothing is hoisted out of the loop, and they do not store the
// input right before the call: where the solver reads the x87 status word
// (the Extended path), that waits for stores in flight, and a DoNotOptimize
// on the argument would add that wait to the solver's rows only.

void ReadSolver(benchmark::State& state, const ReadCase* c) {
  if (!solver::TryTextToNumber(std::string_view(c->text, c->size), U'.')) {
    state.SkipWithError("text rejected");
    return;
  }
  PrepareFlags(CallerFlags::kClear);
  for (auto _ : state) {
    std::optional<Extended> value = solver::TryTextToNumber(std::string_view(c->text, c->size), U'.');
    benchmark::DoNotOptimize(value);
    benchmark::ClobberMemory();
  }
}

void ReadStrtold(benchmark::State& state, const ReadCase* c) {
  char* end = nullptr;
  std::strtold(c->text, &end);
  if (*end != '\0') {
    state.SkipWithError("strtold did not read the whole text");
    return;
  }
  for (auto _ : state) {
    Extended value = std::strtold(c->text, &end);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
  }
}

void ReadFromChars(benchmark::State& state, const ReadCase* c) {
  // "1e-4000" is below the double range: from_chars reads all of it and
  // reports the range, which is its answer for that text, not a failure.
  double value = 0;
  const std::from_chars_result first = std::from_chars(c->text, c->text + c->size, value);
  if (first.ptr != c->text + c->size ||
      (first.ec != std::errc() && first.ec != std::errc::result_out_of_range)) {
    state.SkipWithError("from_chars failed");
    return;
  }
  for (auto _ : state) {
    std::from_chars_result r = std::from_chars(c->text, c->text + c->size, value);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
}

// ---------------------------------------------------------------------------
// Writing

// Finite doubles from uniformly random bit patterns: exponents over the
// whole range, so nearly all of them come out in scientific notation.
std::vector<double> RandomBitDoubles() {
  std::mt19937_64 random(20261222);
  std::vector<double> values;
  while (values.size() < 1024) {
    const std::uint64_t bits = random();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v)) values.push_back(v);
  }
  return values;
}

// Results as a solve gives them: quotients of short decimals, mostly fixed
// notation with all fifteen digits.
std::vector<double> RandomResultDoubles() {
  std::mt19937_64 random(1222);
  std::uniform_int_distribution<int> numerator(-99999, 99999);
  std::uniform_int_distribution<int> denominator(1, 9999);
  std::vector<double> values;
  for (int i = 0; i < 1024; ++i) values.push_back(numerator(random) / 100.0 / denominator(random));
  return values;
}

struct WriteCase {
  const char* label;
  std::vector<double> values;  // cycled through, one conversion per iteration
};

const std::vector<WriteCase>& WriteCases() {
  static const std::vector<WriteCase> cases = {
      {"1", {1.0}},
      {"-2.5", {-2.5}},
      {"1/3", {1.0 / 3}},
      {"1e-300", {1e-300}},
      {"123456.789", {123456.789}},
      {"largest", {1.7976931348623157e308}},
      {"smallest-subnormal", {5e-324}},
      {"random-bits", RandomBitDoubles()},
      {"random-results", RandomResultDoubles()},
  };
  return cases;
}

// Runs write(value, buffer) over the case's values; the power-of-two sizes
// make the index a mask.
template <typename Write>
void RunWrite(benchmark::State& state, const std::vector<double>& values, Write write) {
  const std::size_t mask = values.size() - 1;  // 1 or 1024 values
  std::size_t i = 0;
  char buffer[64];
  for (auto _ : state) {
    const double v = values[i++ & mask];
    std::size_t n = write(v, buffer);
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
}

void WriteSolver(benchmark::State& state, const std::vector<double>* values) {
  static_assert(solver::kMaxNumberTextBytes <= 64);
  PrepareFlags(CallerFlags::kClear);
  RunWrite(state, *values, [](double v, char* out) { return solver::WriteNumberText(v, U'.', out); });
}

void WriteSolverString(benchmark::State& state, const std::vector<double>* values) {
  PrepareFlags(CallerFlags::kClear);
  const std::size_t mask = values->size() - 1;
  std::size_t i = 0;
  for (auto _ : state) {
    const double v = (*values)[i++ & mask];
    std::string text = solver::NumberToText(v, kPointSettings);
    benchmark::DoNotOptimize(text);
    benchmark::ClobberMemory();
  }
}

void WriteToChars(benchmark::State& state, const std::vector<double>* values) {
  RunWrite(state, *values, [](double v, char* out) {
    return static_cast<std::size_t>(std::to_chars(out, out + 64, v, std::chars_format::general, 15).ptr - out);
  });
}

void WriteSnprintf(benchmark::State& state, const std::vector<double>* values) {
  RunWrite(state, *values,
           [](double v, char* out) { return static_cast<std::size_t>(std::snprintf(out, 64, "%.15g", v)); });
}

// ---------------------------------------------------------------------------
// Solving

using bench::NaiveSolve;
using bench::Texts;

struct SolveCase {
  const char* label;
  Texts texts;  // a1 b1 c1 d1  a2 b2 c2 d2  a3 b3 c3 d3
};

const SolveCase kSolveCases[] = {
    // x + y + z = 6, x - y + z = 2, 2x + y - z = 1, as a user types it with
    // decimals; the answer is x=1, y=2, z=3 (short result texts).
    {"integer-answer", {"1.0", "1.0", "1.0", "6.00", "1.0", "-1.0", "1.0", "2.00", "2.0", "1.0", "-1.0", "1.00"}},
    // Short decimal coefficients whose answer has fifteen-digit results.
    {"decimal-answer", {"1.5", "-2.25", "0.75", "3.1", "-0.5", "1.125", "2", "-4.75", "2.5", "0.5", "-1.25", "0.2"}},
};

void SolveSolver(benchmark::State& state, const Texts* texts, CallerFlags flags) {
  solver::CoefficientTexts views;
  for (std::size_t i = 0; i < views.size(); ++i) views[i] = (*texts)[i];
  if (!std::holds_alternative<std::string>(solver::SolveSystem(views, kPointSettings))) {
    state.SkipWithError("SolveSystem gave a data error");
    return;
  }
  PrepareFlags(flags);
  for (auto _ : state) {
    solver::SolveOutcome outcome = solver::SolveSystem(views, kPointSettings);
    benchmark::DoNotOptimize(outcome);
    benchmark::ClobberMemory();
  }
}

void SolveNaive(benchmark::State& state, const Texts* texts) {
  if (!NaiveSolve(*texts)) {
    state.SkipWithError("the naive solve failed");
    return;
  }
  for (auto _ : state) {
    std::optional<std::string> answer = NaiveSolve(*texts);
    benchmark::DoNotOptimize(answer);
    benchmark::ClobberMemory();
  }
}

// ---------------------------------------------------------------------------
// The limit: the steps of one solve, each timed alone on the same system

// A system's coefficients, determinants and unknowns as the solve computes
// them: integers below 2^20 exactly in 64 bits, everything else in
// Extended. The steps are timed without the floating-point scope that the
// solve puts around Extended work: what the scope costs is part of the gap
// between the sum of the steps and the solve.
struct Steps {
  solver::CoefficientTexts views;
  double k[solver::kCoefficientCount];
  bool small_integers;
  std::int64_t integers[solver::kCoefficientCount];
  double dets[4];
  double unknowns[3];
};

bool ComputeDeterminants(const Steps& steps, double (&dets)[4]) {
  if (steps.small_integers) {
    std::int64_t integers[solver::kCoefficientCount];
    solver::internal::SmallIntegers(steps.k, integers);
    solver::internal::SmallIntegerDeterminants(integers, dets);
    return true;
  }
  return solver::internal::Determinants(steps.k, dets);
}

double ComputeQuotient(const Steps& steps, int i) {
  return steps.small_integers ? solver::internal::Quotient<solver::IntegerExtended>(steps.dets[i + 1], steps.dets[0])
                              : solver::internal::Quotient<solver::Extended>(steps.dets[i + 1], steps.dets[0]);
}

Steps StepsOf(const Texts& texts) {
  Steps steps{};
  const solver::Utf8Char point = solver::EncodeUtf8(U'.');
  for (std::size_t i = 0; i < steps.views.size(); ++i) {
    steps.views[i] = texts[i];
    steps.k[i] = *solver::internal::ReadCoefficient(steps.views[i], point);
  }
  steps.small_integers = solver::internal::SmallIntegers(steps.k, steps.integers);
  ComputeDeterminants(steps, steps.dets);
  for (int i = 0; i < 3; ++i) steps.unknowns[i] = ComputeQuotient(steps, i);
  return steps;
}

void LimitRead(benchmark::State& state, const Texts* texts) {
  const Steps steps = StepsOf(*texts);
  const solver::Utf8Char point = solver::EncodeUtf8(U'.');
  for (auto _ : state) {
    for (const std::string_view text : steps.views) {
      std::optional<double> value = solver::internal::ReadCoefficient(text, point);
      benchmark::DoNotOptimize(value);
    }
    benchmark::ClobberMemory();
  }
}

// With the small integers' test, which the solve makes on every system.
void LimitDeterminants(benchmark::State& state, const Texts* texts) {
  const Steps steps = StepsOf(*texts);
  for (auto _ : state) {
    double dets[4];
    bool finite = ComputeDeterminants(steps, dets);
    benchmark::DoNotOptimize(finite);
    benchmark::DoNotOptimize(dets);
    benchmark::ClobberMemory();
  }
}

void LimitQuotients(benchmark::State& state, const Texts* texts) {
  const Steps steps = StepsOf(*texts);
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) {
      double q = ComputeQuotient(steps, i);
      benchmark::DoNotOptimize(q);
    }
    benchmark::ClobberMemory();
  }
}

void LimitWrite(benchmark::State& state, const Texts* texts) {
  const Steps steps = StepsOf(*texts);
  const solver::Utf8Char point = solver::EncodeUtf8(U'.');
  char buffer[3 * solver::kMaxNumberTextBytes];
  for (auto _ : state) {
    char* p = buffer;
    for (const double v : steps.unknowns) p += solver::internal::WriteNumber(v, point, p);
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
  }
}

// The limit is judged on each step's best time, so the runs report the
// fastest repetition too.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// ---------------------------------------------------------------------------

const bool kRegistered = [] {
  for (const ReadCase& c : kReadCases) {
    const std::string suffix = std::string("/") + c.text;
    benchmark::RegisterBenchmark(("TextToNumber/solver" + suffix).c_str(), ReadSolver, &c);
    benchmark::RegisterBenchmark(("TextToNumber/strtold" + suffix).c_str(), ReadStrtold, &c);
    benchmark::RegisterBenchmark(("TextToNumber/from_chars" + suffix).c_str(), ReadFromChars, &c);
  }
  for (const WriteCase& c : WriteCases()) {
    const std::string suffix = std::string("/") + c.label;
    benchmark::RegisterBenchmark(("NumberToText/solver" + suffix).c_str(), WriteSolver, &c.values);
    benchmark::RegisterBenchmark(("NumberToText/solver_string" + suffix).c_str(), WriteSolverString, &c.values);
    benchmark::RegisterBenchmark(("NumberToText/to_chars" + suffix).c_str(), WriteToChars, &c.values);
    benchmark::RegisterBenchmark(("NumberToText/snprintf" + suffix).c_str(), WriteSnprintf, &c.values);
  }
  for (const SolveCase& c : kSolveCases) {
    const std::string suffix = std::string("/") + c.label;
    benchmark::RegisterBenchmark(("SolveSystem/solver" + suffix).c_str(), SolveSolver, &c.texts, CallerFlags::kClear)
        ->ComputeStatistics("min", Fastest);
    benchmark::RegisterBenchmark(("SolveSystem/solver_inexact_set" + suffix).c_str(), SolveSolver, &c.texts,
                                 CallerFlags::kInexactSet);
    benchmark::RegisterBenchmark(("SolveSystem/naive" + suffix).c_str(), SolveNaive, &c.texts);
  }
  for (const SolveCase& c : kSolveCases) {
    const std::string suffix = std::string("/") + c.label;
    benchmark::RegisterBenchmark(("Limit/read" + suffix).c_str(), LimitRead, &c.texts)->ComputeStatistics("min", Fastest);
    benchmark::RegisterBenchmark(("Limit/determinants" + suffix).c_str(), LimitDeterminants, &c.texts)
        ->ComputeStatistics("min", Fastest);
    benchmark::RegisterBenchmark(("Limit/quotients" + suffix).c_str(), LimitQuotients, &c.texts)
        ->ComputeStatistics("min", Fastest);
    benchmark::RegisterBenchmark(("Limit/write" + suffix).c_str(), LimitWrite, &c.texts)->ComputeStatistics("min", Fastest);
  }
  return kLocaleIsC;
}();

}  // namespace
