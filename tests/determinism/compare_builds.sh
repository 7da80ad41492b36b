#!/usr/bin/env bash
# Builds the command-line companion with g++ and clang++ at -O0, -O2 and
# -O3 -march=native, feeds every build the same generated systems and checks
# that all six outputs are byte for byte the same. The digits are fixed by
# the sequence of rounded operations, so no optimisation level or compiler
# may change them.
#
# Each companion must exit with 0 or 1 (as its data errors require) and give
# exactly the answers and data errors that the corpus is built to give.
#
# Usage: compare_builds.sh SOURCE_DIR WORK_DIR [SYSTEMS]   (default 20000)
# JOBS, when set, limits the parallel compile jobs (default: every core);
# CMAKE_ARGS, when set, is added to every build's configuration (for
# example -DSOLVER_SOFT_EXTENDED=ON for the integer extended arithmetic).
set -euo pipefail

src=$(cd "$1" && pwd)
work=$2
systems=${3:-20000}
mkdir -p "$work"

# Mostly well-posed systems of many number shapes, a minority of data errors
# of every cause; the generator also says how many of each must come out.
expected=$(bash "$src/tests/determinism/make_corpus.sh" "$work/input.txt" "$systems")
echo "determinism: corpus of $expected"

reference=""
status=0
disagree=0
for compiler in g++ clang++; do
  for flags in "-O0" "-O2" "-O3 -march=native"; do
    name="$compiler ${flags}"
    dir="$work/build-${compiler}-${flags// /_}"
    cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_COMPILER="$compiler" \
      -DCMAKE_CXX_FLAGS="$flags" -DSOLVER_BUILD_UI=OFF -DSOLVER_BUILD_TESTS=OFF -DSOLVER_WERROR=ON \
      ${CMAKE_ARGS:-} >/dev/null
    cmake --build "$dir" --target solve3 -j "${JOBS:-$(nproc)}" >"$dir.log" 2>&1 || { echo "determinism: the $name build failed:"; tail -n 30 "$dir.log"; exit 1; }
    output="$work/output-${compiler}-${flags// /_}.txt"
    run=0
    LC_ALL=C "$dir/tools/solve3" < "$work/input.txt" > "$output" 2>"$output.err" || run=$?
    # 0: every system answered; 1: all read, some gave the data error.
    # Anything else (a crash, a signal, status 2) is a failure whatever
    # the other builds print.
    if [[ $run -ne 0 && $run -ne 1 ]]; then
      echo "determinism: FAILED: the $name companion exited with status $run"
      head -n 5 "$output.err"
      status=1
      continue
    fi
    counts=$(bash "$src/tests/determinism/count_outcomes.sh" "$output") || { echo "determinism: FAILED: the $name output is malformed"; status=1; continue; }
    sum=$(sha256sum < "$output" | cut -d' ' -f1)
    printf '%-22s %s  status %d  %s\n' "$name" "$sum" "$run" "$counts"
    if [[ "$counts" != "$expected" ]]; then
      echo "determinism: FAILED: the $name companion gave $counts, the corpus needs $expected"
      status=1
    fi
    if [[ $run -ne $([[ $expected == *" data-errors 0" ]] && echo 0 || echo 1) ]]; then
      echo "determinism: FAILED: the $name companion exited with status $run for $expected"
      status=1
    fi
    if [[ -z "$reference" ]]; then
      reference=$sum
    elif [[ "$sum" != "$reference" ]]; then
      disagree=1
      status=1
    fi
  done
done
lines=$(wc -l < "$work/input.txt")
if [[ $disagree -ne 0 ]]; then
  echo "determinism: FAILED: the builds disagree on $systems systems ($lines lines)"
elif [[ $status -ne 0 ]]; then
  echo "determinism: FAILED: see the lines above"
else
  echo "determinism: all six builds agree on $systems systems ($lines lines): $expected"
fi
exit $status
