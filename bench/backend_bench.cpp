// SolveSystem with the x87 arithmetic and with the integer one, side by side
// in one run on the same systems. Both go through the same wrapper, compiled
// once for each arithmetic.
#include <benchmark/benchmark.h>

#include <array>
#include <cfenv>
#include <optional>
#include <string>
#include <string_view>

#include "naive_solve.h"

bool SolveX87(const std::string_view* texts, std::string* answer) noexcept;
bool SolveInteger(const std::string_view* texts, std::string* answer) noexcept;

namespace {

using Texts = std::array<std::string_view, 12>;

struct Case {
  const char* label;
  Texts texts;  // a1 b1 c1 d1  a2 b2 c2 d2  a3 b3 c3 d3
};

const Case kCases[] = {
    // Exact determinants: the answer 1, 2, 3.
    {"integer-answer", {"1.0", "1.0", "1.0", "6.00", "1.0", "-1.0", "1.0", "2.00", "2.0", "1.0", "-1.0", "1.00"}},
    // Short decimals: inexact products and quotients, fifteen-digit answers.
    {"decimal-answer", {"1.5", "-2.25", "0.75", "3.1", "-0.5", "1.125", "2", "-4.75", "2.5", "0.5", "-1.25", "0.2"}},
    // Full-length coefficients with exponents: every operation rounds.
    {"long-decimals",
     {"3.14159265358979", "-2.71828182845905e3", "1.41421356237310e-2", "0.577215664901533", "-1.61803398874989",
      "6.02214076e23", "-1.380649e-23", "2.99792458e8", "9.80665", "-6.62607015e-34", "1.602176634e-19",
      "8.314462618"}},
};

// The x87 copy's time depends on the caller's exception flags: with all
// clear, as in a fresh process (and in the program, which runs no other x87
// arithmetic), an inexact solve clears the inexact flag it raised at the
// end, which costs some 60 ns; with the flag already raised there is
// nothing to clear. Every row starts from a known state: otherwise the flags
// that the naive solve's long double arithmetic leaves raised carry over to
// whichever row the interleaving runs next. The integer copy touches no
// flag, so only the x87 copy gets a row of each.
enum class CallerFlags { kClear, kInexactSet };

void PrepareFlags(CallerFlags flags) {
  std::feclearexcept(FE_ALL_EXCEPT);
  if (flags == CallerFlags::kInexactSet) {
    volatile long double one = 1, three = 3;
    long double third = one / three;  // raises inexact on the x87 unit
    benchmark::DoNotOptimize(third);
  }
}

void Solve(benchmark::State& state, bool (*solve)(const std::string_view*, std::string*), const Texts* texts,
           CallerFlags flags) {
  std::string answer;
  if (!solve(texts->data(), &answer)) {
    state.SkipWithError("the system gave a data error");
    return;
  }
  PrepareFlags(flags);
  for (auto _ : state) {
    const bool solved = solve(texts->data(), &answer);
    benchmark::DoNotOptimize(solved);
    benchmark::DoNotOptimize(answer);
    benchmark::ClobberMemory();
  }
}

// The yardstick that solver_bench uses too, on the same texts.
void Naive(benchmark::State& state, const Texts* texts) {
  bench::Texts owned;
  for (std::size_t i = 0; i < owned.size(); ++i) owned[i] = std::string((*texts)[i]);
  if (!bench::NaiveSolve(owned)) {
    state.SkipWithError("the naive solve failed");
    return;
  }
  for (auto _ : state) {
    std::optional<std::string> answer = bench::NaiveSolve(owned);
    benchmark::DoNotOptimize(answer);
    benchmark::ClobberMemory();
  }
}

// Both arithmetic must give the same answer text, or the timing is moot.
const bool kRegistered = [] {
  for (const Case& c : kCases) {
    std::string x87, integer;
    const bool a = SolveX87(c.texts.data(), &x87);
    const bool b = SolveInteger(c.texts.data(), &integer);
    if (a != b || x87 != integer) std::abort();
    benchmark::RegisterBenchmark((std::string("SolveSystem/x87/") + c.label).c_str(), Solve, SolveX87, &c.texts,
                                 CallerFlags::kClear);
    benchmark::RegisterBenchmark((std::string("SolveSystem/x87_inexact_set/") + c.label).c_str(), Solve, SolveX87,
                                 &c.texts, CallerFlags::kInexactSet);
    benchmark::RegisterBenchmark((std::string("SolveSystem/integer/") + c.label).c_str(), Solve, SolveInteger,
                                 &c.texts, CallerFlags::kClear);
    benchmark::RegisterBenchmark((std::string("SolveSystem/naive/") + c.label).c_str(), Naive, &c.texts);
  }
  return true;
}();

}  // namespace
