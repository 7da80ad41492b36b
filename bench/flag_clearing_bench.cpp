// What it costs to put the caller's x87 exception flags back after an
// inexact operation, by each instruction that can clear them, next to the
// operation alone: the floor under every solve that uses the x87 unit while
// the caller's flags are clear (bench/README.md, "The limit").
#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

double one = 1.0, three = 3.0, result;

// One inexact division, stored: it raises the inexact flag.
inline void InexactDivision() {
  __asm__ volatile("fldl %1\n\tfdivl %2\n\tfstpl %0" : "=m"(result) : "m"(one), "m"(three) : "memory");
}

// The x87 environment as fnstenv writes it (28 bytes).
struct Environment {
  std::uint16_t control, pad0, status, pad1, tags, pad2;
  std::uint32_t rest[4];
};

void DivisionAlone(benchmark::State& state) {
  for (auto _ : state) InexactDivision();
  __asm__ volatile("fnclex" : : : "memory");
}

void Fnclex(benchmark::State& state) {
  for (auto _ : state) {
    InexactDivision();
    __asm__ volatile("fnclex" : : : "memory");
  }
}

// The same instruction with no flag to clear.
void FnclexNothingRaised(benchmark::State& state) {
  for (auto _ : state) __asm__ volatile("fnclex" : : : "memory");
}

void Fninit(benchmark::State& state) {
  for (auto _ : state) {
    InexactDivision();
    __asm__ volatile("fninit" : : : "memory");
  }
}

// A prepared environment: default control word, no flags, empty stack.
void FldenvPrepared(benchmark::State& state) {
  static const Environment prepared{0x037F, 0, 0, 0, 0xFFFF, 0, {0, 0, 0, 0}};
  for (auto _ : state) {
    InexactDivision();
    __asm__ volatile("fldenv %0" : : "m"(prepared) : "memory");
  }
}

// The way for a caller with flags of its own: read, edit, load.
void FnstenvFldenv(benchmark::State& state) {
  for (auto _ : state) {
    Environment env;
    InexactDivision();
    __asm__ volatile("fnstenv %0" : "=m"(env) : : "memory");
    env.status = static_cast<std::uint16_t>(env.status & ~0x00FF);
    __asm__ volatile("fldenv %0" : : "m"(env) : "memory");
  }
}

// A saved state put back after each division, whole: saved once (with the
// flags clear), loaded after every division.
struct X87Area {
  alignas(16) unsigned char bytes[108];
};
struct FxArea {
  alignas(16) unsigned char bytes[512];
};
void Save(X87Area& a) { __asm__ volatile("fnclex\n\tfnsave %0\n\tfrstor %0" : "+m"(a.bytes) : : "memory"); }
void Restore(const X87Area& a) { __asm__ volatile("frstor %0" : : "m"(a.bytes) : "memory"); }
void Save(FxArea& a) { __asm__ volatile("fnclex\n\tfxsave %0" : "=m"(a.bytes) : : "memory"); }
void Restore(const FxArea& a) { __asm__ volatile("fxrstor %0" : : "m"(a.bytes) : "memory"); }

template <typename Area>
void RestoreSaved(benchmark::State& state) {
  static Area area;
  Save(area);
  for (auto _ : state) {
    InexactDivision();
    Restore(area);
  }
}

void Frstor(benchmark::State& state) { RestoreSaved<X87Area>(state); }
void Fxrstor(benchmark::State& state) { RestoreSaved<FxArea>(state); }

BENCHMARK(DivisionAlone);
BENCHMARK(Fnclex);
BENCHMARK(FnclexNothingRaised);
BENCHMARK(Fninit);
BENCHMARK(FldenvPrepared);
BENCHMARK(FnstenvFldenv);
BENCHMARK(Frstor);
BENCHMARK(Fxrstor);

}  // namespace
