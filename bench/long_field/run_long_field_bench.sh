#!/usr/bin/env bash
# The window with a very long text in its focused field, on a private X
# server: idle processor use and key-press latency for texts of several
# lengths, each measured RUNS times (3 by default); the medians are printed
# next to the targets (idle under 5 % of a core and a key press answered
# within 100 ms at 1,000,000 characters).
#
#   bench/long_field/run_long_field_bench.sh BUILD_DIR [RUNS [LENGTHS...]]
#
# BUILD_DIR is a build configured with -DSOLVER_BUILD_BENCHMARKS=ON (it holds
# bench/long_field). LENGTHS default to 1000 100000 1000000 10000000.
# Exit status: 0 when everything ran, 2 when a tool or program failed.
set -euo pipefail
if [[ $# -lt 1 ]]; then
  echo "usage: $0 BUILD_DIR [RUNS [LENGTHS...]]" >&2
  exit 2
fi
build=$1
runs=${2:-3}
shift $(($# >= 2 ? 2 : 1))
lengths=("$@")
((${#lengths[@]})) || lengths=(1000 100000 1000000 10000000)
driver=$build/bench/long_field
[[ -x $driver ]] || { echo "run_long_field_bench: no $driver (configure with -DSOLVER_BUILD_BENCHMARKS=ON)" >&2; exit 2; }

# shellcheck source=../../scripts/private-xvfb.sh
source "$(dirname "$0")/../../scripts/private-xvfb.sh"
xvfb_session || exit 2
export LC_ALL=C.UTF-8

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-10s %-16s %-14s %-12s %-12s\n' characters idle_cpu_% key_median_ms key_max_ms home_end_ms
for n in "${lengths[@]}"; do
  : >"$work/runs"
  for _ in $(seq "$runs"); do
    timeout 600 "$driver" "$n" 5 21 >>"$work/runs" 2>"$work/err" || { echo "long_field $n failed: $(cat "$work/err")" >&2; exit 2; }
  done
  col() { awk -v k="$1" '{ for (i = 1; i < NF; i++) if ($i == k) print $(i + 1) }' "$work/runs" | median; }
  printf '%-10s %-16s %-14s %-12s %-12s\n' "$n" "$(col idle_cpu_percent)" "$(col key_median_ms)" \
    "$(col key_max_ms)" "$(col home_end_ms)"
done
echo "targets at 1000000 characters: idle under 5 %, key press within 100 ms"
