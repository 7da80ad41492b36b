#!/usr/bin/env bash
# Streams generated systems through the command-line companion and reports
# its rate and peak memory at 10,000, 100,000 and 1,000,000 systems, next to
# the rate of the SolveSystem benchmark measured in the same run.
#
# Usage: bench/companion_stream.sh BUILD_DIR   (a build with SOLVER_BUILD_BENCHMARKS=ON)
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Typical short coefficient texts, twelve to a system, drawn at random.
generate() {
  awk -v n="$1" 'BEGIN {
    split("1 -1 2 3 -12.25 0.333333333333333 3e5 7 0.5 -4 1.75 10 2.5e-3 -0.125 6", t, " ");
    srand(1);
    for (i = 0; i < n * 12; i++) print t[int(rand() * 15) + 1];
  }'
}

for n in 10000 100000 1000000; do
  generate "$n" > "$work/in.txt"
  best=""
  for run in 1 2 3; do
    start=$(date +%s.%N)
    /usr/bin/time -f %M -o "$work/rss" "$build/tools/solve3" < "$work/in.txt" > /dev/null || true
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [[ -z "$best" ]] || (( $(echo "$t < $best" | bc -l) )); then best=$t; fi
  done
  printf 'solve3: %8d systems: best of 3 %.3f s, %.2f M systems/s, peak RSS %s KiB\n' \
    "$n" "$best" "$(echo "$n / $best / 1000000" | bc -l)" "$(tail -n 1 "$work/rss")"
done

"$build/bench/solver_bench" --benchmark_filter='SolveSystem/solver/' --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true 2>/dev/null | grep -E 'median'
