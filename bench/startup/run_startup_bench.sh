#!/usr/bin/env bash
# Start-up time and resident memory of the window, side by side with a bare
# Qt window with the same controls, on a private X server.
#
#   bench/startup/run_startup_bench.sh [--check] [--memory] BUILD_DIR [RUNS]
#
# BUILD_DIR is a build configured with -DSOLVER_BUILD_BENCHMARKS=ON (it holds
# ui/system-solver and bench/startup/). After one warm-up start of each, the
# two programs are started RUNS times each (30 by default), interleaved in
# the order ABBA so that neither always runs first. Each start is measured
# from exec to the map of its window; the memory is read 200 ms later. The
# medians and their ratios are printed with the targets. --memory also
# drives the window through 10,000 solves and 1,000 message boxes and prints
# its memory along the way.
#
# Exit status: 0 when everything ran (targets missed or not, unless --check,
# which makes a missed target status 1); 2 when a tool or program failed.
set -euo pipefail

check=0
memory=0
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --check) check=1 ;;
    --memory) memory=1 ;;
    *) echo "run_startup_bench: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "usage: $0 [--check] [--memory] BUILD_DIR [RUNS]" >&2
  exit 2
fi
if ! build=$(cd "$1" 2>/dev/null && pwd); then
  echo "run_startup_bench: no build directory $1" >&2
  exit 2
fi
runs=${2:-30}
if ! [[ $runs =~ ^[1-9][0-9]*$ ]]; then
  echo "run_startup_bench: RUNS must be a positive number" >&2
  exit 2
fi

program=$build/ui/system-solver
baseline=$build/bench/startup/baseline_window
measure=$build/bench/startup/measure_startup
window_memory=$build/bench/startup/window_memory
for tool in "$program" "$baseline" "$measure"; do
  if [[ ! -x $tool ]]; then
    echo "run_startup_bench: $tool is missing; build with -DSOLVER_BUILD_BENCHMARKS=ON" >&2
    exit 2
  fi
done
if [[ $memory -eq 1 && ! -x $window_memory ]]; then
  echo "run_startup_bench: $window_memory is missing (it needs Qt 6 Test and the ui)" >&2
  exit 2
fi
for command in Xvfb awk sort; do
  if ! command -v "$command" >/dev/null; then
    echo "run_startup_bench: $command is not installed" >&2
    exit 2
  fi
done

work=$(mktemp -d)
xvfb_pid=
# shellcheck disable=SC2317  # run by the trap
cleanup() {
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 2' INT TERM

# shellcheck source=../../scripts/private-xvfb.sh
source "$(dirname "$0")/../../scripts/private-xvfb.sh"
start_private_xvfb "$work" || { echo "run_startup_bench: no X server" >&2; exit 2; }

# measure NAME PROGRAM: one start, its line appended to $work/NAME.
measure() {
  local line
  if ! line=$("$measure" "$2" 2>"$work/measure.err"); then
    echo "run_startup_bench: measuring $2 failed:" >&2
    cat "$work/measure.err" >&2
    exit 2
  fi
  echo "$line" >>"$work/$1"
}

measure warmup "$program"
measure warmup "$baseline"
rm -f "$work/warmup"
for ((i = 1; i <= runs; ++i)); do
  if ((i % 2)); then
    measure program "$program"
    measure baseline "$baseline"
  else
    measure baseline "$baseline"
    measure program "$program"
  fi
done

# median FILE COLUMN
median() {
  sort -g -k"$2,$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END {
    if (NR % 2) m = v[(NR + 1) / 2]; else m = (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.10g\n", m }'
}
# spread FILE COLUMN: minimum and maximum
spread() {
  sort -g -k"$2,$2" "$1" | awk -v c="$2" 'NR == 1 { lo = $c } { hi = $c } END { print lo "-" hi }'
}

p_ms=$(median "$work/program" 1)
b_ms=$(median "$work/baseline" 1)
p_rss=$(median "$work/program" 2)
b_rss=$(median "$work/baseline" 2)
p_hwm=$(median "$work/program" 3)
b_hwm=$(median "$work/baseline" 3)
ms_ratio=$(awk -v a="$p_ms" -v b="$b_ms" 'BEGIN { printf "%.3f", a / b }')
rss_ratio=$(awk -v a="$p_rss" -v b="$b_rss" 'BEGIN { printf "%.3f", a / b }')
# The runs of a pair follow each other, so the median of the ratios within
# pairs is less exposed to the machine's slow phases than the ratio of the
# medians (the figure the target is judged on); a large difference between
# the two says the run was disturbed.
paired_ratio=$(paste -d' ' "$work/program" "$work/baseline" | awk '{ print $1 / $4 }' >"$work/pairs"
  median "$work/pairs" 1)
hwm_ratio=$(awk -v a="$p_hwm" -v b="$b_hwm" 'BEGIN { printf "%.3f", a / b }')
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t) ? "met" : "MISSED" }'; }
ms_verdict=$(verdict "$ms_ratio" 1.15)
rss_verdict=$(verdict "$rss_ratio" 1.10)

cpu=$(awk -F': *' '/^model name/ { print $2; exit }' /proc/cpuinfo)
echo "Window start-up on Xvfb $DISPLAY (1280x1024x24), $runs interleaved runs each after one warm-up"
echo "$(date -u +%Y-%m-%d), $cpu, $(nproc) CPUs, $(uname -r)"
echo
printf '%-15s %17s %15s %18s %18s\n' "" "start-up ms" "(min-max)" "VmRSS KiB" "VmHWM KiB"
printf '%-15s %17s %15s %18s %18s\n' system-solver "$p_ms" "$(spread "$work/program" 1)" "$p_rss" "$p_hwm"
printf '%-15s %17s %15s %18s %18s\n' baseline "$b_ms" "$(spread "$work/baseline" 1)" "$b_rss" "$b_hwm"
printf '%-15s %17s %15s %18s %18s\n' ratio "$ms_ratio" "" "$rss_ratio" "$hwm_ratio"
echo
echo "start-up ratio $ms_ratio (target <= 1.15): $ms_verdict; median of the ratios within pairs $(printf %.3f "$paired_ratio")"
echo "memory ratio   $rss_ratio (target <= 1.10): $rss_verdict"

if [[ $memory -eq 1 ]]; then
  echo
  echo "Memory over 10,000 solves and 1,000 message boxes:"
  if ! "$window_memory" 10000 1000; then
    echo "run_startup_bench: window_memory failed" >&2
    exit 2
  fi
fi

if [[ $check -eq 1 && ( $ms_verdict != met || $rss_verdict != met ) ]]; then
  exit 1
fi
exit 0
