#!/usr/bin/env bash
# Streams generated systems through the command-line companion and reports
# its rate and peak memory at 10,000, 200,000 and 1,000,000 systems, next to
# the rate of the SolveSystem benchmark measured in the same run, and the
# companion's rate as a fraction of it.
#
# Usage: bench/companion_stream.sh BUILD_DIR   (a build with SOLVER_BUILD_BENCHMARKS=ON)
# CORE, when set, pins both to that core with taskset.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pin=()
if [[ -n "${CORE:-}" ]]; then pin=(taskset -c "$CORE"); fi

# Typical short coefficient texts, twelve to a system, drawn at random.
generate() {
  awk -v n="$1" 'BEGIN {
    split("1 -1 2 3 -12.25 0.333333333333333 3e5 7 0.5 -4 1.75 10 2.5e-3 -0.125 6", t, " ");
    srand(1);
    for (i = 0; i < n * 12; i++) print t[int(rand() * 15) + 1];
  }'
}

# SolveSystem's rate first, so that the fractions below can use it.
"${pin[@]}" "$build/bench/solver_bench" --benchmark_filter='SolveSystem/solver/' --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true 2>/dev/null | grep -E 'median' | tee "$work/bench.txt"
# The slower of the two systems: the companion is held to a third of it.
solve_ns=$(awk '{ if ($2 + 0 > worst) worst = $2 + 0 } END { print worst }' "$work/bench.txt")
solve_rate=$(echo "1000 / $solve_ns" | bc -l)  # M systems/s

for n in 10000 200000 1000000; do
  generate "$n" > "$work/in.txt"
  best=""
  for run in 1 2 3; do
    start=$(date +%s.%N)
    "${pin[@]}" /usr/bin/time -f %M -o "$work/rss" "$build/tools/solve3" < "$work/in.txt" > /dev/null || true
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [[ -z "$best" ]] || (( $(echo "$t < $best" | bc -l) )); then best=$t; fi
  done
  rate=$(echo "$n / $best / 1000000" | bc -l)
  printf 'solve3: %8d systems: best of 3 %.3f s, %.2f M systems/s (%.2f of SolveSystem'"'"'s %.2f M/s), peak RSS %s KiB\n' \
    "$n" "$best" "$rate" "$(echo "$rate / $solve_rate" | bc -l)" "$solve_rate" "$(tail -n 1 "$work/rss")"
done
