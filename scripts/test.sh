#!/usr/bin/env bash
# Builds everything from scratch and runs every test: the main build with
# warnings as errors, the same tests under address and undefined-behaviour
# sanitizers, the cross-compiler determinism check, a bounded fuzzing run
# and a brief benchmark run.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Tests that would skip on a machine without what they need (the ru_RU and
# de_DE locales) fail instead under CI; .ci/run comes here without setting it.
export CI="${CI:-true}"
"$root/scripts/install-deps.sh" || exit 1

out="$root/build/test"
rm -rf "$out"
mkdir -p "$out"
jobs=$(nproc)
passed=0
failed=0
failures=()

step() {  # step NAME COMMAND... : runs one step, records its outcome
  local name=$1
  shift
  echo
  echo "==== $name"
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failures+=("$name")
  fi
}

main_build() {
  cmake -S "$root" -B "$out/main" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOLVER_WERROR=ON \
    -DSOLVER_BUILD_BENCHMARKS=ON >/dev/null &&
    cmake --build "$out/main" -j "$jobs" 2>&1 | grep -Ev '^\[ *[0-9]+%\]' ;
  [[ ${PIPESTATUS[0]} -eq 0 ]] &&
    ctest --test-dir "$out/main" --output-on-failure --no-tests=error -j "$jobs"
}

sanitizer_build() {
  # Leaks are checked everywhere, the window's code included. tests/lsan.supp
  # names the few frames of the toolkit's libraries that keep memory until
  # exit on purpose; to see those frames the window's tests (ui.*) record
  # full stacks, which would make the numeric tests many times slower.
  cmake -S "$root" -B "$out/asan" -DCMAKE_BUILD_TYPE=Debug -DSOLVER_SANITIZE=ON -DSOLVER_WERROR=ON \
    -DCMAKE_CXX_COMPILER=clang++ >/dev/null &&
    cmake --build "$out/asan" -j "$jobs" 2>&1 | grep -Ev '^\[ *[0-9]+%\]' ;
  [[ ${PIPESTATUS[0]} -eq 0 ]] || return 1
  local asan=detect_leaks=1:abort_on_error=1
  local status=0
  ASAN_OPTIONS=$asan UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$root/tests/lsan.supp" \
    ctest --test-dir "$out/asan" --output-on-failure --no-tests=error -j "$jobs" -E '^ui\.' || status=1
  ASAN_OPTIONS=$asan:fast_unwind_on_malloc=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$root/tests/lsan.supp" \
    ctest --test-dir "$out/asan" --output-on-failure --no-tests=error -j "$jobs" -R '^ui\.' || status=1
  return $status
}

software_extended_build() {
  # Every test again with the integer extended arithmetic forced on x86-64,
  # the arithmetic that machines without the x87 use.
  cmake -S "$root" -B "$out/soft" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOLVER_WERROR=ON \
    -DSOLVER_SOFT_EXTENDED=ON >/dev/null &&
    cmake --build "$out/soft" -j "$jobs" 2>&1 | grep -Ev '^\[ *[0-9]+%\]' ;
  [[ ${PIPESTATUS[0]} -eq 0 ]] &&
    ctest --test-dir "$out/soft" --output-on-failure --no-tests=error -j "$jobs" || return 1
  # The six compiler and optimisation builds again on this arithmetic, and
  # their output against the x87 builds' of the determinism step.
  CMAKE_ARGS=-DSOLVER_SOFT_EXTENDED=ON bash "$root/tests/determinism/compare_builds.sh" "$root" "$out/determinism-soft" ||
    return 1
  if cmp -s "$out/determinism/output-g++--O0.txt" "$out/determinism-soft/output-g++--O0.txt"; then
    echo "determinism: the integer arithmetic's builds give the x87 builds' output"
  else
    echo "determinism: FAILED: the integer arithmetic's output differs from the x87 builds'"
    return 1
  fi
}

benchmarks_brief() {
  # Google Benchmark exits with 0 even when a benchmark skipped its loop with
  # an error (a solve that gave the data error, a text that was rejected):
  # summarize.py fails on any such row and on a report without benchmarks.
  local status=0
  "$out/main/bench/solver_bench" --benchmark_min_time=0.01 \
    --benchmark_out="$out/bench.json" --benchmark_out_format=json >"$out/bench.txt" 2>&1 || status=$?
  if [[ $status -ne 0 ]]; then
    echo "benchmarks: solver_bench exited with status $status"
    tail -n 20 "$out/bench.txt"
    return 1
  fi
  python3 "$root/bench/summarize.py" "$out/bench.json" >"$out/bench-summary.txt" || status=$?
  grep -c '^| `' "$out/bench-summary.txt" | sed 's/^/benchmarks: inputs timed: /'
  [[ $status -eq 0 ]] || { echo "benchmarks: FAILED (summarize.py exited with status $status)"; return 1; }
}

fuzz_bounded() {
  # The fuzzer's progress lines go to a log; its closing statistics are shown.
  local status=0
  bash "$root/fuzz/run.sh" "$out/fuzz" 60 >"$out/fuzz.log" 2>&1 || status=$?
  grep -E '^(Done|stat::|fuzz/run.sh|==[0-9]+==|SUMMARY)' "$out/fuzz.log" | tail -n 12
  [[ $status -eq 0 ]] || tail -n 40 "$out/fuzz.log"
  return $status
}

debian_package() {
  # dpkg-buildpackage writes the packages beside the source tree, so it
  # builds a copy. The package's own build skips the tests (see debian/rules).
  local dir="$out/package"
  mkdir -p "$dir/src"
  (cd "$root" && tar --exclude=./build --exclude=./.git -cf - .) | tar -xf - -C "$dir/src" || return 1
  if ! (cd "$dir/src" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b) >"$dir/build.log" 2>&1; then
    tail -n 40 "$dir/build.log"
    return 1
  fi
  local deb
  deb=$(echo "$dir"/system-solver_*.deb)
  dpkg-deb -f "$deb" Package Version Installed-Size Depends
  lintian --fail-on error,warning "$dir"/*.changes 2>&1 | grep -v '^running with root privileges' ;
  [[ ${PIPESTATUS[0]} -eq 0 ]] || return 1
  if [[ $(id -u) -ne 0 ]]; then
    echo "not root: the package is built and checked, but not installed"
    return 0
  fi
  bash "$root/tests/package/installed_package_test.sh" "$deb"
}

web_page() {
  # The page built with emscripten, its browser tests in Debian's chromium
  # (playwright-core from the lock file, no browser download) and the
  # WebAssembly solver against the companion of the main build.
  local dir="$out/web" status=0
  mkdir -p "$dir"
  bash "$root/scripts/web.sh" --build "$dir/site" || return 1
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --prefix "$root/tests/web" >"$dir/npm.log" 2>&1 ||
    { tail -n 20 "$dir/npm.log"; return 1; }
  (cd "$root/tests/web" && WEB_DIR="$dir/site" node --test solver_module_test.js browser_test.js install_test.js audit_test.js) >"$dir/browser.log" 2>&1 ||
    status=$?
  grep -E '^(not ok|# (tests|pass|fail))' "$dir/browser.log"
  [[ $status -eq 0 ]] || { tail -n 60 "$dir/browser.log"; return 1; }
  SOLVE3="$out/main/tools/solve3" bash "$root/tests/web/differential.sh" "$dir/site" "$dir/differential"
}

step "main build and tests (g++, -Werror)" main_build
step "sanitizer build and tests (clang++, address + undefined)" sanitizer_build
step "same digits from g++ and clang++ at -O0, -O2, -O3 -march=native" \
  bash "$root/tests/determinism/compare_builds.sh" "$root" "$out/determinism"
step "whole suite with the integer extended arithmetic (g++, SOLVER_SOFT_EXTENDED=ON)" software_extended_build
step "same digits from the x87 and the integer arithmetic, on x86-64, aarch64, riscv64, s390x (qemu)" \
  bash "$root/tests/determinism/cross_machines.sh" "$root" "$out/machines"
step "web page: WebAssembly build, browser tests, differential run" web_page
step "fuzzing for 60 s" fuzz_bounded
step "benchmarks still run" benchmarks_brief
step "Debian package: built, lintian clean, installed, started, removed" debian_package

echo
echo "==== summary"
for f in "${failures[@]+"${failures[@]}"}"; do echo "failed: $f"; done
echo "steps: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
