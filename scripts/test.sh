#!/usr/bin/env bash
# Builds and runs every check of the program, in named steps:
#   main          the main build (g++, RelWithDebInfo, -Werror, benchmarks built) and its tests
#   sanitizers    the same tests built with clang++ under address and undefined-behaviour sanitizers
#   determinism   the same digits from g++ and clang++ at -O0, -O2 and -O3 -march=native
#   integer       every test with the integer extended arithmetic, and the six builds of
#                 determinism again on it, against the x87 builds' output
#   machines      the same digits from the x87 and the integer arithmetic on x86-64, and
#                 from aarch64, riscv64 and s390x builds under qemu-user
#   mingw         the solver and its tests cross-built for Windows with MinGW-w64 (x87 and
#                 integer arithmetic), run under wine
#   web           the page: its WebAssembly build, its browser tests, its differential run
#   fuzz          a bounded fuzzing run (60 s)
#   benchmarks    the benchmarks still run and every timed row is valid
#   package       the Debian package: built, lintian clean, and (as root) installed,
#                 started and removed
#   windows       the Windows programs cross-built with MinGW-w64, under Wine: solve3.exe
#                 on the corpus, the window driven by xdotool, the zip and the installer
#
#   scripts/test.sh                   every step, in this order
#   scripts/test.sh --list            the step names, one a line
#   scripts/test.sh --step NAME ...   only the named steps (--step may be given again)
#   scripts/test.sh --clean ...       the chosen steps' build folders are removed first
#
# Each step keeps its build folder (build/PRESET for the CMakePresets.json
# configurations, build/test/STEP for the rest) and configures it again on
# every run, so a second run builds only what changed; --clean starts afresh.
# JOBS limits the parallel compile and test jobs (default: every core this
# process may run on). Ends with the line "steps: N passed, N failed".
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Tests that would skip on a machine without what they need (the ru_RU and
# de_DE locales) fail instead under CI; .ci/run comes here without setting it.
export CI="${CI:-true}"

all_steps=(main sanitizers determinism integer machines mingw web fuzz benchmarks package windows)
declare -A title=(
  [main]="main build and tests (g++, -Werror)"
  [sanitizers]="sanitizer build and tests (clang++, address + undefined)"
  [determinism]="same digits from g++ and clang++ at -O0, -O2, -O3 -march=native"
  [integer]="whole suite with the integer extended arithmetic (g++, SOLVER_SOFT_EXTENDED=ON)"
  [machines]="same digits from the x87 and the integer arithmetic, on x86-64, aarch64, riscv64, s390x (qemu)"
  [mingw]="the solver and its tests for 64-bit Windows (MinGW-w64), run under wine"
  [web]="web page: WebAssembly build, browser tests, differential run"
  [fuzz]="fuzzing for 60 s"
  [benchmarks]="benchmarks still run"
  [package]="Debian package: built, lintian clean, installed, started, removed"
  [windows]="Windows programs under wine: solve3.exe, the window, the zip and the installer"
)
out="$root/build/test"
# The folders each step owns, under the source tree, which --clean removes.
declare -A folders=(
  [main]="build/tests"
  [sanitizers]="build/sanitizers"
  [determinism]="build/test/determinism"
  [integer]="build/integer build/test/determinism-integer"
  [machines]="build/test/machines"
  [mingw]="build/mingw build/mingw-integer"
  [web]="build/test/web build/page"
  [fuzz]="build/test/fuzz build/test/fuzz.log"
  [benchmarks]="build/test/benchmarks"
  [package]="build/test/package"
  [windows]="build/windows build/windows-release build/test/windows"
)

usage() {
  echo "usage: $0 [--clean] [--step NAME]... | --list" >&2
  exit 2
}
chosen=()
clean=0
while [[ $# -gt 0 ]]; do
  case $1 in
    --list) printf '%s\n' "${all_steps[@]}"; exit 0 ;;
    --clean) clean=1; shift ;;
    --step)
      [[ $# -ge 2 ]] || usage
      if [[ -z ${title[$2]+set} ]]; then
        echo "test.sh: no step \"$2\"; the steps are: ${all_steps[*]}" >&2
        exit 2
      fi
      chosen+=("$2")
      shift 2
      ;;
    *) usage ;;
  esac
done
[[ ${#chosen[@]} -gt 0 ]] || chosen=("${all_steps[@]}")

"$root/scripts/install-deps.sh" || exit 1
jobs=${JOBS:-$(nproc)}
export JOBS=$jobs
mkdir -p "$out"

# configure_and_build PRESET [TARGET...]: configures build/PRESET from its
# preset (again, if it exists) and builds it; the compiler's progress lines
# are left out, its messages shown.
configure_and_build() {
  local preset=$1
  shift
  local targets=()
  [[ $# -gt 0 ]] && targets=(--target "$@")
  cmake --preset "$preset" >/dev/null || return 1
  cmake --build --preset "$preset" -j "$jobs" "${targets[@]+"${targets[@]}"}" 2>&1 | grep -Ev '^\[ *[0-9]+%\]'
  [[ ${PIPESTATUS[0]} -eq 0 ]]
}

step_main() {
  configure_and_build tests &&
    ctest --preset tests -j "$jobs"
}

step_sanitizers() {
  # Leaks are checked everywhere, the window's code included; the window's
  # tests run apart because they record full stacks (see CMakePresets.json).
  configure_and_build sanitizers || return 1
  local status=0
  ctest --preset sanitizers -j "$jobs" || status=1
  ctest --preset sanitizers-window -j "$jobs" || status=1
  return $status
}

step_determinism() {
  bash "$root/tests/determinism/compare_builds.sh" "$root" "$out/determinism"
}

step_integer() {
  # Every test again with the integer extended arithmetic forced on x86-64,
  # the arithmetic that machines without the x87 use.
  configure_and_build integer &&
    ctest --preset integer -j "$jobs" || return 1
  # The six compiler and optimisation builds again on this arithmetic, and
  # their output against the x87 builds' of the determinism step.
  if [[ ! -f $out/determinism/output-g++--O0.txt ]]; then
    echo "integer: the x87 builds' output is not there yet: the determinism step first"
    step_determinism || return 1
  fi
  CMAKE_ARGS=-DSOLVER_SOFT_EXTENDED=ON bash "$root/tests/determinism/compare_builds.sh" "$root" "$out/determinism-integer" ||
    return 1
  if cmp -s "$out/determinism/output-g++--O0.txt" "$out/determinism-integer/output-g++--O0.txt"; then
    echo "determinism: the integer arithmetic's builds give the x87 builds' output"
  else
    echo "determinism: FAILED: the integer arithmetic's output differs from the x87 builds'"
    return 1
  fi
}

step_machines() {
  bash "$root/tests/determinism/cross_machines.sh" "$root" "$out/machines"
}

step_mingw() {
  bash "$root/tests/windows/mingw_build.sh" "$root"
}

step_benchmarks() {
  # Google Benchmark exits with 0 even when a benchmark skipped its loop with
  # an error (a solve that gave the data error, a text that was rejected):
  # summarize.py fails on any such row and on a report without benchmarks.
  local dir="$out/benchmarks" status=0
  mkdir -p "$dir"
  configure_and_build tests solver_bench backend_bench flag_clearing_bench || return 1
  "$root/build/tests/bench/solver_bench" --benchmark_min_time=0.01 \
    --benchmark_out="$dir/bench.json" --benchmark_out_format=json >"$dir/bench.txt" 2>&1 || status=$?
  if [[ $status -ne 0 ]]; then
    echo "benchmarks: solver_bench exited with status $status"
    tail -n 20 "$dir/bench.txt"
    return 1
  fi
  python3 "$root/bench/summarize.py" "$dir/bench.json" >"$dir/bench-summary.txt" || status=$?
  grep -c '^| `' "$dir/bench-summary.txt" | sed 's/^/benchmarks: inputs timed: /'
  [[ $status -eq 0 ]] || { echo "benchmarks: FAILED (summarize.py exited with status $status)"; return 1; }
  # The two arithmetic's copies of the solve (the binary stops when their
  # answers differ) and the flag-clearing costs.
  local name
  for name in backend_bench flag_clearing_bench; do
    "$root/build/tests/bench/$name" --benchmark_min_time=0.01 >"$dir/$name.txt" 2>&1 || status=$?
    if [[ $status -ne 0 ]] || grep -q 'ERROR OCCURRED' "$dir/$name.txt"; then
      echo "benchmarks: $name FAILED (status $status)"
      tail -n 20 "$dir/$name.txt"
      return 1
    fi
    echo "benchmarks: $name ran"
  done
}

step_fuzz() {
  # The fuzzer's progress lines go to a log; its closing statistics are shown.
  local status=0
  bash "$root/fuzz/run.sh" "$out/fuzz" 60 >"$out/fuzz.log" 2>&1 || status=$?
  grep -E '^(Done|stat::|fuzz/run.sh|==[0-9]+==|SUMMARY)' "$out/fuzz.log" | tail -n 12
  [[ $status -eq 0 ]] || tail -n 40 "$out/fuzz.log"
  return $status
}

step_package() {
  # dpkg-buildpackage writes the packages beside the source tree, so it
  # builds a fresh copy (and cleans it first, as a package build does).
  # The package's own build skips the tests (see debian/rules).
  local dir="$out/package"
  rm -rf "$dir"
  mkdir -p "$dir/src"
  (cd "$root" && tar --exclude=./build --exclude=./.git -cf - .) | tar -xf - -C "$dir/src" || return 1
  if ! (cd "$dir/src" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b) >"$dir/build.log" 2>&1; then
    tail -n 40 "$dir/build.log"
    return 1
  fi
  local deb
  deb=$(echo "$dir"/system-solver_*.deb)
  dpkg-deb -f "$deb" Package Version Installed-Size Depends
  lintian --fail-on error,warning "$dir"/*.changes 2>&1 | grep -v '^running with root privileges'
  [[ ${PIPESTATUS[0]} -eq 0 ]] || return 1
  if [[ $(id -u) -ne 0 ]]; then
    echo "not root: the package is built and checked, but not installed"
    return 0
  fi
  bash "$root/tests/package/installed_package_test.sh" "$deb"
}

step_web() {
  # The page built with emscripten, its browser tests in Debian's chromium
  # (playwright-core from the lock file, no browser download) and the
  # WebAssembly solver against the companion of the main build.
  local dir="$out/web" status=0
  mkdir -p "$dir"
  bash "$root/scripts/web.sh" --build "$dir/site" || return 1
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --prefix "$root/tests/web" >"$dir/npm.log" 2>&1 ||
    { tail -n 20 "$dir/npm.log"; return 1; }
  (cd "$root/tests/web" && WEB_DIR="$dir/site" node --test solver_module_test.js browser_test.js field_paste_test.js solver_load_test.js \
    install_test.js audit_test.js) >"$dir/browser.log" 2>&1 ||
    status=$?
  grep -E '^(not ok|# (tests|pass|fail))' "$dir/browser.log"
  [[ $status -eq 0 ]] || { tail -n 60 "$dir/browser.log"; return 1; }
  configure_and_build tests solve3 || return 1
  SOLVE3="$root/build/tests/tools/solve3" bash "$root/tests/web/differential.sh" "$dir/site" "$dir/differential"
}

step_windows() {
  bash "$root/scripts/windows.sh" --test "$out/windows"
}

passed=0
failed=0
failures=()
for name in "${chosen[@]}"; do
  echo
  echo "==== $name: ${title[$name]}"
  if [[ $clean -eq 1 ]]; then
    for f in ${folders[$name]}; do rm -rf "${root:?}/$f"; done
  fi
  if "step_$name"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failures+=("$name")
  fi
done

echo
echo "==== summary"
for f in "${failures[@]+"${failures[@]}"}"; do echo "failed: $f"; done
echo "steps: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
