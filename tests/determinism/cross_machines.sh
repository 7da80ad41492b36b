#!/usr/bin/env bash
# The same digits on every machine: builds the companion with the x87
# arithmetic on this x86-64 machine as the reference, then with the integer
# extended arithmetic on x86-64 (g++ and clang++) and, with Debian's cross
# compilers, for aarch64, riscv64 and big-endian s390x. The cross builds run
# the solver's unit tests under qemu-user; every build's companion answers
# the same corpus, and its output must be byte for byte the reference's.
#
# Usage: cross_machines.sh SOURCE_DIR WORK_DIR [SYSTEMS]   (SYSTEMS defaults to 20000)
# The cross builds are CMakePresets.json's aarch64, riscv64 and s390x, each
# in its folder under WORK_DIR. JOBS, when set, limits the parallel jobs.
set -euo pipefail

src=$(cd "$1" && pwd)
work=$2
systems=${3:-20000}
mkdir -p "$work"
jobs=${JOBS:-$(nproc)}

corpus="$work/corpus.txt"
expected=$(bash "$src/tests/determinism/make_corpus.sh" "$corpus" "$systems")
echo "corpus: $expected"

status=0
reference=""

# configure_and_build NAME TARGETS CMAKE_ARGS...: the arguments name a
# preset (--preset NAME) or the configuration itself.
configure_and_build() {
  local name=$1 targets=$2
  shift 2
  local dir="$work/build-$name"
  (cd "$src" && cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOLVER_BUILD_UI=OFF -DSOLVER_WERROR=ON "$@") \
    >"$dir.log" 2>&1 &&
    cmake --build "$dir" -j "$jobs" $targets >>"$dir.log" 2>&1 || {
    echo "$name: the build failed:"
    tail -n 30 "$dir.log"
    return 1
  }
}

# answer NAME COMMAND... : runs the companion on the corpus, compares.
answer() {
  local name=$1
  shift
  local output="$work/output-$name.txt"
  LC_ALL=C "$@" <"$corpus" >"$output" || true
  local sum counts
  sum=$(sha256sum <"$output" | cut -d' ' -f1)
  counts=$(bash "$src/tests/determinism/count_outcomes.sh" "$output" 2>&1) || counts="malformed: $counts"
  printf '%-28s %s  %s\n' "$name" "$sum" "$counts"
  if [[ -z "$reference" ]]; then
    reference=$sum
    [[ "$counts" == "$expected" ]] || { echo "the reference does not give the corpus's outcomes"; status=1; }
  elif [[ "$sum" != "$reference" ]]; then
    status=1
  fi
}

configure_and_build x87 "--target solve3" -DSOLVER_BUILD_TESTS=OFF
answer "x86-64 x87 (g++)" "$work/build-x87/tools/solve3"

configure_and_build soft-g++ "--target solve3" -DSOLVER_BUILD_TESTS=OFF -DSOLVER_SOFT_EXTENDED=ON
answer "x86-64 integer (g++)" "$work/build-soft-g++/tools/solve3"
configure_and_build soft-clang++ "--target solve3" -DSOLVER_BUILD_TESTS=OFF -DSOLVER_SOFT_EXTENDED=ON \
  -DCMAKE_CXX_COMPILER=clang++
answer "x86-64 integer (clang++)" "$work/build-soft-clang++/tools/solve3"

for machine in aarch64 riscv64 s390x; do
  configure_and_build "$machine" "" --preset "$machine" || {
    status=1
    continue
  }
  dir="$work/build-$machine"
  # The host's compiled locales are in its own byte order, which a
  # big-endian C library cannot read: the locales the tests need are
  # compiled again in the target's order and found through LOCPATH.
  locales=()
  if [[ $machine == s390x ]]; then
    mkdir -p "$work/locales-$machine"
    for l in ru_RU de_DE C; do
      localedef --big-endian -c -i "$l" -f UTF-8 "$work/locales-$machine/$l.UTF-8" >/dev/null 2>&1 || true
      [[ -d "$work/locales-$machine/$l.UTF-8" ]] || { echo "$machine: localedef --big-endian failed for $l"; status=1; }
      ln -sfn "$l.UTF-8" "$work/locales-$machine/$l.utf8"
    done
    locales=(LOCPATH="$work/locales-$machine")
  fi
  if ! env "${locales[@]}" ctest --test-dir "$dir" --no-tests=error -j "$jobs" >"$dir.ctest.log" 2>&1; then
    echo "$machine: the unit tests failed under emulation:"
    grep -E 'Failed|\*\*\*|tests passed' "$dir.ctest.log" | tail -n 20
    status=1
  else
    echo "$machine: $(grep -E 'tests passed' "$dir.ctest.log")"
  fi
  answer "$machine integer (qemu)" qemu-"$machine" -L /usr/"$machine"-linux-gnu "$dir/tools/solve3"
done

if [[ $status -ne 0 ]]; then
  echo "machines: FAILED"
else
  echo "machines: every build gives the x87 build's output on $systems systems"
fi
exit $status
